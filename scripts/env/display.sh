# Sourced by the test script: a private Xvfb display with a tray host, stopped by PID.
display_start() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  SNAPQUIL_XVFB_LOG=$(mktemp)
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$SNAPQUIL_XVFB_LOG" 2>&1 &
  SNAPQUIL_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
    >/dev/null 2>&1 &
  SNAPQUIL_TRAYER_PID=$!
  export SNAPQUIL_XVFB_PID SNAPQUIL_TRAYER_PID
}

display_stop() {
  [ -n "${SNAPQUIL_TRAYER_PID:-}" ] && kill "$SNAPQUIL_TRAYER_PID" 2>/dev/null || true
  [ -n "${SNAPQUIL_XVFB_PID:-}" ] && kill "$SNAPQUIL_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${SNAPQUIL_XVFB_LOG:-}" ] && rm -f "$SNAPQUIL_XVFB_LOG"
  return 0
}
