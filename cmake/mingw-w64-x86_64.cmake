# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# flavour, which has std::thread and C++20's <mutex>/<chrono> complete).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Programs built this way run under Wine from CTest: the emulator below
# starts each one in the Wine prefix WINEPREFIX names, or in one per user
# (scripts/dev.sh windows gives the build tree its own).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OROVELA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OROVELA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OROVELA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OROVELA_MINGW_TRIPLE}-windres)

# The prefix that holds the cross-built third-party libraries is added by
# whoever configures (scripts/windows-deps.sh prints it) through
# CMAKE_PREFIX_PATH; everything else comes from the MinGW sysroot. The
# prefix comes first, so that a library Debian also ships for MinGW (zlib)
# is taken from the prefix.
list(PREPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${OROVELA_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# try_compile() reads this file again; it sees the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_PREFIX_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The prefix installs package configurations that know each static
# library's own dependencies (libxml2's, FLTK's, GoogleTest's); they are
# preferred over CMake's find modules, which do not.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

# pkg-config looks in the prefix only, never at the build machine's own
# libraries.
set(_orovela_pc_dirs)
foreach(_dir IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND _orovela_pc_dirs ${_dir}/lib/pkgconfig ${_dir}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" _orovela_pc_dirs "${_orovela_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_orovela_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No DLLs of the toolchain beside our programs: the C and C++ runtimes and
# winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run)
