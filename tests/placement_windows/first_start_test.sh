#!/usr/bin/env bash
# The whole program's first start on a desktop whose top panel reserves its strip (trayer across the
# top, a partial strut, _NET_WORKAREA 0,24,1280,776) with openbox: the first-use question answered
# "Yes" by a real click opens the main window with its whole frame (title bar and close box, from
# xwininfo and _NET_FRAME_EXTENTS) inside the work area, and a click on its close box closes it.
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/program.sh"
program_init --wm trayer xdotool xwininfo xprop convert import

trayer --edge top --heighttype pixel --height 24 --SetPartialStrut true --SetDockType true \
  </dev/null >/dev/null 2>&1 &
program_track $!
work=""
for _ in $(seq 200); do
  work=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *\([0-9, ]*\).*/\1/p' | cut -d, -f1-4 | tr -d ' ')
  [ "$work" = 0,24,1280,776 ] && break
  sleep 0.1
done
[ "$work" = 0,24,1280,776 ] || fail "the panel's strip is not taken out of the work area: $work"

field() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
# place ID: "LEFT TOP WIDTH HEIGHT" of the client, once it has stopped changing.
place() {
  local last="" now same=0
  for _ in $(seq 100); do
    now="$(field "$1" 'Absolute upper-left X') $(field "$1" 'Absolute upper-left Y') $(field "$1" Width) $(field "$1" Height)"
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ $same -ge 5 ] && { echo "$now"; return; }
    else
      same=0
    fi
    last=$now
    sleep 0.1
  done
  echo "$last"
}
extents() { xprop -notype -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' '; }

program_start -u SNAPQUIL_DIALOG_ANSWER
# The question, framed and drawn.
dialog=""
for _ in $(seq 200); do
  for w in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null || true); do
    [ -n "$(extents "$w")" ] && [ "$(field "$w" Height)" -gt 40 ] && dialog=$w
  done
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "the first-use question did not come up"
read -r dx dy dw dh <<<"$(place "$dialog")"

# "Yes" is the default button, outlined in the style's highlight (Fusion: #308CC6 darker by a
# quarter); its outline's bounding box in the dialog's picture is the button.
shot="$PROGRAM_WORK/question.png"
box=""
for _ in $(seq 50); do
  import -window root -crop "${dw}x${dh}+${dx}+${dy}" +repage "png24:$shot"
  box=$(convert "$shot" -fuzz 6% -fill '#FF00FF' -opaque '#26709E' -fuzz 0 -fill black +opaque '#FF00FF' \
    -fill white -opaque '#FF00FF' -format '%@' info: 2>/dev/null || true)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 20 ] && break
  box=""
  sleep 0.1
done
[ -n "$box" ] || fail "no default button found in the question's picture"
bx=$((dx + BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
by=$((dy + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
xdotool mousemove "$bx" "$by" click 1

program_main_window 20
id=$PROGRAM_WINDOW
e=""
for _ in $(seq 200); do
  e=$(extents "$id")
  [ -n "$e" ] && break
  sleep 0.1
done
[ -n "$e" ] || fail "the main window was never framed"
IFS=, read -r el er et eb <<<"$e"
read -r cx cy cw ch <<<"$(place "$id")"
fl=$((cx - el)) ft=$((cy - et)) fr=$((cx + cw + er)) fb=$((cy + ch + eb))
frame="frame ${fl},${ft} to ${fr},${fb} (client ${cx},${cy} ${cw}x${ch}, extents $e), work area 0,24 1280x776"
[ "$fl" -ge 0 ] && [ "$ft" -ge 24 ] && [ "$fr" -le 1280 ] && [ "$fb" -le 800 ] ||
  fail "the main window's frame leaves the work area: $frame"

# openbox's close box: the rightmost button of the title bar, inside the frame's border.
bar=$((et - el))
xdotool mousemove $((fr - el - bar / 2)) $((ft + el + bar / 2)) click 1
for _ in $(seq 100); do
  [ -z "$(xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null || true)" ] && break
  sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null || true)" ] ||
  fail "a click on the close box left the main window open ($frame)"
program_stop
echo "first start: $frame"
