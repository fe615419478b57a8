#!/usr/bin/env bash
# check_dll_imports.sh OBJDUMP DIR
# Every program and module under DIR (*.exe, *.dll, *.mexw64) may import only
# from DLLs that every Windows has: a program started from the
# unpacked zip must never stop for a missing DLL. A module (.dll, .mexw64)
# may also import the libmx.dll and libmex.dll of the host runtime that
# loads it (which names, extensions/host/check_module_pe.sh checks). Prints
# each file's imports and fails when any is outside the list.
set -euo pipefail
objdump=$1
dir=$2

allowed=(advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll
         imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll
         shlwapi.dll user32.dll uxtheme.dll version.dll winhttp.dll winmm.dll
         winspool.drv ws2_32.dll)

status=0
count=0
while IFS= read -r -d '' file; do
  count=$((count + 1))
  mapfile -t dlls < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  echo "$(basename "$file"): ${dlls[*]}"
  # A module is loaded by the host's runtime, which provides its libmx and
  # libmex.
  host=()
  case "${file,,}" in *.dll | *.mexw64) host=(libmx.dll libmex.dll) ;; esac
  for dll in "${dlls[@]}"; do
    case " ${allowed[*]} ${host[*]} " in
      *" $dll "*) ;;
      *) echo "FAIL: $file imports $dll, which is not a Windows system DLL" >&2; status=1 ;;
    esac
  done
done < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.mexw64' \) -print0)
if [ "$count" -eq 0 ]; then
  echo "FAIL: no programs or modules under $dir" >&2
  exit 1
fi
exit $status
