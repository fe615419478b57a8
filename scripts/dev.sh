#!/usr/bin/env bash
# scripts/dev.sh COMMAND
#   setup     install missing Debian packages (needs root), configure and build
#   example   setup, then run the example job on examples/
#   test      setup, then run the whole test suite
#   sanitize  as test, in a separate AddressSanitizer + UBSan build
#   bench     setup, then run the benchmarks (slow; figures on stdout)
#   windows   the 32-bit Windows build: install the cross tools and Wine,
#             build the third-party libraries once (scripts/windows-deps.sh),
#             cross-build into build-windows/ (or $OROVELA_WINDOWS_BUILD),
#             run its tests under Wine and make the zip (<build>/package/)
# Every command is idempotent and quick when everything is already in place.
# OROVELA_JOBS sets the number of parallel jobs (default: all processors).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${OROVELA_JOBS:-$(nproc 2>/dev/null || echo 2)}

# apt-get waits this long (seconds) for a dpkg lock that another package
# manager holds, instead of failing at once.
apt_lock_wait=${OROVELA_APT_LOCK_WAIT:-1200}
apt() { apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" "$@"; }

# install_packages [LIST...]: the Debian packages named in the lists
# (default scripts/debian-packages.txt) that are not installed yet. A name
# with an architecture (wine32:i386) adds that architecture to dpkg when it
# is missing.
install_packages() {
  local wanted missing=() arch
  local lists=("$@")
  [ ${#lists[@]} -gt 0 ] || lists=(scripts/debian-packages.txt)
  mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | grep -v '^\s*$')
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "dev.sh: installing ${missing[*]}"
    for p in "${missing[@]}"; do
      case "$p" in *:*) arch=${p##*:} ;; *) continue ;; esac
      if [ "$arch" != "$(dpkg --print-architecture)" ] &&
         ! dpkg --print-foreign-architectures | grep -qxF "$arch"; then
        echo "dev.sh: adding the $arch architecture"
        dpkg --add-architecture "$arch"
      fi
    done
    export DEBIAN_FRONTEND=noninteractive
    apt update -qq
    apt install -y -qq --no-install-recommends "${missing[@]}"
    # The downloaded packages (about 2 GB with Wine and the cross tools)
    # are not kept: a CI machine's disk is small.
    apt clean
  fi
}

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

cmd=${1:-}
case "$cmd" in
  setup)
    install_packages
    build build
    ;;
  example)
    install_packages
    build build
    bash examples/run-example.sh build
    ;;
  test)
    install_packages
    build build
    ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
    ;;
  sanitize)
    install_packages
    build build-sanitize -DOROVELA_SANITIZE=ON -DOROVELA_BUILD_BENCHMARKS=OFF
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 900
    ;;
  bench)
    install_packages
    build build -DCMAKE_BUILD_TYPE=Release
    bash scripts/run-benchmarks.sh build
    ;;
  windows)
    install_packages scripts/debian-packages.txt scripts/debian-packages-windows.txt
    wbuild=${OROVELA_WINDOWS_BUILD:-build-windows}
    prefix=$(bash scripts/windows-deps.sh | tail -n 1)
    # A build configured against another prefix keeps that prefix's paths in
    # its cache; it is configured afresh.
    if [ -f "$wbuild/CMakeCache.txt" ] && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$wbuild/CMakeCache.txt"; then
      rm -f "$wbuild/CMakeCache.txt"
    fi
    # The build tree's own Wine prefix, set up once by tests/support/wine-run;
    # programs the build itself runs (make_dialog_icons.exe) use it too.
    export WINEPREFIX=${WINEPREFIX:-$root/$wbuild/wineprefix}
    # The X servers and wineservers wine-run kept for the build's Wine
    # prefixes end with this command, however it ends.
    stop_wine() {
      find "$root/$wbuild" -maxdepth 4 -name '*.display' 2>/dev/null | while read -r f; do
        WINEPREFIX=${f%.display} tests/support/wine-run --stop
      done
      [ -d "$WINEPREFIX" ] && tests/support/wine-run --stop || true
    }
    trap stop_wine EXIT
    build "$wbuild" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_PREFIX_PATH="$prefix"
    status=0
    ctest --test-dir "$wbuild" --output-on-failure -j "$jobs" --timeout 900 || status=$?
    [ "$status" -eq 0 ] || exit "$status"
    cpack --config "$wbuild/CPackConfig.cmake" -B "$wbuild/package" >/dev/null
    ls "$wbuild"/package/*.zip
    ;;
  *)
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
