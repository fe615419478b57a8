# Where `cmake --install` and the packages put each kind of file.
#
# Windows (the zip, unpacked into the host's installation folder, beside
# orovela.exe):
#   <top>/                   programs (*.exe), extension modules, and the
#                            data files read beside a program (dialogicons.mat)
#   <top>/doc/               READMEs and licences
# Linux (the .tar.gz, or any prefix given to cmake --install):
#   bin/                     programs and the data files read beside them
#   lib/orovela-companions/  extension modules (add it to the host's path)
#   share/doc/orovela-companions/   READMEs and licences
#
# Every subsystem installs through the functions below, never with a bare
# install(), so the layout is decided here once:
#   orovela_install_program(<target>...)      a program
#   orovela_install_module(<target>...)       an extension module built as a
#                                             CMake target (DLL, .mexw64)
#   orovela_install_module_files(<file>...)   a module built some other way
#                                             (e.g. the Octave .mex)
#   orovela_install_beside_programs(<file>...)  data a program opens from its
#                                               own folder
#   orovela_install_doc(<file> [RENAME <name>])  a README or licence

include(GNUInstallDirs)

if(WIN32)
  set(OROVELA_INSTALL_BINDIR .)
  set(OROVELA_INSTALL_MODULEDIR .)
  set(OROVELA_INSTALL_DOCDIR doc)
else()
  set(OROVELA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(OROVELA_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/orovela-companions)
  set(OROVELA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orovela-companions)
endif()

function(orovela_install_program)
  install(TARGETS ${ARGN}
          RUNTIME DESTINATION ${OROVELA_INSTALL_BINDIR} COMPONENT programs)
endfunction()

function(orovela_install_module)
  install(TARGETS ${ARGN}
          RUNTIME DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs
          LIBRARY DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs)
endfunction()

function(orovela_install_module_files)
  install(FILES ${ARGN}
          DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs)
endfunction()

function(orovela_install_beside_programs)
  install(FILES ${ARGN}
          DESTINATION ${OROVELA_INSTALL_BINDIR} COMPONENT programs)
endfunction()

function(orovela_install_doc file)
  cmake_parse_arguments(PARSE_ARGV 1 D "" "RENAME" "")
  if(D_RENAME)
    install(FILES ${file} DESTINATION ${OROVELA_INSTALL_DOCDIR}
            RENAME ${D_RENAME} COMPONENT programs)
  else()
    install(FILES ${file} DESTINATION ${OROVELA_INSTALL_DOCDIR}
            COMPONENT programs)
  endif()
endfunction()
