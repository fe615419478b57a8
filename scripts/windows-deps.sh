#!/usr/bin/env bash
# scripts/windows-deps.sh
# Cross-builds the third-party libraries of the Windows build (zlib, libxml2,
# FLTK, matio, GoogleTest) as static libraries with the project's
# MinGW-w64 toolchain file, and prints the prefix that holds them as the last
# line of its output.
#
# Each set of inputs is built once per machine. The prefix lives in a cache
# directory outside the clone,
#   ${OROVELA_DEPS_CACHE:-/var/cache/orovela/windows-deps}/<key>
# (for a user who cannot write there, ~/.cache/orovela/windows-deps/<key>),
# where <key> is a hash of everything that decides what comes out: the
# tarballs' SHA-256 sums, this script (which holds every flag), the toolchain
# file, the compilers' versions and the GoogleTest sources. A later run with
# the same inputs finds the finished prefix and returns at once.
#
# Every tarball's SHA-256 is checked against third_party/SHA256SUMS before it
# is extracted; a mismatch stops the build.
#
# Environment: OROVELA_DEPS_CACHE (the cache directory), OROVELA_JOBS
# (parallel compile jobs, default all processors), OROVELA_GTEST_SRC
# (GoogleTest sources, default /usr/src/googletest).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
third_party=$root/third_party
toolchain=$root/cmake/mingw-w64-i686.cmake
gtest_src=${OROVELA_GTEST_SRC:-/usr/src/googletest}
if [ -n "${OROVELA_DEPS_CACHE:-}" ]; then
  cache=$OROVELA_DEPS_CACHE
elif mkdir -p /var/cache/orovela/windows-deps 2>/dev/null && [ -w /var/cache/orovela/windows-deps ]; then
  cache=/var/cache/orovela/windows-deps
else
  # Not root: the user's own cache.
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/orovela/windows-deps
fi
jobs=${OROVELA_JOBS:-$(nproc 2>/dev/null || echo 2)}

tarballs=(zlib-1.3.1.tar.gz libxml2-2.13.9.tar.gz fltk-1.3.11.tar.gz matio-1.5.30.tar.gz)
triple=i686-w64-mingw32

log() { echo "windows-deps: $*" >&2; }
die() { log "$*"; exit 1; }

command -v ${triple}-g++-posix >/dev/null || die "${triple}-g++-posix not found (install g++-mingw-w64-i686-posix)"
[ -f "$gtest_src/CMakeLists.txt" ] || die "no GoogleTest sources in $gtest_src (install googletest)"

# The expected sum of one tarball, from the committed list.
expected_sum() {
  awk -v f="$1" '$2 == f || $2 == "*" f { print $1 }' "$third_party/SHA256SUMS"
}

check_tarball() {
  local name=$1 want got
  want=$(expected_sum "$name")
  [ -n "$want" ] || die "$name is not listed in third_party/SHA256SUMS"
  got=$(sha256sum "$third_party/$name" | cut -d' ' -f1)
  [ "$got" = "$want" ] || die "$name: SHA-256 is $got, expected $want"
}

cache_key() {
  {
    for t in "${tarballs[@]}"; do echo "$t $(expected_sum "$t")"; done
    sha256sum "${BASH_SOURCE[0]}" "$toolchain" | cut -d' ' -f1
    ${triple}-gcc-posix --version | head -1
    ${triple}-g++-posix --version | head -1
    cmake --version | head -1
    (cd "$gtest_src" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
  } | sha256sum | cut -c1-16
}

key=$(cache_key)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build per key at a time; a second caller waits and then finds it done.
exec 9>"$cache/.lock-$key"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

for t in "${tarballs[@]}"; do check_tarball "$t"; done

work=$cache/.work-$key
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src"
trap 'rm -rf "$work"' EXIT

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# Flags shared by every library: release code, static archives, the
# toolchain's compilers and its search rules rooted at the prefix.
common=(
  "${generator[@]}"
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
)

extract() {
  local name=$1
  tar -xzf "$third_party/$name" -C "$work/src"
}

build_one() {
  local name=$1 src=$2; shift 2
  log "building $name"
  cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 \
    && cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 \
    && cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 \
    || { tail -n 40 "$work/$name.log" >&2; die "$name failed (log above)"; }
}

for t in "${tarballs[@]}"; do extract "$t"; done

# zlib: its CMake build always makes the DLL too; only the static archive is
# kept, under the name every consumer looks for (libz.a).
build_one zlib "$work/src/zlib-1.3.1"
rm -f "$prefix/lib/libzlib.dll.a" "$prefix/bin/zlib1.dll" "$prefix/bin/libzlib.dll"
mv "$prefix/lib/libzlibstatic.a" "$prefix/lib/libz.a"
zlib_args=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

# libxml2: the parser and tree only; no iconv (UTF-8, UTF-16 and the
# ISO-8859 tables are built in), no compression, no network code, no ICU.
build_one libxml2 "$work/src/libxml2-2.13.9" \
  -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF \
  -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
  -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
  -DLIBXML2_WITH_MODULES=OFF

# FLTK: static, with its own bundled zlib (its symbols carry an fltk_z_
# prefix, so it does not clash with the zlib above), PNG and JPEG; no OpenGL,
# Cairo, documentation, demos or fluid (fluid is a build-host tool and is not
# cross-built).
build_one fltk "$work/src/fltk-1.3.11" \
  -DOPTION_BUILD_SHARED_LIBS=OFF -DOPTION_USE_SYSTEM_ZLIB=OFF \
  -DOPTION_USE_SYSTEM_LIBJPEG=OFF -DOPTION_USE_SYSTEM_LIBPNG=OFF \
  -DOPTION_USE_GL=OFF -DOPTION_CAIRO=OFF -DFLTK_BUILD_TEST=OFF \
  -DFLTK_BUILD_EXAMPLES=OFF -DOPTION_BUILD_HTML_DOCUMENTATION=OFF \
  -DOPTION_BUILD_PDF_DOCUMENTATION=OFF -DFLUID_PATH=FLUID_PATH-NOTFOUND

# matio: version 5 files with zlib compression, no HDF5 (so no 7.3 files).
# Its sources include <Windows.h>; the MinGW headers are lower case, so a
# shim directory supplies that spelling.
mkdir -p "$work/shim"
printf '#include <windows.h>\n' >"$work/shim/Windows.h"
CFLAGS="-I$work/shim" build_one matio "$work/src/matio-1.5.30" "${zlib_args[@]}" \
  -DMATIO_SHARED=OFF -DMATIO_MAT73=OFF \
  -DMATIO_WITH_HDF5=OFF -DMATIO_WITH_ZLIB=ON -DMATIO_BUILD_TESTING=OFF \
  -DMATIO_USE_CONAN=OFF
# matio's CMake build installs neither a package config nor a pkg-config
# file; the one written here names the static zlib it needs.
mkdir -p "$prefix/lib/pkgconfig"
cat >"$prefix/lib/pkgconfig/matio.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: MATIO
Description: MATLAB MAT file I/O library
Version: 1.5.30
Libs: -L\${libdir} -lmatio -lz
Cflags: -I\${includedir}
EOF
rm -f "$prefix/bin/matdump.exe"

# GoogleTest only: no test of the project uses GoogleMock.
build_one googletest "$gtest_src" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

rm -rf "$prefix/share/doc" "$prefix/share/man"
touch "$prefix/.complete"
log "done"
echo "$prefix"
