#!/usr/bin/env bash
# wine-prefix.sh PREFIX [DECIMAL_SEPARATOR]
# Makes (once) the Wine prefix the clients' end-to-end runs use and, when a
# separator is given, sets it as the user's decimal separator in the
# prefix's regional settings (HKCU\Control Panel\International, sDecimal),
# as a Windows user sets it in Control Panel.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$1
run="$here/../support/wine-run"
# The first start sets the prefix up.
DISPLAY= "$run" cmd /c exit >/dev/null 2>&1 || true
if [ $# -ge 2 ]; then
  DISPLAY= "$run" reg add 'HKCU\Control Panel\International' /v sDecimal \
    /t REG_SZ /d "$2" /f >/dev/null 2>&1
  DISPLAY= "$run" reg query 'HKCU\Control Panel\International' /v sDecimal 2>/dev/null \
    | tr -d '\r' | grep -q "sDecimal.*REG_SZ.*$2\$" ||
    { echo "cannot set sDecimal in $WINEPREFIX" >&2; exit 1; }
fi
# Let the prefix's wineserver end, so that later runs start from the
# finished registry.
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wineserver" ] && WINEPREFIX=$1 "$wineserver" -w || true
