#!/usr/bin/env bash
# Two copies of the program in two network namespaces, one in Sync mode and one in App mode: they
# pair by pass code, both save the partner, the sync socket connects, and clips set on the
# clipboard of one copy arrive at the other, are put on its clipboard, pasted into the focused
# field of another program there and listed there once, in both directions; nothing comes back to
# the sender.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
copies_init
netns_pair a b
copy_start s a 0 02:00:00:00:00:0a
copy_start p b 1 02:00:00:00:00:0b
pair_copies s p

# Both sides saved the pairing at once: the App side its client, the Sync side its server, named by
# the App side's pairing identifier (its MAC address behind a fixed prefix).
id=766178696c02000000000b
mapfile -t si <"$(info_file s)"
mapfile -t pi <"$(info_file p)"
[ "${si[3]}" = "$id" ] && [ -n "${si[2]}" ] || fail "Sync side saved server '${si[2]}' '${si[3]}'"
[ "${pi[1]}" = "$id" ] && [ -n "${pi[0]}" ] || fail "App side saved client '${pi[0]}' '${pi[1]}'"

# The sync and presence services are up, as a third party sees them.
netns_exec a avahi-browse -rpt _snapquil-s2._tcp | grep -q "^=;.*;$id;" || fail "no sync service"
netns_exec b avahi-browse -rpt _snapquil-c2._tcp | grep -q "^=;.*;$id;" || fail "no presence service"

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
echo ok
