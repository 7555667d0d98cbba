#!/usr/bin/env bash
# With no tray on the desktop the program runs all the same, and its icon docks once a tray
# appears later.
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
command -v trayer >/dev/null || { echo "FAIL: trayer is missing"; exit 1; }
# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/env/display.sh"
work=$(mktemp -d)
app=""
tray_pid=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$tray_pid" ]; then kill "$tray_pid" 2>/dev/null || true; wait "$tray_pid" 2>/dev/null || true; fi
  display_stop
  rm -rf "$work"
}
trap cleanup EXIT
# A display of this test's own, with a window manager and no tray.
display_start_wm || { echo "FAIL: no display of its own"; exit 1; }
fail() {
  echo "FAIL: $*"
  tail -20 "$work/log" 2>/dev/null || true
  exit 1
}
mkdir -m 700 "$work/cfg" "$work/rt" "$work/ctl"
XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
  SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
app=$!
for _ in $(seq 100); do grep -q '^tray 0 ' "$work/ctl/state" 2>/dev/null && break; sleep 0.1; done
grep -q '^tray 0 ' "$work/ctl/state" || fail "the program did not start without a tray"
sleep 1
kill -0 "$app" || fail "the program ended without a tray"

trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
  </dev/null >/dev/null 2>&1 &
tray_pid=$!
for _ in $(seq 150); do grep -q '^tray 1 ' "$work/ctl/state" 2>/dev/null && break; sleep 0.1; done
grep -q '^tray 1 ' "$work/ctl/state" || fail "the icon did not dock when the tray came"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
echo "PASS"
