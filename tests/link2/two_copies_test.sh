#!/usr/bin/env bash
# Two copies of the program in two network namespaces, one in Sync mode and one in App mode, each
# on a display of its own. The App side's window shows a pass code; the Sync side's window shows
# the App side's host once it is seen; a wrong code gets no answer and the Sync side's panel comes
# back after the time limit; the right code, typed into the window, pairs: both save the partner
# and show its name, the sync socket connects, and clips set on the clipboard of one copy arrive at
# the other, are put on its clipboard, pasted into the focused field of another program there and
# listed there once, in both directions; nothing comes back to the sender. Then the link switch
# and the option menu, by mouse and keyboard: switch off and on, "Sound", "Add Device" and
# "Cancel registration", and last a change of mode.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
copies_init
netns_pair a b
id=766178696c02000000000b
RES=$SNAPQUIL_BINARY_DIR/Resources

rgb_dist() {  # rgb_dist A B: the largest colour-channel difference of two pictures, -1 for other sizes
  /usr/bin/python3 - "$1" "$2" <<'PY'
import subprocess, sys
a, b = (subprocess.run(["convert", f, "-depth", "8", "rgb:-"], capture_output=True).stdout for f in sys.argv[1:3])
print(max(abs(x - y) for x, y in zip(a, b)) if a and len(a) == len(b) else -1)
PY
}
# The pass-code page (230x60 PNG): inside the four digit boxes every pixel is the bare backdrop's or
# lighter (white digits, blended at their edges), and some are white.
digits_on_backdrop() {
  /usr/bin/python3 - "$1" "$RES/PassCodeServer.png" <<'PY'
import subprocess, sys
g, b = (subprocess.run(["convert", f, "-depth", "8", "rgb:-"], capture_output=True).stdout for f in sys.argv[1:3])
if len(g) != len(b) or len(g) != 230 * 60 * 3:
    sys.exit("sizes differ")
white = darker = 0
for left in (71, 94, 119, 143):
    for y in range(30, 50):
        for x in range(left, left + 16):
            i = (y * 230 + x) * 3
            darker += any(g[i + c] + 1 < b[i + c] for c in range(3))
            white += all(g[i + c] == 255 for c in range(3))
print("ok" if darker == 0 and white > 20 else "darker %d white %d" % (darker, white))
PY
}
switch_is() {  # switch_is NAME on|off: the switch as ImageMagick composes its two pictures, over
  # the Sync-mode backdrop where neither covers
  local at=+1+1
  [ "$2" = off ] && at=-18+1
  convert "$RES/listBackgroundSync.png" -resize '230x60!' -crop 40x16+5+38 +repage \
    \( -size 40x16 xc:none "$RES/switchSync14.png" -geometry "$at" -composite \
    "$RES/switch_overlay2_16.png" -geometry +0+0 -composite \) -composite -alpha off "png24:$WORK/switch-want.png"
  win_crop "$1" 5 38 40 16 "$WORK/switch-got.png"
  local d
  d=$(rgb_dist "$WORK/switch-got.png" "$WORK/switch-want.png")
  [ "$d" -ge 0 ] && [ "$d" -le 2 ] || fail "the switch of $1 is not the $2 picture ($d)"
}

copy_start s a 0 02:00:00:00:00:0a
# Opened before anything is seen: the window without its panel.
ctl s window
wait_height s 376 20 || fail "the Sync side's window is $(win_height s) high, not 376, without a device"
[ "$(state s panel)" = 0 ] || fail "the Sync side shows its panel without a device"
copy_start p b 1 02:00:00:00:00:0b
wait_state p page 2 30 || fail "the App side does not show the pass-code page"
ctl p detect
ctl s detect
wait_state p key_listening 1 30 || fail "p never listened for pairing"
code=$(state p passcode)
# The code drawn: white digits on the bare backdrop; the option button as composed on it.
sleep 1.5
win_crop p 0 0 230 60 "$WORK/code.png"
[ "$(digits_on_backdrop "$WORK/code.png")" = ok ] || fail "the digits: $(digits_on_backdrop "$WORK/code.png")"
convert "$RES/PassCodeServer.png" -crop 16x16+207+38 +repage "$RES/option_button.png" -composite \
  -alpha off "png24:$WORK/option-want.png"
win_crop p 207 38 16 16 "$WORK/option-got.png"
d=$(rgb_dist "$WORK/option-got.png" "$WORK/option-want.png")
[ "$d" -ge 0 ] && [ "$d" -le 2 ] || fail "the option button is not option_button ($d)"
wait_state s devices 1 30 || fail "s never listed the pairing service"
wait_height s 436 20 || fail "the Sync side's window is $(win_height s) high, not 436, with a device"
host=$(netns_exec a avahi-browse -rpt _snapquil-r2._tcp |
  awk -F';' '$1 == "=" && $4 == "02000000000b766178696c" { print $7; exit }')
[ -n "$host" ] && [ "$(state s popup)" = "$(hex "$host")" ] || fail "the popup lists '$(state s popup)', not '$host'"

# Not four digits: "Add" stays off.
win_click s 114 42
win_keys s 12a4
sleep 0.5
[ "$(state s add)" = 0 ] || fail "\"Add\" enabled for 12a4"
# A wrong code gets no answer; after the time limit the panel is usable again.
window_add s "$(( code == 9999 ? 1000 : code + 1 ))"
wait_state s controls 0 5 || fail "the panel stayed usable while pairing"
wait_state s controls 1 30 || fail "the panel stayed disabled after a code without answer"
[ "$(state s server)" = "- -" ] || fail "a wrong code paired"
window_add s "$code"
wait_state s sync_connected 1 40 || fail "sync socket never connected"
wait_state p sync_connected 1 20 || fail "p never took the sync connection"

# Both sides saved the pairing at once: the App side its client, the Sync side its server, named by
# the App side's pairing identifier (its MAC address behind a fixed prefix).
id=766178696c02000000000b
mapfile -t si <"$(info_file s)"
mapfile -t pi <"$(info_file p)"
[ "${si[3]}" = "$id" ] && [ -n "${si[2]}" ] || fail "Sync side saved server '${si[2]}' '${si[3]}'"
[ "${pi[1]}" = "$id" ] && [ -n "${pi[0]}" ] || fail "App side saved client '${pi[0]}' '${pi[1]}'"
# Both windows show the paired page with the partner's name.
wait_state s page 1 20 && wait_state p page 1 20 || fail "pages $(state s page) and $(state p page), not 1"
[ "$(state s name)" = "$(hex "${si[2]}")" ] || fail "the Sync side shows '$(state s name)'"
[ "$(state p name)" = "$(hex "${pi[0]}")" ] || fail "the App side shows '$(state p name)'"

# The sync and presence services are up, as a third party sees them.
presence() { netns_exec b avahi-browse -rpt _snapquil-c2._tcp | grep -c "^=;.*;$id;" || true; }
wait_presence() {  # wait_presence COUNT SECS
  local i
  for i in $(seq "$2"); do [ "$(presence)" = "$1" ] && return 0; sleep 1; done
  return 1
}
netns_exec a avahi-browse -rpt _snapquil-s2._tcp | grep -q "^=;.*;$id;" || fail "no sync service"
wait_presence 1 10 || fail "no presence service"

check_arrival() {  # check_arrival FROM TO VALUE TEXT|PICTURE-FILE [PASTED]
  local from=$1 to=$2 value=$3 src=$4 want=${5:-} i
  wait_clip "$to" "$value" 20 || fail "$value never reached $to"
  if [ -n "$TARGET" ] && [ -n "$want" ]; then
    for i in $(seq 100); do [ "$(pasted "$TARGET")" = "$want" ] && break; sleep 0.1; done
    [ "$(pasted "$TARGET")" = "$want" ] || fail "the field at $to shows '$(pasted "$TARGET")'"
  fi
  sleep 2  # time for an echo, if there were one
  [ "$(clips_with "$to" "$value")" = 1 ] || fail "$value listed more than once at $to"
  [ "$(clips_with "$from" "$value")" = 1 ] || fail "$value listed more than once at $from"
  [ "$(state "$from" frames_received)" = "${RECEIVED[$from]}" ] || fail "something was sent back to $from"
  RECEIVED[$to]=$((RECEIVED[$to] + 1))
  [ "$(state "$to" frames_received)" = "${RECEIVED[$to]}" ] || fail "$to received other frames"
  if [ -f "$src" ]; then
    get_clipboard "$to" image/png >"$WORK/got.png" || fail "no picture on the clipboard of $to"
    [ "$(convert "$WORK/got.png" rgb:- | od -An -tx1)" = "$(convert "$src" rgb:- | od -An -tx1)" ] ||
      fail "the picture on the clipboard of $to differs"
  else
    [ "$(get_clipboard "$to")" = "$src" ] || fail "the clipboard of $to holds '$(get_clipboard "$to")'"
  fi
}
# A connection that comes up sends each side's pending clip (the last one taken while down), if any.
sleep 3
declare -A RECEIVED=([s]=$(state s frames_received) [p]=$(state p frames_received))

# Received clips are also pasted into the focused field of another program on that display.
paste_target p
printf 'from the sync side' >"$WORK/t1"
set_clipboard s "$WORK/t1"
check_arrival s p "$(hex 'from the sync side')" 'from the sync side' 'from the sync side'

convert -size 17x11 xc:'#c81e64' -fill '#1ec864' -draw 'rectangle 3,2 9,8' "$WORK/pic.png"
paste_target s
set_clipboard p "$WORK/pic.png" image/png
check_arrival p s 17x11 "$WORK/pic.png" '<image 17x11 #c81e64>'

printf 'answer from the app side\nsecond line' >"$WORK/t2"
set_clipboard p "$WORK/t2"
check_arrival p s "$(hex $'answer from the app side\nsecond line')" $'answer from the app side\nsecond line' \
  '<image 17x11 #c81e64>answer from the app side\nsecond line'

# The pairing survives a restart of both: saved, read back, and the link comes up by itself.
copy_stop s
copy_stop p
copy_start s a 0 02:00:00:00:00:0a
copy_start p b 1 02:00:00:00:00:0b
wait_state s sync_connected 1 40 || fail "no link after both restarted"

# The switch: its left half switches the link off, its edge does nothing, its right half on.
ctl s window
wait_state s page 1 20 || fail "the window does not open on the paired page"
win_click s 15 46
wait_state s activated 0 5 || fail "x 10 did not switch the link off"
switch_is s off
wait_presence 0 20 || fail "the presence service stayed while switched off"
win_click s 5 46
sleep 1
[ "$(state s activated)" = 0 ] || fail "x 0 switched the link on"
win_click s 35 46
wait_state s activated 1 5 || fail "x 30 did not switch the link on"
switch_is s on
wait_presence 1 20 || fail "no presence service once switched on again"
wait_state s sync_connected 1 40 || fail "no link once switched on again"

# The option menu, by keyboard: it opens with no item chosen, so Down starts at its first item and
# Up at its last; its last items are the mode submenu, "-", "Sound", "Clip (...)", "Auto send", "-",
# "Preferences...".
option_menu() {  # option_menu NAME MEMBER KEY...: opens the option button's menu, presses the keys
  local n=$1 x=215 y=46
  [ "$2" = 0 ] && x=211 && y=43
  win_click "$n" "$x" "$y"
  sleep 0.5
  win_key "$n" "${@:3}"
  sleep 0.5
}
line_of() {  # line_of NAME WHAT: a line of the settings file, counted from 0
  mapfile -t f <"$(info_file "$1")"
  local v=$((6 + 2 * (f[5] + 1)))
  case $2 in
    sound) echo "${f[$((v + 1))]}" ;;
    mode) echo "${f[$((v + 10 + 2 * (f[v + 9] + 1)))]}" ;;
  esac
}
[ "$(line_of s sound)" = false ] || fail "sound is on at the start"
option_menu s 1 Up Up Up Up Return
for _ in $(seq 50); do [ "$(line_of s sound)" = true ] && break; sleep 0.1; done
[ "$(line_of s sound)" = true ] || fail "\"Sound\" did not switch the sound on"
# "Add Device" lets the partner go (it stays registered) and shows the device page; "Cancel
# registration" there takes the first registered partner back and closes the window, which then
# opens on the paired page.
option_menu s 1 Down Down Return
wait_state s page 0 10 || fail "\"Add Device\" did not show the device page"
[ "$(state s server)" = "- -" ] || fail "\"Add Device\" kept the partner current"
option_menu s 0 Up Up Up Up Up Up Return
wait_state s page - 10 || fail "\"Cancel registration\" did not close the window"
[ "$(state s server)" = "$(hex "${si[2]}") $(hex "$id")" ] || fail "the partner was not taken back"
ctl s window
wait_state s page 1 20 || fail "the window did not open on the paired page"
[ "$(state s name)" = "$(hex "${si[2]}")" ] || fail "the window opened with '$(state s name)'"
# The other mode: saved, and the other service type announced.
option_menu s 1 Up Up Up Up Up Right Down Return
wait_state s mode 1 10 || fail "\"Vaxil Snapquil App\" did not change the mode"
[ "$(line_of s mode)" = 1 ] || fail "the mode was not saved"
netns_wait_service b _snapquil-r2._tcp 02000000000a766178696c 30 >/dev/null ||
  fail "the App mode's pairing service is not announced"
echo ok
