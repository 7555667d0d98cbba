# Sourced by the test scripts: a private Xvfb display with a tray host (or with a window manager, for
# window tests), stopped by PID.
# display_start [N] picks the first free display from N (default 90); it returns once the server
# answers and the tray host owns the tray selection, so tray tests see a tray from their start.

# Waits until DISPLAY accepts connections and, with "tray", until _NET_SYSTEM_TRAY_S0 has an owner;
# with "wm", until a window manager owns WM_S0.
_display_wait() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
what, secs = sys.argv[1], float(sys.argv[2])
deadline = time.monotonic() + secs
while time.monotonic() < deadline:
    d = x.XOpenDisplay(None)
    if d:
        if what == "tray":
            ok = x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) != 0
        elif what == "wm":
            ok = x.XGetSelectionOwner(d, x.XInternAtom(d, b"WM_S0", 0)) != 0
        else:
            ok = True
        x.XCloseDisplay(d)
        if ok:
            sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
PY
}

# Starts Xvfb on the first free display from $1 (up to $2 numbers on) and exports DISPLAY. The
# screen is 1280x800x24 unless SNAPQUIL_XVFB_SCREEN names another (WIDTHxHEIGHTxDEPTH).
_display_xvfb() {
  local n last
  last=$(($1 + $2))
  SNAPQUIL_XVFB_LOG=$(mktemp)
  SNAPQUIL_XVFB_PID=""
  for n in $(seq "$1" "$last"); do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
      # A server that was killed leaves its lock and socket behind: take the number again only
      # when the lock names no live process (and a socket without a lock is as stale).
      local holder
      holder=$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null || true)
      if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then continue; fi
      if [ -n "$holder" ] || [ ! -e "/tmp/.X$n-lock" ]; then
        rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n" 2>/dev/null || continue
      else
        continue
      fi
    fi
    Xvfb ":$n" -screen 0 "${SNAPQUIL_XVFB_SCREEN:-1280x800x24}" -nolisten tcp </dev/null >"$SNAPQUIL_XVFB_LOG" 2>&1 &
    SNAPQUIL_XVFB_PID=$!
    export DISPLAY=":$n"
    # Another run may have taken the same number a moment earlier: then Xvfb exits and the server
    # that answers is the other one's; the lock file names the server that holds the number.
    if _display_wait x 10 && kill -0 "$SNAPQUIL_XVFB_PID" 2>/dev/null &&
      [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$SNAPQUIL_XVFB_PID" ]; then break; fi
    kill "$SNAPQUIL_XVFB_PID" 2>/dev/null
    wait "$SNAPQUIL_XVFB_PID" 2>/dev/null
    SNAPQUIL_XVFB_PID=""
  done
  if [ -z "$SNAPQUIL_XVFB_PID" ]; then
    echo "display: could not start Xvfb:" >&2
    cat "$SNAPQUIL_XVFB_LOG" >&2
    unset DISPLAY
    return 1
  fi
  export SNAPQUIL_XVFB_PID
}

display_start() {
  # Only what this call starts is stopped by display_stop (a caller may have inherited others' PIDs).
  SNAPQUIL_TRAYER_PID=""
  SNAPQUIL_OPENBOX_PID=""
  _display_xvfb "${1:-90}" 50 || return 1
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
    </dev/null >/dev/null 2>&1 &
  SNAPQUIL_TRAYER_PID=$!
  if ! _display_wait tray 20; then
    echo "display: the tray host did not come up on $DISPLAY; tray tests will fail" >&2
  fi
  export SNAPQUIL_XVFB_PID SNAPQUIL_TRAYER_PID
}

# display_start_wm [N]: a display of the caller's own (first free from N, default 200) with the
# openbox window manager, so placement, frames, minimizing and focus are real. Every new window
# gets the focus (no focus-stealing prevention), as a user's click on a freshly opened window would.
display_start_wm() {
  # On a busy machine a fresh server or window manager now and then fails to come up: try afresh.
  local attempt
  for attempt in 1 2 3; do
    if _display_start_wm_once "${1:-200}"; then return 0; fi
    echo "display: attempt $attempt to start a display with a window manager failed" >&2
  done
  return 1
}

_display_start_wm_once() {
  # A test run inside the shared display's environment inherits its PIDs: never stop those.
  SNAPQUIL_TRAYER_PID=""
  SNAPQUIL_OPENBOX_PID=""
  _display_xvfb "$1" 300 || return 1
  SNAPQUIL_OPENBOX_DIR=$(mktemp -d)
  cat >"$SNAPQUIL_OPENBOX_DIR/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><underMouse>no</underMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <applications><application class="*"><focus>yes</focus></application></applications>
</openbox_config>
XML
  openbox --sm-disable --config-file "$SNAPQUIL_OPENBOX_DIR/rc.xml" \
    </dev/null >"$SNAPQUIL_OPENBOX_DIR/log" 2>&1 &
  SNAPQUIL_OPENBOX_PID=$!
  if ! _display_wait wm 60; then
    echo "display: openbox did not come up on $DISPLAY:" >&2
    cat "$SNAPQUIL_OPENBOX_DIR/log" >&2
    display_stop
    return 1
  fi
  export SNAPQUIL_XVFB_PID SNAPQUIL_OPENBOX_PID
}

# _display_ours PID: the process is still a child of this shell. A server or tray host that already
# ended may have left its number to someone else's process on a busy machine: that one is never
# signalled.
_display_ours() {
  local stat ppid
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -r _ ppid _ <<<"${stat##*) }"
  [ "$ppid" = "$$" ] || [ "$ppid" = "${BASHPID:-$$}" ]
}

display_stop() {
  # Callers run with set -e: nothing here may fail (a waited-for TERM reports 143).
  local pid
  for pid in "${SNAPQUIL_TRAYER_PID:-}" "${SNAPQUIL_OPENBOX_PID:-}" "${SNAPQUIL_XVFB_PID:-}"; do
    if [ -n "$pid" ] && _display_ours "$pid"; then kill "$pid" 2>/dev/null || true; fi
  done
  for pid in "${SNAPQUIL_TRAYER_PID:-}" "${SNAPQUIL_OPENBOX_PID:-}" "${SNAPQUIL_XVFB_PID:-}"; do
    if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
  done
  if [ -n "${SNAPQUIL_XVFB_LOG:-}" ]; then rm -f "$SNAPQUIL_XVFB_LOG"; fi
  if [ -n "${SNAPQUIL_OPENBOX_DIR:-}" ]; then rm -rf "$SNAPQUIL_OPENBOX_DIR"; fi
  SNAPQUIL_TRAYER_PID=""
  SNAPQUIL_OPENBOX_PID=""
  SNAPQUIL_OPENBOX_DIR=""
  SNAPQUIL_XVFB_PID=""
  return 0
}
