#!/usr/bin/env bash
# Runs a command on a display of its own with a window manager (display_start_wm) and stops both
# afterwards; the command's exit status is the result. Listing a test program's tests needs no display.
set -u
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done
source "$(dirname "$0")/display.sh"
display_start_wm || exit 1
"$@"
status=$?
display_stop
exit $status
