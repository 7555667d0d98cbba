# Shared steps of the whole-program link tests: copies of the program, each in its own network
# namespace (scripts/env/netns.sh) with its own display (with a window manager), settings folder
# and MAC address, driven through their windows (xdotool) and the test-only control folder
# (SNAPQUIL_TEST_CONTROL, link/test_control.h).
#
#   source "$SNAPQUIL_SOURCE_DIR/tests/link2/copies_lib.sh"
#   copies_init                     # root, tools, scratch folder, netns_init (fails if one is missing)
#   netns_pair a b
#   copy_start s a 0 02:00:00:00:00:0a   # copy "s" in host a, Sync mode (0) or App mode (1)
#   ctl s detect; wait_state s devices 1 30; window_add s "$(state a passcode)"; copy_stop s
#
# With COPIES_TRAY=1 set before copies_init, every display also has a tray host (trayer) and
# copy_start waits until the copy's icon has docked in it.

source "${SNAPQUIL_SOURCE_DIR:?}/scripts/env/netns.sh"

# Every program here runs on a real display of its own, whatever the caller's platform setting.
unset QT_QPA_PLATFORM

BIN="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
WORK=""
XPIDS=()
declare -A COPY_PID COPY_DISPLAY COPY_HOST COPY_MODE COPY_MAC

copies_cleanup() {
  local p
  netns_cleanup
  for p in "${XPIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$WORK" ] && rm -rf "$WORK"
}

copies_init() {
  local t
  for t in Xvfb openbox xdotool xwininfo xclip convert import /usr/bin/python3 ${COPIES_TRAY:+trayer}; do
    command -v "$t" >/dev/null || { echo "FAIL: $t is not installed (scripts/install-deps.sh installs it)"; exit 1; }
  done
  [ -x "$BIN" ] || { echo "FAIL: $BIN is not built"; exit 1; }
  netns_init
  trap copies_cleanup EXIT
  WORK=$(mktemp -d)
  chmod 700 "$WORK"
}

fail() {
  local n
  echo "FAIL: $*"
  for n in "${!COPY_PID[@]}"; do
    echo "--- state of $n"; cat "$WORK/$n/ctl/state" 2>/dev/null || true
    echo "--- log of $n"; tail -40 "$WORK/$n/log" 2>/dev/null || true
  done
  exit 1
}

# A display of its own (Xvfb picks a free number) in NEW_DISPLAY; the clipboard of one copy is
# that display's. Not called in a subshell, so the server's PID stays in XPIDS for the cleanup.
new_display() {
  local out=$WORK/display.$RANDOM i
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
  XPIDS+=("$!")
  for i in $(seq 100); do [ -s "$out" ] && break; sleep 0.1; done
  [ -s "$out" ] || fail "Xvfb did not start"
  NEW_DISPLAY=":$(head -1 "$out")"
  # A window manager, so that windows are placed, framed and focused as on a desktop.
  cat >"$out.rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
  DISPLAY=$NEW_DISPLAY openbox --sm-disable --config-file "$out.rc.xml" </dev/null >"$out.wm.log" 2>&1 &
  XPIDS+=("$!")
  for i in $(seq 100); do
    DISPLAY=$NEW_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  DISPLAY=$NEW_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "openbox did not start"
  if [ -n "${COPIES_TRAY:-}" ]; then
    DISPLAY=$NEW_DISPLAY trayer --edge top --align right --widthtype pixel --width 200 \
      --heighttype pixel --height 24 </dev/null >"$out.tray.log" 2>&1 &
    XPIDS+=("$!")
  fi
}

# Writes the settings file of a copy as the program would (nothing paired, link on, sound off).
write_info() {
  local file=$1 mode=$2
  mkdir -p -m 700 "$(dirname "$file")"
  printf '%s\n' "" "" "" "" "" "-1" "6" false false true true false 0 0 "" "-1" "$mode" false \
    "" "" "" "" "" "" "" 118 true true false false "" "" "" "" "" "-1" "" false true 0 "" "" "" >"$file"
}

# copy_start NAME HOST MODE MAC: a copy with its own display, HOME, config and runtime folders.
copy_start() {
  local n=$1 host=$2 mode=$3 mac=$4 d
  d=$WORK/$n
  if [ -z "${COPY_DISPLAY[$n]:-}" ]; then
    mkdir -p -m 700 "$d" "$d/home" "$d/cfg" "$d/rt" "$d/ctl"
    write_info "$d/cfg/Ravelo Utilities/Snapquil/info.txt" "$mode"
    new_display
    COPY_DISPLAY[$n]=$NEW_DISPLAY
  fi
  COPY_HOST[$n]=$host COPY_MODE[$n]=$mode COPY_MAC[$n]=$mac
  rm -f "$d/ctl/state" "$d/ctl/command"
  [ -f "$d/log" ] && cat "$d/log" >>"$d/log.old"
  netns_spawn "$host" "$d/log" env HOME="$d/home" XDG_CONFIG_HOME="$d/cfg" XDG_RUNTIME_DIR="$d/rt" \
    DISPLAY="${COPY_DISPLAY[$n]}" QT_QPA_PLATFORM=xcb SNAPQUIL_MAC_ADDRESS="$mac" \
    SNAPQUIL_TEST_CONTROL="$d/ctl" "$BIN"
  COPY_PID[$n]=$NETNS_LAST_PID
  wait_state "$n" mode "$mode" 20 || fail "$n did not start"
  if [ -n "${COPIES_TRAY:-}" ]; then
    wait_state_line "$n" '^tray 1 ' 20 || fail "the icon of $n did not dock in its tray"
  fi
}

# Ends a copy with TERM (it saves on the way out), waits for it and wants a clean end.
copy_stop() {
  local n=$1 pid=${COPY_PID[$1]} i
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$n did not end on TERM"
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" = 0 ] || fail "$n ended with status $status"
}

ctl() {  # ctl NAME LINE: one command, handed over whole by a rename
  local f=$WORK/$1/ctl/command
  while [ -e "$f" ]; do sleep 0.05; done
  printf '%s\n' "$2" >"$f.tmp" && mv "$f.tmp" "$f"
}

state() {  # state NAME KEY: the value of a state line
  awk -v k="$2" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$WORK/$1/ctl/state" 2>/dev/null
}

wait_state() {  # wait_state NAME KEY VALUE SECS
  local i
  for i in $(seq $(($4 * 10))); do
    [ "$(state "$1" "$2")" = "$3" ] && return 0
    kill -0 "${COPY_PID[$1]}" 2>/dev/null || fail "$1 ended (waiting for $2 $3)"
    sleep 0.1
  done
  return 1
}

wait_state_line() {  # wait_state_line NAME REGEX SECS: until a state line matches
  local i
  for i in $(seq $(($3 * 10))); do
    grep -q "$2" "$WORK/$1/ctl/state" 2>/dev/null && return 0
    kill -0 "${COPY_PID[$1]}" 2>/dev/null || fail "$1 ended (waiting for $2)"
    sleep 0.1
  done
  return 1
}

hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }

# clips_with NAME VALUE: how many history clips hold the value (text hex or WxH).
clips_with() {
  awk -v v="$2" '$1 == "clip" && $4 == v { n++ } END { print n + 0 }' "$WORK/$1/ctl/state" 2>/dev/null
}

wait_clip() {  # wait_clip NAME VALUE SECS: until the clip is in the history
  local i
  for i in $(seq $(($3 * 10))); do
    [ "$(clips_with "$1" "$2")" -ge 1 ] && return 0
    sleep 0.1
  done
  return 1
}

# Puts a file on a copy's clipboard; xclip serves it until the next owner takes over.
set_clipboard() {  # set_clipboard NAME FILE [TARGET]
  DISPLAY=${COPY_DISPLAY[$1]} xclip -selection clipboard ${3:+-t "$3"} -i "$2" </dev/null >/dev/null 2>&1 &
  XPIDS+=("$!")
}

get_clipboard() {  # get_clipboard NAME [TARGET]
  DISPLAY=${COPY_DISPLAY[$1]} timeout 5 xclip -selection clipboard ${2:+-t "$2"} -o 2>/dev/null
}

# The X id of a copy's main window (waits up to 20 s for it); fails when there is none.
win_id() {
  local i id
  for i in $(seq 200); do
    id=$(DISPLAY=${COPY_DISPLAY[$1]} xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

win_height() {  # win_height NAME: the client area's height
  local id
  id=$(win_id "$1") || fail "$1 shows no window"
  DISPLAY=${COPY_DISPLAY[$1]} xwininfo -id "$id" | awk '/^ *Height:/ { print $2 }'
}

wait_height() {  # wait_height NAME PIXELS SECS
  local i
  for i in $(seq $(($3 * 10))); do [ "$(win_height "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

win_click() {  # win_click NAME X Y: a click at a point of the window's client area
  local id
  id=$(win_id "$1") || fail "$1 shows no window"
  DISPLAY=${COPY_DISPLAY[$1]} xdotool mousemove --window "$id" "$2" "$3" click 1
  sleep 0.2
}

win_keys() {  # win_keys NAME TEXT: typed as the user would, into the focused control
  DISPLAY=${COPY_DISPLAY[$1]} xdotool type --delay 40 "$2"
  sleep 0.2
}

win_key() {  # win_key NAME KEY...: key presses (xdotool key names)
  DISPLAY=${COPY_DISPLAY[$1]} xdotool key --delay 60 "${@:2}"
  sleep 0.2
}

win_crop() {  # win_crop NAME X Y W H PNG: a rectangle of the client area as the X server shows it
  local id
  id=$(win_id "$1") || fail "$1 shows no window"
  DISPLAY=${COPY_DISPLAY[$1]} import -window "$id" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 "png24:$6"
}

# The pairing panel's page 0 of a Sync copy: types CODE into the pass-code field and presses
# "Add" for the device its popup has chosen.
window_add() {  # window_add NAME CODE
  local n=$1
  wait_state "$n" page 0 20 || fail "$n does not show the device page"
  wait_state "$n" controls 1 40 || fail "the pairing panel of $n stays disabled"
  win_click "$n" 114 42
  win_key "$n" ctrl+a BackSpace
  win_keys "$n" "$2"
  wait_state "$n" add 1 5 || fail "\"Add\" of $n stays disabled after '$2'"
  win_click "$n" 173 43
}

# Pairs Sync copy S with App copy A through their windows: A shows the code, S types it.
pair_copies() {
  local s=$1 a=$2 code
  ctl "$a" detect
  ctl "$s" detect
  wait_state "$a" key_listening 1 30 || fail "$a never listened for pairing"
  code=$(state "$a" passcode)
  wait_state "$s" devices 1 30 || fail "$s never listed the pairing service"
  window_add "$s" "$code"
  wait_state "$s" sync_connected 1 40 || fail "sync socket never connected"
  wait_state "$a" sync_connected 1 20 || fail "$a never took the sync connection"
}

# A focused text field of another program on a copy's display, that prints PASTED[text] after each
# change (the x11 tests' paste target). Sets TARGET to its output file ("" when that test program
# is not built).
TARGET=""
paste_target() {  # paste_target NAME
  local out=$WORK/$1.target x11=${SNAPQUIL_BINARY_DIR}/tests/test_x11 i
  TARGET=""
  [ -x "$x11" ] || return 0
  DISPLAY=${COPY_DISPLAY[$1]} "$x11" --gtest_also_run_disabled_tests \
    --gtest_filter=DesktopClipboard.DISABLED_PasteTarget >"$out" 2>&1 &
  XPIDS+=("$!")
  for i in $(seq 150); do grep -q READY "$out" && break; sleep 0.1; done
  grep -q READY "$out" || fail "the paste target did not get the focus"
  TARGET=$out
}

# The field's text as last printed, line breaks as "\n".
pasted() { grep -o 'PASTED\[.*\]' "$1" | tail -1 | sed 's/^PASTED\[//; s/\]$//'; }

info_file() { echo "$WORK/$1/cfg/Ravelo Utilities/Snapquil/info.txt"; }

info_line() {  # info_line NAME sound|mode: that value in a copy's settings file
  local f v
  mapfile -t f <"$(info_file "$1")"
  v=$((6 + 2 * (f[5] + 1)))
  case $2 in
    sound) echo "${f[$((v + 1))]}" ;;
    mode) echo "${f[$((v + 10 + 2 * (f[v + 9] + 1)))]}" ;;
  esac
}
