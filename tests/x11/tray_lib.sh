# Shared steps of the whole-program tray tests: the icon in the display's tray host (trayer), its
# pictures, and the status menu, opened by a click on the icon and driven by keys.
#
#   source "$SNAPQUIL_SOURCE_DIR/tests/x11/tray_lib.sh"
#   TRAY_STATE=$ctl/state TRAY_PID=$pid TRAY_SCRATCH=$work   # the program's state file, PID, a folder
#   wait_row 51 1 "Sound"; choose_tag 51; icon_matches status_not_connected_my1 status_not_connected_msk_my1
#
# The display is DISPLAY's (set it per call, e.g. DISPLAY=:5 choose_tag 9999). The caller defines
# fail MESSAGE. Pictures come from TRAY_RES (the built Resources folder unless set).

TRAY_RES=${TRAY_RES:-${SNAPQUIL_BINARY_DIR:?}/Resources}
TRAY_STATE=${TRAY_STATE:-}
TRAY_PID=${TRAY_PID:-}
TRAY_SCRATCH=${TRAY_SCRATCH:-}

for _tool in xdotool import convert compare /usr/bin/python3; do
  command -v "$_tool" >/dev/null || { echo "FAIL: $_tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
unset _tool

hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }

# "x y w h" of the docked icon, on the root window.
tray() { sed -n 's/^tray 1 //p' "$TRAY_STATE"; }

# wait_docked SECS: until the icon sits in the tray.
wait_docked() {
  local _i
  for _i in $(seq $(($1 * 10))); do
    grep -q '^tray 1 ' "$TRAY_STATE" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# row TAG: "check caption-in-hex" of the attached menu's row with that tag.
row() { awk -v t="$1" '$1 == "menu" && $3 == t { print $4, $5 }' "$TRAY_STATE"; }

wait_row() {  # wait_row TAG CHECK CAPTION
  local want
  want="$2 $(hex "$3")"
  for _ in $(seq 100); do [ "$(row "$1")" = "$want" ] && return 0; sleep 0.1; done
  fail "row $1 is '$(row "$1")', not '$want' ($3)"
}

# How many windows of the program show (the menu is one of them while it is open).
shown() { xdotool search --onlyvisible --pid "$TRAY_PID" 2>/dev/null | wc -l; }

# open_menu COUNT: clicks the icon until a window more than COUNT shows (a click that came while
# the tray was still settling the icon in is tried again).
open_menu() {
  local attempt x y w h
  read -r x y w h <<<"$(tray)"
  for attempt in 1 2 3; do
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    for _ in $(seq 50); do [ "$(shown)" -gt "$1" ] && return 0; sleep 0.1; done
  done
  fail "a click on the icon opened no menu"
}

# menu_keys KEY...: opens the menu, moves the pointer away from it (so no row is under the
# pointer: the keys alone pick the row), presses the keys and waits until the menu has gone.
menu_keys() {
  local before k
  before=$(shown)
  open_menu "$before"
  xdotool mousemove 5 2000
  sleep 0.3
  for k in "$@"; do xdotool key "$k"; sleep 0.05; done
  for _ in $(seq 100); do [ "$(shown)" -le "$before" ] && break; sleep 0.1; done
}

# choose N: picks the menu's N-th row (separators are skipped).
choose() {
  local keys=() i
  for i in $(seq "$1"); do keys+=(Down); done
  menu_keys "${keys[@]}" Return
}

# The keys that reach the row with TAG from a freshly opened menu: Down to its row (or to its
# submenu's row, then Right and Down inside the submenu), as the state's rows list them.
tag_keys() {
  awk -v t="$1" '
    $1 != "menu" { next }
    $2 == 0 { if ($5 != "-") top++; sub_n = 0; parent = top }
    $2 == 1 && $5 != "-" { sub_n++ }
    $3 == t {
      for (i = 0; i < ($2 == 0 ? top : parent); i++) printf "Down "
      if ($2 == 1) { printf "Right "; for (i = 1; i < sub_n; i++) printf "Down " }
      found = 1; exit
    }
    END { if (!found) exit 1 }' "$TRAY_STATE"
}

choose_tag() {  # choose_tag TAG: the row with that tag, by keys
  local keys
  keys=$(tag_keys "$1") || fail "the menu has no row $1"
  # shellcheck disable=SC2086
  menu_keys $keys Return
}

# icon_matches PICTURE MASK: the docked icon equals the picture through its mask (alpha 255 - mask),
# scaled to the icon, over the tray's own colour (RMSE within 2 %).
icon_matches() {
  local metric="" x y w h bg bare
  # Wherever the mask shows the picture, the picture is drawn: a pixel of it that is clear there
  # shows black (the mask's opacity less the picture's own, by ImageMagick).
  bare=$(convert \( "$TRAY_RES/$2.png" -alpha off -colorspace gray -negate \) \( "$TRAY_RES/$1.png" -alpha extract \) \
    -compose minus_src -composite -format '%[fx:maxima]' info:)
  /usr/bin/python3 -c "import sys; sys.exit(0 if float('$bare') <= 0.1 else 1)" ||
    fail "$2 shows clear pixels of $1 (as much as $bare)"
  read -r x y w h <<<"$(tray)"
  for _ in $(seq 30); do
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$TRAY_SCRATCH/icon.png"
    # The tray's own colour, where the icon is clear (its corner).
    bg=$(convert "$TRAY_SCRATCH/icon.png" -crop 1x1+0+0 -format '#%[hex:p{0,0}]' info:)
    convert "$TRAY_RES/$1.png" \( "$TRAY_RES/$2.png" -negate \) -alpha off -compose CopyOpacity -composite \
      -compose over -background none -gravity center -resize "${w}x${h}" -extent "${w}x${h}" \
      \( -size "${w}x${h}" "xc:$bg" \) +swap -compose over -composite "$TRAY_SCRATCH/want.png"
    metric=$( (compare -metric RMSE "$TRAY_SCRATCH/icon.png" "$TRAY_SCRATCH/want.png" null: 2>&1 || true) |
      sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    /usr/bin/python3 -c "import sys; sys.exit(0 if float('$metric') <= 0.02 else 1)" && return 0
    sleep 0.2
  done
  fail "the icon is not $1 through $2 (RMSE $metric)"
}

# How many main windows show.
windows() { xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null | wc -l; }

# files_in_order FIRST SECOND: FIRST was last written no later than SECOND (mtimes in ns).
files_in_order() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys
sys.exit(0 if os.stat(sys.argv[1]).st_mtime_ns <= os.stat(sys.argv[2]).st_mtime_ns else 1)
PY
}
