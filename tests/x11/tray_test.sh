#!/usr/bin/env bash
# The whole program in the test display's tray: the icon docks and shows the link state's picture
# through its mask; a click on it opens the status menu, whose rows, chosen by keys, open and close
# the main window, turn the sound off for good (a restart keeps it) and turn sync off (the icon
# follows); Quit ends the program with status 0 after writing the clip file and then "info.txt".
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
res="${SNAPQUIL_BINARY_DIR:?}/Resources"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
for tool in xdotool import convert compare python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (the test script starts one with its tray)"; exit 1; }
work=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && tail -20 "$work/log"
  [ -f "$work/ctl/state" ] && grep -E '^(tray|menu) ' "$work/ctl/state" | head -40
  exit 1
}
mkdir -m 700 "$work/cfg" "$work/rt"

start() {
  rm -rf "$work/ctl"
  mkdir -m 700 "$work/ctl"
  XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
  app=$!
  for _ in $(seq 100); do grep -q '^tray 1 ' "$work/ctl/state" 2>/dev/null && return 0; sleep 0.1; done
  fail "the icon did not dock in the tray"
}
tray() { sed -n 's/^tray 1 //p' "$work/ctl/state"; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# row TAG: "check caption-in-hex" of the attached menu's row with that tag
row() { awk -v t="$1" '$1 == "menu" && $3 == t { print $4, $5 }' "$work/ctl/state"; }
wait_row() {  # wait_row TAG CHECK CAPTION
  local want
  want="$2 $(hex "$3")"
  for _ in $(seq 100); do [ "$(row "$1")" = "$want" ] && return 0; sleep 0.1; done
  fail "row $1 is '$(row "$1")', not '$want' ($3)"
}
# choose N: clicks the icon and picks the menu's N-th row (separators are skipped) by keys, once
# the menu is on the screen.
shown() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
# open_menu COUNT: clicks the icon until a window more than COUNT shows (a click that came while
# the tray was still settling the icon in is tried again).
open_menu() {
  local attempt
  read -r x y w h <<<"$(tray)"
  for attempt in 1 2 3; do
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    for _ in $(seq 50); do [ "$(shown)" -gt "$1" ] && return 0; sleep 0.1; done
  done
  fail "a click on the icon opened no menu"
}
choose() {
  local before
  read -r x y w h <<<"$(tray)"
  before=$(shown)
  open_menu "$before"
  # Away from the menu, so no row is under the pointer: the keys alone pick the row.
  xdotool mousemove 5 700
  sleep 0.3
  for _ in $(seq "$1"); do xdotool key Down; sleep 0.05; done
  xdotool key Return
  for _ in $(seq 100); do [ "$(shown)" -le "$before" ] && break; sleep 0.1; done
}
# icon_matches PICTURE MASK: the docked icon equals the picture through its mask over the tray.
icon_matches() {
  read -r x y w h <<<"$(tray)"
  local metric=""
  for _ in $(seq 30); do
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/icon.png"
    # The tray's own colour, where the icon is clear (its corner).
    bg=$(convert "$work/icon.png" -crop 1x1+0+0 -format '#%[hex:p{0,0}]' info:)
    convert "$res/$1.png" \( "$res/$2.png" -negate \) -alpha off -compose CopyOpacity -composite \
      -compose over -background none -gravity center -resize "${w}x${h}" -extent "${w}x${h}" \
      \( -size "${w}x${h}" "xc:$bg" \) +swap -compose over -composite "$work/want.png"
    metric=$( (compare -metric RMSE "$work/icon.png" "$work/want.png" null: 2>&1 || true) |
      sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    python3 -c "import sys; sys.exit(0 if float('$metric') <= 0.02 else 1)" && return 0
    sleep 0.2
  done
  fail "the icon is not $1 through $2 (RMSE $metric)"
}
windows() { xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null | wc -l; }

# First start: sync on, nothing connected.
start
icon_matches status_not_connected_my1 status_not_connected_msk_my1
wait_row 9999 0 "Quit Snapquil Vaxil 1.0"
wait_row 1 0 "Show Snapquil Vaxil Window"

# The window row opens the window, then reads "Hide" and closes it.
choose 1
for _ in $(seq 100); do [ "$(windows)" = 1 ] && break; sleep 0.1; done
[ "$(windows)" = 1 ] || fail "the window row did not open the main window"
wait_row 1 0 "Hide Snapquil Vaxil Window"
choose 1
for _ in $(seq 100); do [ "$(windows)" = 0 ] && break; sleep 0.1; done
[ "$(windows)" = 0 ] || fail "the window row did not close the main window"
wait_row 1 0 "Show Snapquil Vaxil Window"

# Sound off (row 7: window, sync, login, screen shots, add device, mode, sound).
wait_row 51 1 "Sound"
choose 7
wait_row 51 0 "Sound"

# "ScreenShot > Full" (row 4, its first entry) starts the countdown: its window shows, and the
# shot's result window opens when it ends.
before=$(shown)
open_menu "$before"
xdotool mousemove 5 700
sleep 0.3
for _ in 1 2 3 4; do xdotool key Down; sleep 0.05; done
xdotool key Right
sleep 0.3
xdotool key Return
for _ in $(seq 50); do [ "$(shown)" -gt "$before" ] && break; sleep 0.1; done
[ "$(shown)" -gt "$before" ] || fail "no countdown window after ScreenShot > Full"
for _ in $(seq 200); do grep -q '^shot_windows 1$' "$work/ctl/state" && break; sleep 0.1; done
grep -q '^shot_windows 1$' "$work/ctl/state" || fail "the countdown ended in no shot"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
start

# Sync off: the icon shows the off picture.
choose 2
wait_row 2 0 "Activate Sync"
icon_matches status_highlighted_my1 status_not_connected_msk_my1

# Quit (the last of 11 rows while sync is off and no device is paired).
choose 11
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "the program ended with status $status"
folder="$work/cfg/Ravelo Utilities/Snapquil"
python3 - "$folder" <<'PY' || fail "the clip file was not written before info.txt"
import os, sys
d = sys.argv[1]
clip = os.stat(os.path.join(d, "clipdata001")).st_mtime_ns
info = os.stat(os.path.join(d, "info.txt")).st_mtime_ns
sys.exit(0 if clip <= info else 1)
PY

# A restart keeps the sound off.
start
wait_row 51 0 "Sound"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
echo "PASS"
