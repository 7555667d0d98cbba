#!/usr/bin/env bash
# With no tray on the desktop the program runs all the same, and its icon docks once a tray
# appears later.
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/program.sh"
# A display of this test's own, with a window manager and no tray.
program_init --wm trayer
program_start
program_wait_state '^tray 0 ' 20 "the program did not start without a tray"
sleep 1
kill -0 "$PROGRAM_PID" || fail "the program ended without a tray"

trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
  </dev/null >/dev/null 2>&1 &
program_track $!
program_wait_state '^tray 1 ' 15 "the icon did not dock when the tray came"
program_stop
echo "PASS"
