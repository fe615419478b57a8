#!/usr/bin/env bash
# check_module_pe.sh OBJDUMP DEF_DIR MODULE.dll...
# Each Windows module file is one the host's 32-bit runtime can load:
#   - a PE32 image for i386;
#   - it exports mexFunction and nothing else, by that plain name;
#   - it imports from libmx.dll and libmex.dll only the names listed in
#     DEF_DIR/libmx.def and DEF_DIR/libmex.def, and besides those only from
#     KERNEL32.dll and msvcrt.dll.
# Prints each module's imports; exit status 1 on the first module that
# fails any of these (the reasons on standard error).
set -euo pipefail
objdump=$1
defs=$2
shift 2
[ $# -gt 0 ] || { echo "usage: check_module_pe.sh OBJDUMP DEF_DIR MODULE.dll..." >&2; exit 2; }

# The names a .def file exports (its EXPORTS lines).
def_names() { sed -n '/^EXPORTS/,$p' "$1" | sed '1d; s/;.*//' | awk 'NF { print $1 }'; }
allowed_mx=" $(def_names "$defs/libmx.def" | tr '\n' ' ') "
allowed_mex=" $(def_names "$defs/libmex.def" | tr '\n' ' ') "

status=0
for module in "$@"; do
  fail() { echo "FAIL: $(basename "$module"): $*" >&2; status=1; }
  header=$("$objdump" -f "$module")
  grep -q 'file format pei-i386' <<<"$header" || fail "not a PE32 i386 image: $(grep -o 'file format .*' <<<"$header")"
  dump=$("$objdump" -p "$module")
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  [ "$exports" = mexFunction ] || fail "exports are not mexFunction alone: $(tr '\n' ' ' <<<"$exports")"
  # DLL name and member name, one pair per line.
  imports=$(awk '
    /^[[:space:]]*DLL Name: / { dll = $3; next }
    dll != "" && /^[[:space:]]*$/ { dll = ""; next }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print dll, $3 }
  ' <<<"$dump")
  dlls=$(awk '{ print $1 }' <<<"$imports" | sort -u | tr '\n' ' ')
  echo "$(basename "$module"): imports from ${dlls}"
  while read -r dll name; do
    [ -n "$dll" ] || continue
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll) ;;
      libmx.dll) [[ "$allowed_mx" == *" $name "* ]] || fail "imports $name from $dll" ;;
      libmex.dll) [[ "$allowed_mex" == *" $name "* ]] || fail "imports $name from $dll" ;;
      *) fail "imports from $dll ($name)" ;;
    esac
  done <<<"$imports"
  for dll in libmx.dll libmex.dll; do
    grep -qi "^$dll " <<<"$imports" || fail "imports nothing from $dll"
  done
done
exit $status
