#!/usr/bin/env bash
# install_check.sh BUILD_DIR OBJDUMP FILE...
# Installs BUILD_DIR into an empty prefix and checks that each FILE (a path
# relative to the prefix) is there; when OBJDUMP is not "-", also that no
# program or module imports a DLL outside Windows itself.
set -euo pipefail
build=$1
objdump=$2
shift 2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
cmake --install "$build" --prefix "$dest" >"$dest.log" 2>&1 || { cat "$dest.log" >&2; rm -f "$dest.log"; exit 1; }
rm -f "$dest.log"
status=0
for f in "$@"; do
  if [ ! -f "$dest/$f" ]; then
    echo "FAIL: $f is not installed" >&2
    status=1
  fi
done
if [ "$objdump" != - ]; then
  bash "$(dirname "$0")/check_dll_imports.sh" "$objdump" "$dest" || status=1
fi
[ $status -eq 0 ] && echo "install: $# files in place"
exit $status
