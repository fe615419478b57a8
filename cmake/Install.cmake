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
# install(), so the layout is decided here once (and, on Windows, every
# program and module installed gets its version resource and manifest,
# cmake/WindowsResources.cmake):
#   orovela_install_program(<target>...)      a program
#   orovela_install_module(<target>...)       an extension module built as a
#                                             CMake target (DLL, .mexw64)
#   orovela_install_module_files(<file>...)   a module built some other way
#                                             (e.g. the Octave .mex)
#   orovela_install_beside_programs(<file>...)  data a program opens from its
#                                               own folder
#   orovela_install_doc(<file> [RENAME <name>])  a README or licence
#   orovela_install_user_note(<file>...)      a note for the user at the top
#                                             of the package (LEESME.txt)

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

include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)

# The file names of what these functions put at the top of the Windows
# package (generator expressions for targets), for the notes to the user.
define_property(GLOBAL PROPERTY OROVELA_TOP_FILES
  BRIEF_DOCS "Files at the top of the Windows package"
  FULL_DOCS "Programs, modules and the data files beside them.")

function(orovela_install_program)
  foreach(target IN LISTS ARGN)
    orovela_windows_resources(${target})
    set_property(GLOBAL APPEND PROPERTY OROVELA_TOP_FILES
                 "$<TARGET_FILE_NAME:${target}>")
  endforeach()
  install(TARGETS ${ARGN}
          RUNTIME DESTINATION ${OROVELA_INSTALL_BINDIR} COMPONENT programs)
endfunction()

function(orovela_install_module)
  foreach(target IN LISTS ARGN)
    orovela_windows_resources(${target})
    set_property(GLOBAL APPEND PROPERTY OROVELA_TOP_FILES
                 "$<TARGET_FILE_NAME:${target}>")
  endforeach()
  install(TARGETS ${ARGN}
          RUNTIME DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs
          LIBRARY DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs)
endfunction()

function(orovela_install_module_files)
  install(FILES ${ARGN}
          DESTINATION ${OROVELA_INSTALL_MODULEDIR} COMPONENT programs)
endfunction()

function(orovela_install_beside_programs)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    set_property(GLOBAL APPEND PROPERTY OROVELA_TOP_FILES ${name})
  endforeach()
  install(FILES ${ARGN}
          DESTINATION ${OROVELA_INSTALL_BINDIR} COMPONENT programs)
endfunction()

# A note for the user at the top of the Windows package (LEESME.txt).
function(orovela_install_user_note)
  install(FILES ${ARGN} DESTINATION ${OROVELA_INSTALL_BINDIR} COMPONENT programs)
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
