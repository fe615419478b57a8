#!/usr/bin/env bash
# helpboot_e2e.sh CASE
# Drives the real helpboot (or the dialog probe) on the current X display
# like a user would, then checks what it left behind with Octave as an
# independent MAT-file reader. Run under tests/support/with-xvfb. Which
# cases run on which platform is helpboot_cases.txt.
# Environment: HELPBOOT, QUESTDLG_PROBE, WM_DELETE (programs), TESTS_SRC
# (this folder), RESULTS (where screenshots go). For the Windows build,
# WINE_RUN (tests/support/wine-run) runs the programs and INSTALLER_STUB is
# the help installer's stand-in; the paths the program is given and reports
# are then Windows paths (Z:\... for a file of this machine).
set -euo pipefail
case_name=$1

tmp=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
octave_run() { octave-cli -q -f -H --eval "addpath('$TESTS_SRC'); $1" || fail "Octave check: $1"; }

# --- the platform ----------------------------------------------------------
# hp PATH: a path of this machine as the program names it.
if [ -n "${WINE_RUN:-}" ]; then
  hp() { printf 'Z:%s' "${1//\//\\}"; }
  run=("$WINE_RUN")
else
  hp() { printf '%s' "$1"; }
  run=()
fi
htmp=$(hp "$tmp")

# --- the installation and the host's working directory -------------------
# <tmp>/<inst> is the installation (inst unless the case names another), its
# lib/bin/win32 the host's working directory; the CD-ROM is <tmp>/cdrom/
# with the help installer ES/ayuda.exe, which records the directory it was
# started in. inst_line is the installation's name as TEMPORAL holds it.
inst=inst inst_line=inst leaf=win32
case $case_name in
  backslash_workdir) leaf='a\b' ;;  # a\b beside a/b: the reported one is used
  nonascii_workdir)
    inst='Año/Topografía'
    if [ -n "${WINE_RUN:-}" ]; then
      inst_line=$(printf 'A\xf1o\\Topograf\xeda')  # the host's 8-bit code page
    else
      inst_line='Año\Topografía'
    fi ;;
esac
work=$tmp/$inst/lib/bin/$leaf
work_seen=$(hp "$work")
mkdir -p "$work" "$tmp/cdrom/ES"
if [ -n "${WINE_RUN:-}" ]; then
  cp "$INSTALLER_STUB" "$tmp/cdrom/ES/ayuda.exe"
  installer_runs() { cut -d'|' -f1 "$tmp/cdrom/ES/ayuda.log" 2>/dev/null; }
  cdrom="$htmp\\cdrom\\"
else
  cat >"$tmp/cdrom/ES/ayuda.exe" <<SH
#!/bin/sh
pwd >>"$tmp/installer.log"
SH
  chmod +x "$tmp/cdrom/ES/ayuda.exe"
  installer_runs() { cat "$tmp/installer.log" 2>/dev/null; }
  cdrom="$tmp/cdrom/"
fi

line2="\"$htmp\\$inst_line\""
internet="http://ayuda.example/orovela"
write_temporal() {
  # CR LF line ends and trailing blanks, as the host may leave them.
  printf '%s  \r\n%s\r\n%s \t\r\n' "$cdrom" "$1" "$internet" >"$work/TEMPORAL"
}
write_temporal "$line2"
octave_run "make_settings('$work')"
script=$tmp/$inst/orovela.bat
es_before=$(sha256sum <"$work/ES.mat")
en_before=$(sha256sum <"$work/EN.mat")

# --- running and driving the program -------------------------------------
start() {  # start PROGRAM ARGS...: runs it in the working directory
  (cd "$work" && exec timeout 60 "${run[@]}" "$@" >"$tmp/stdout" 2>"$tmp/stderr") &
  app_pid=$!
}
finish() {  # waits for the program; its exit status in $status
  status=0
  wait "$app_pid" || status=$?
  app_pid=
}
find_window() {  # find_window NAME-PATTERN: the id of the mapped window
  timeout 40 xdotool search --sync --onlyvisible --name "$1" | head -n1
}
geometry() {  # sets X Y WIDTH HEIGHT of window $1, once it has settled
  # The dialog is centred again after it is mapped: wait for two equal reads.
  local last= now
  for _ in $(seq 30); do
    now=$(xdotool getwindowgeometry --shell "$1")
    [ "$now" = "$last" ] && break
    last=$now
    sleep 0.1
  done
  eval "$now"
}
press() {  # press WINDOW KEY
  geometry "$1"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 10))
  if [ -n "${WINE_RUN:-}" ]; then
    # Wine sends keys to its foreground window, one for all the programs of
    # the prefix whatever display they are on. A click on the message (which
    # does nothing) makes the dialog that window; should another program's
    # new window take it before the key, the key is sent again.
    for _ in 1 2 3 4 5; do
      xdotool click 1
      xdotool key "$2"
      sleep 1
      xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    done
    return 0
  fi
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --window "$1" "$2" 2>/dev/null || xdotool key "$2"
}
# Buttons sit 7 pt above the bottom edge, 20 pt high. Of one or three, the
# middle one is centred and the others are a button width and 7 pt to each
# side: 60 pt from the centre lies inside them for any button width from 40
# to 106 pt. Of two, each starts 3.5 pt from the centre: 24 pt from it lies
# inside for any width of at least 40 pt. The display has 96 dpi: 4 px for
# 3 pt.
click() {  # click WINDOW left|middle|right|left-of-two|right-of-two
  geometry "$1"
  local dx=0
  case $2 in
    left) dx=-80 ;; right) dx=80 ;;
    left-of-two) dx=-32 ;; right-of-two) dx=32 ;;
  esac
  xdotool mousemove --sync $((X + WIDTH / 2 + dx)) $((Y + HEIGHT - 23))
  sleep 0.1
  xdotool click 1
}
screenshot() {  # screenshot WINDOW NAME
  mkdir -p "$RESULTS"
  sleep 0.3
  import -window "$1" "$RESULTS/$2.png" || echo "no screenshot $2" >&2
}

# --- checks --------------------------------------------------------------
expect_status() {
  if [ "$1" = ok ]; then
    [ "$status" -eq 0 ] || fail "exit status $status; stderr: $(cat "$tmp/stderr")"
  else
    [ "$status" -ne 0 ] || fail "exit status 0, a failure was expected"
  fi
}
expect_stderr() { grep -qF -- "$1" "$tmp/stderr" || fail "stderr lacks '$1': $(cat "$tmp/stderr")"; }
expect_untouched() {
  for f in "$@"; do
    local before=$es_before
    [ "$f" = EN.mat ] && before=$en_before
    [ "$(sha256sum <"$work/$f")" = "$before" ] || fail "$f was changed"
  done
}
expect_no_script() { [ ! -e "$script" ] || fail "the script was written"; }
expect_installer() {  # expect_installer ran|not
  if [ "$1" = ran ]; then
    local want
    want=$(hp "$tmp/$inst")
    [ "$(installer_runs)" = "$want" ] ||
      fail "installer log: '$(installer_runs)', expected one run in $want"
  else
    [ -z "$(installer_runs)" ] || fail "the installer ran"
  fi
}
expect_es() { octave_run "check_settings('$work/ES.mat', '$1', '$work_seen', 'Orovela')"; }
expect_en() { octave_run "check_settings('$work/EN.mat', '\"$1\"', '$work_seen', '${2:-Orovela EN}')"; }
expect_script() {
  local want=$tmp/want.bat
  printf '@echo off\r\n%s\r\ncd %s\\lib\\bin\\win32"\r\n..\\..\\..\\orovela.exe\r\n' \
    "${line2:1:2}" "${line2%?}" >"$want"
  cmp "$want" "$script" || fail "script bytes differ: $(od -c "$script" | head)"
}
# The program ends in the directory it started in: nothing was saved three
# levels up, and the settings were saved where they were read.
expect_home() { [ ! -e "$tmp/$inst/ES.mat" ] && [ ! -e "$tmp/$inst/EN.mat" ] || fail "settings saved outside the working directory"; }

dialog_pattern='^Ayuda en l'
run_choice() {  # run_choice ACTION ARGS: one run of helpboot answered by ACTION
  start "$HELPBOOT"
  local w
  w=$(find_window "$dialog_pattern") || fail "no dialog window"
  [ -n "$w" ] || fail "no dialog window"
  xprop -id "$w" _NET_WM_NAME | grep -qxF '_NET_WM_NAME(UTF8_STRING) = "Ayuda en línea"' ||
    fail "title: $(xprop -id "$w" _NET_WM_NAME)"
  # The older title property, read by window managers without UTF-8, holds
  # the same title in Latin-1 (i-acute is the byte 0xED).
  LC_ALL=C xprop -id "$w" WM_NAME | grep -qxF 'WM_NAME(STRING) = "Ayuda en l\355nea"' ||
    fail "WM_NAME: $(LC_ALL=C xprop -id "$w" WM_NAME)"
  "$@" "$w"
  finish
}
icon_then() {  # icon_then ACTION ARGS WINDOW: the 36 x 37 icon badgewin set, then ACTION
  xprop -id "${*: -1}" -notype 32c _NET_WM_ICON | grep -q '= 36, 37, ' ||
    fail "the dialog lacks the question icon: $(xprop -id "${*: -1}" -notype 32c _NET_WM_ICON | head -c 80)"
  "$@"
}
key_action() { [ -n "${shot:-}" ] && screenshot "$2" "$shot"; press "$2" "$1"; }
click_action() { click "$2" "$1"; }
close_action() {
  # The window carries the application icon set by badgewin.
  xprop -id "$1" _NET_WM_ICON | grep -q 'CARDINAL' || fail "the dialog has no icon"
  "$WM_DELETE" "$1"
}

disco_outcome() {
  expect_status ok
  expect_installer ran
  expect_es "$htmp\\${1:-inst}"
  expect_en "$htmp\\${1:-inst}"
  expect_script
  expect_home
}

case $case_name in
  return) shot=dialog run_choice key_action Return; disco_outcome ;;
  backslash_workdir)
    # The working directory's name holds a backslash, and the directory that
    # the backslash read as a separator would name exists too: the run comes
    # back to the one it started in and never touches the other.
    decoy=$tmp/inst/lib/bin/a/b
    mkdir -p "$decoy"; cp "$work/ES.mat" "$work/EN.mat" "$decoy/"
    run_choice key_action Return; disco_outcome
    [ "$(sha256sum <"$decoy/ES.mat")" = "$es_before" ] || fail "the decoy's ES.mat was changed"
    [ "$(sha256sum <"$decoy/EN.mat")" = "$en_before" ] || fail "the decoy's EN.mat was changed" ;;
  nonascii_workdir) run_choice key_action Return; disco_outcome 'Año\Topografía' ;;
  click_cdrom)
    run_choice icon_then click_action middle
    expect_status ok; expect_installer not
    expect_es "$cdrom"; expect_en "$cdrom"; expect_script; expect_home ;;
  click_internet)
    run_choice click_action right
    expect_status ok; expect_installer not
    expect_es "$internet"; expect_en "$internet"; expect_script; expect_home ;;
  close)
    # No help location is chosen: the run ends before the settings are
    # touched, so the host keeps the location it had.
    run_choice close_action
    expect_status fail; expect_stderr "Undefined function or variable 'jelppath'."
    expect_installer not; expect_untouched ES.mat EN.mat; expect_no_script ;;
  args)
    start "$HELPBOOT" extra words; finish
    expect_status fail
    [ "$(tr -d '\r' <"$tmp/stderr")" = 'Run-time Error: File: helpboot Line: 1 Column: 1 The function "helpboot" was called with more than the declared number of inputs (0).' ] ||
      fail "stderr: $(cat "$tmp/stderr")"
    expect_untouched ES.mat EN.mat; expect_no_script ;;
  latin1_install_dir)
    # TEMPORAL is in the host's 8-bit code page: a Latin-1 byte of the
    # installation directory is its own character in the settings files and
    # the same byte in the script.
    line2=$(printf '"%s\\instalaci\xf3n"' "$tmp")
    write_temporal "$line2"
    mkdir "$(printf '%s/instalaci\xf3n' "$tmp")"
    script=$(printf '%s/instalaci\xf3n/orovela.bat' "$tmp")
    run_choice key_action Return
    expect_status ok; expect_installer ran
    expect_es "$tmp\\instalación"; expect_en "$tmp\\instalación"; expect_script ;;
  short_temporal)
    # Line 3 missing: the run ends before the question, with no window
    # shown and nothing touched.
    printf '%s\r\n%s\r\n' "$cdrom" "$line2" >"$work/TEMPORAL"
    start "$HELPBOOT"; finish
    expect_status fail; expect_stderr "TEMPORAL must hold three lines"
    expect_installer not; expect_untouched ES.mat EN.mat; expect_no_script ;;
  icons_from_workdir)
    # A copy of the program with no icon file beside it finds the one in
    # the working directory.
    mkdir "$tmp/bin"; cp "$HELPBOOT" "$tmp/bin/helpboot"
    cp "$(dirname "$HELPBOOT")/dialogicons.mat" "$work/"
    HELPBOOT=$tmp/bin/helpboot run_choice click_action middle
    expect_status ok; expect_es "$cdrom"; expect_en "$cdrom"; expect_script ;;
  no_icons)
    mkdir "$tmp/bin"; cp "$HELPBOOT" "$tmp/bin/helpboot"
    start "$tmp/bin/helpboot"; finish
    expect_status fail; expect_stderr "dialogicons.mat"
    expect_untouched ES.mat EN.mat; expect_no_script ;;

  # --- the dialog on its own, through the probe ---------------------------
  probe_one_input)
    start "$QUESTDLG_PROBE" "Do you want to go on?"
    w=$(find_window '^ $') || fail "no dialog window titled ' '"
    screenshot "$w" dialog-one-input
    press "$w" Return; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Yes]" ] || fail "answer $(cat "$tmp/stdout")" ;;
  probe_two_and_three_inputs)
    # Two inputs keep Yes as the default; a third input names the default.
    start "$QUESTDLG_PROBE" "Save the changes?" "Two"
    w=$(find_window '^Two$') || fail "no dialog window"
    press "$w" Return; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Yes]" ] || fail "answer $(cat "$tmp/stdout")"
    start "$QUESTDLG_PROBE" "Save the changes?" "Three" "Cancel"
    w=$(find_window '^Three$') || fail "no dialog window"
    press "$w" Return; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Cancel]" ] || fail "answer $(cat "$tmp/stdout")"
    [ ! -s "$tmp/stderr" ] || fail "stderr: $(cat "$tmp/stderr")" ;;
  probe_one_button)
    start "$QUESTDLG_PROBE" "All done." "Notice" "Understood" "Understood"
    w=$(find_window '^Notice$') || fail "no dialog window"
    screenshot "$w" dialog-one-button
    click "$w" middle; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Understood]" ] || fail "answer $(cat "$tmp/stdout")" ;;
  probe_unmatched_default)
    # No button is the default: the build warns, Return warns again and the
    # window stays until a button is clicked.
    start "$QUESTDLG_PROBE" "Pick one" "Choice" "Left" "Right" "Neither"
    w=$(find_window '^Choice$') || fail "no dialog window"
    screenshot "$w" dialog-no-default
    press "$w" Return
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "Return closed a dialog without a default"
    click "$w" left-of-two; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Left]" ] || fail "answer $(cat "$tmp/stdout")"
    [ "$(grep -cxF 'Warning: Default string does not match any button string name.' "$tmp/stderr")" -eq 2 ] ||
      fail "warnings: $(cat "$tmp/stderr")" ;;
  probe_struct_default)
    PROBE_STRUCT_DEFAULT=1 start "$QUESTDLG_PROBE" "Keep it?" "Struct" "Keep" "Drop" "Maybe" "Drop"
    w=$(find_window '^Struct$') || fail "no dialog window"
    press "$w" space; finish
    expect_status ok
    [ "$(cat "$tmp/stdout")" = "[Drop]" ] || fail "answer $(cat "$tmp/stdout")" ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case_name)"
