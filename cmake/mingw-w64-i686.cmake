# Cross-build for 32-bit Windows (i686) with Debian's MinGW-w64 (POSIX
# threads flavour, which has std::thread and C++20's <mutex>/<chrono>
# complete). The host and its numerical runtime are 32-bit programs, so the
# modules must be PE32; the programs are too, and run on 32-bit and 64-bit
# Windows alike.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# Programs built this way run under Wine from CTest: the emulator below
# starts each one in the Wine prefix WINEPREFIX names, or in one per user
# (scripts/dev.sh windows gives the build tree its own).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(OROVELA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${OROVELA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OROVELA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OROVELA_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${OROVELA_MINGW_TRIPLE}-dlltool)

# The oldest Windows the release supports is Windows 7 (0x0601): the
# headers then hide every later API, so a call that would not load there
# does not compile. The same for the C and C++ code, the resources and the
# third-party libraries built with this file.
set(OROVELA_WIN32_WINNT 0x0601)
set(_orovela_winver "-D_WIN32_WINNT=${OROVELA_WIN32_WINNT} -DWINVER=${OROVELA_WIN32_WINNT}")
# Double arithmetic in SSE2, as on x86-64, not in the x87 unit's extended
# precision: the exact geometric tests need each operation rounded once to
# double, and the triangulation's rows must be the same bit for bit as on
# Linux. Functions do not trust the stack alignment of their callers (the
# host's runtime, Windows calling a window procedure or a thread's start
# keep only the 4 bytes of the 32-bit convention) and realign where they
# need more.
set(_orovela_cpu "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
string(APPEND CMAKE_C_FLAGS_INIT " ${_orovela_winver} ${_orovela_cpu}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${_orovela_winver} ${_orovela_cpu}")
string(APPEND CMAKE_RC_FLAGS_INIT " ${_orovela_winver}")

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
# Programs start with the x87 unit at double precision (53 bits), as every
# Windows program built with Microsoft's compiler does, instead of MinGW's
# extended 64: our own code computes in SSE2, but the prebuilt C++ runtime
# does not, and its std::from_chars then rounds some doubles twice
# ("5.100253804655637e+37" one ulp off). Modules run in their host's
# process and take its setting, double precision in the host's runtime.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " /usr/${OROVELA_MINGW_TRIPLE}/lib/CRT_fp8.o")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run)
