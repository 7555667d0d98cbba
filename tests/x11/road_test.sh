#!/usr/bin/env bash
# The program end to end on the test display: the first-use question, clipboard texts and a
# picture set by xclip taken into the history without duplicates, everything saved on SIGTERM.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (DISPLAY is not set)"; exit 1; }
for t in xclip xdotool convert /usr/bin/python3; do
  command -v $t >/dev/null || { echo "FAIL: $t is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
# The program runs on the test display whatever the caller's platform setting, and reaches no
# system bus (so no DNS-SD daemon of the machine).
export QT_QPA_PLATFORM=xcb DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/cfg" "$work/rt"
data="$work/cfg/Ravelo Utilities/Snapquil"

XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" "$bin" >"$work/log" 2>&1 &
app=$!
pids+=("$app")

# The question comes up; "Later" (the cancel button, Escape) leaves the program running.
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no question shown"; cat "$work/log"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$win"
xdotool mousemove --window "$win" 20 20
xdotool key Escape
sleep 1
kill -0 "$app" || { echo "program ended after Later"; exit 1; }
[ -f "$data/ClipdataFileInfo.txt" ] && [ -f "$data/clipdata001" ] || { echo "data folder not written"; exit 1; }

copy() {  # serves the clipboard from a file until the next copy replaces it
  xclip -selection clipboard -i "$@" </dev/null >/dev/null 2>&1 &
  pids+=("$!")
  sleep 1.5
}
printf 'hello road' >"$work/t1"
printf 'last text' >"$work/t2"
copy "$work/t1"
copy "$work/t1"
convert -size 9x7 xc:'#1e64c8' "$work/blue.png"
copy -t image/png "$work/blue.png"
copy "$work/t2"

kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "program ended with status $status"; cat "$work/log"; exit 1; }

PYTHONPATH="$SNAPQUIL_SOURCE_DIR/tests/support" /usr/bin/python3 - "$data/clipdata001" <<'PY'
import clip_file, sys
_, read = clip_file.read(sys.argv[1])
clips = [(c["code"], c["text"] if c["text"] is not None else "picture") for c in read]
print(clips[:4])
assert clips[0] == ('TEXT', 'last text'), clips[0]
assert clips[1][0] == 'PNGf', clips[1]
assert clips[2] == ('TEXT', 'hello road'), clips[2]
assert [c for c in clips if c == ('TEXT', 'hello road')] == [clips[2]], 'duplicate kept'
assert len(clips) == 6 + 3, len(clips)  # the welcome clips and ours
PY
[ -f "$data/info.txt" ] || { echo "info.txt not written on SIGTERM"; exit 1; }
echo ok
