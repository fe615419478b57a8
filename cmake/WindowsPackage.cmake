# What the Windows package holds beside the subsystems' programs, modules
# and READMEs (included once every subsystem has been added):
#   - LEESME.txt and README.txt at the top, with CR LF line ends: which
#     files go into the host's installation folder;
#   - in doc/, the licences of the toolchain's libraries that every program
#     and module links in statically: the MinGW-w64 runtime with
#     winpthreads, and GCC's runtime libraries (libgcc, libstdc++), as the
#     build machine's Debian packages of that toolchain state them.
if(NOT WIN32)
  return()
endif()

get_property(top_files GLOBAL PROPERTY OROVELA_TOP_FILES)
list(REMOVE_DUPLICATES top_files)
set(OROVELA_USER_FILE_LIST "")
foreach(name IN LISTS top_files)
  string(APPEND OROVELA_USER_FILE_LIST "  ${name}\n")
endforeach()
string(REGEX REPLACE "\n$" "" OROVELA_USER_FILE_LIST "${OROVELA_USER_FILE_LIST}")

foreach(note LEESME.txt README.txt)
  file(READ ${PROJECT_SOURCE_DIR}/cmake/windows/${note} text)
  string(CONFIGURE "${text}" text @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package-notes/${note}
       CONTENT "${text}" NEWLINE_STYLE CRLF)
  orovela_install_user_note(${PROJECT_BINARY_DIR}/package-notes/${note})
endforeach()

set(OROVELA_TOOLCHAIN_LICENCES
  /usr/share/doc/mingw-w64-common/copyright COPYING-mingw-w64-runtime.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright COPYING-gcc-runtime.txt)
while(OROVELA_TOOLCHAIN_LICENCES)
  list(POP_FRONT OROVELA_TOOLCHAIN_LICENCES file name)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the package must carry that "
                        "licence (Debian's MinGW-w64 packages install it)")
  endif()
  orovela_install_doc(${file} RENAME ${name})
endwhile()
