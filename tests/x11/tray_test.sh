#!/usr/bin/env bash
# The whole program in the test display's tray: the icon docks and shows the link state's picture
# through its mask; a click on it opens the status menu, whose rows, chosen by keys, open and close
# the main window, turn the sound off for good (a restart keeps it) and turn sync off (the icon
# follows); Quit ends the program with status 0 after writing the clip file and then "info.txt".
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/program.sh"
program_init --shared
PROGRAM_FAIL_STATE='^(tray|menu) '
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"
TRAY_STATE=$PROGRAM_CTL/state TRAY_SCRATCH=$PROGRAM_WORK

start() {
  program_start
  TRAY_PID=$PROGRAM_PID
  program_wait_state '^tray 1 ' 10 "the icon did not dock in the tray"
  # The icon has its picture before it is shown.
  if grep -q 'No Icon set' "$PROGRAM_LOG"; then fail "the icon was shown before it had a picture"; fi
}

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
program_wait_state '^shot_windows 1$' 20 "the countdown ended in no shot"
program_stop
start

# Sync off: the icon shows the off picture.
choose 2
wait_row 2 0 "Activate Sync"
icon_matches status_highlighted_my1 status_not_connected_msk_my1

# Quit (the last of 11 rows while sync is off and no device is paired).
choose 11
program_wait_end 0 20
files_in_order "$PROGRAM_DATA/clipdata001" "$PROGRAM_DATA/info.txt" || fail "the clip file was not written before info.txt"

# A restart keeps the sound off.
start
wait_row 51 0 "Sound"
program_stop
echo "PASS"
