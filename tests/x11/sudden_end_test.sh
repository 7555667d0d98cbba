#!/usr/bin/env bash
# The history outlives sudden ends of the program, on a display of the test's own: a kill -9 three
# seconds after a copy keeps the clip; the temporary files of writes cut short are removed at the
# next start (only ours); a display server that goes away under the running program leaves the
# history saved, the newest clip included. Clip files are read back by tests/support/clip_file.py.
set -euo pipefail
for t in Xvfb trayer xclip /usr/bin/python3; do command -v $t >/dev/null || { echo "missing $t"; exit 1; }; done
src="${SNAPQUIL_SOURCE_DIR:?}"
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
work=$(mktemp -d)
pids=()
source "$src/scripts/env/display.sh"
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  display_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
display_start 300
mkdir -m 700 "$work/cfg" "$work/rt" "$work/ctl"
data="$work/cfg/Ravelo Utilities/Snapquil"

start() {
  rm -f "$work/ctl/state"
  XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
  app=$!
  pids+=("$app")
}
# Waits until the program's state (written by its test control) holds the line.
wait_state() {
  for _ in $(seq 200); do
    grep -qxF "$1" "$work/ctl/state" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the program never reported: $1"
  cat "$work/ctl/state" "$work/log" 2>/dev/null || true
  exit 1
}
copy() {  # serves the clipboard until the display goes; waits until the history has the text
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1 &
  pids+=("$!")
  wait_state "clip 0 1 $(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"
}
clips() {  # the clip file's values, newest first, one a line: texts as Python's repr, or "picture"
  PYTHONPATH="$src/tests/support" /usr/bin/python3 - "$data/clipdata001" <<'PY'
import clip_file, sys
for c in clip_file.read(sys.argv[1])[1]:
    print(repr(c["text"]) if c["text"] is not None else "picture")
PY
}

# 1. kill -9 three seconds after the program took a copy: the clip is on disk.
start
wait_state "history 6"
copy "kept after kill -9"
sleep 3
kill -9 "$app"
wait "$app" 2>/dev/null || true
clips >"$work/clips"
[ "$(head -1 "$work/clips")" = "'kept after kill -9'" ] || { echo "clip lost on kill -9:"; cat "$work/clips"; exit 1; }
[ "$(wc -l <"$work/clips")" -eq 7 ] || { echo "expected the welcome clips and ours:"; cat "$work/clips"; exit 1; }

# 2. Temporary files of cut writes go at the next start: our names, regular files of this user.
printf 'half a clip file' >"$data/.clipdata001.Ab3xYz"
printf 'half a settings file' >"$data/.info.txt.QQ00qq"
printf 'keep' >"$work/target"
ln -s "$work/target" "$data/.Clipdata002.LnkLnk"
kept=(".notours.ABCDEF" ".clipdata001.short" ".Clipdata002.LnkLnk" "clipdata001.Ab3xYz")
printf 'x' >"$data/.notours.ABCDEF"
printf 'x' >"$data/.clipdata001.short"
printf 'x' >"$data/clipdata001.Ab3xYz"
if [ "$(id -u)" -eq 0 ]; then  # a file of another user stays
  printf 'x' >"$data/.ClipdataFileInfo.txt.Nobody"
  chown 65534 "$data/.ClipdataFileInfo.txt.Nobody"
  kept+=(".ClipdataFileInfo.txt.Nobody")
fi
start
wait_state "history 7"
for f in .clipdata001.Ab3xYz .info.txt.QQ00qq; do
  [ ! -e "$data/$f" ] || { echo "stale $f not removed"; exit 1; }
done
for f in "${kept[@]}"; do
  [ -e "$data/$f" ] || [ -L "$data/$f" ] || { echo "$f removed"; exit 1; }
done
[ "$(cat "$work/target")" = keep ] || { echo "link target touched"; exit 1; }
grep -q "2 unfinished writes removed" "$work/log" || { echo "removal not logged"; cat "$work/log"; exit 1; }

# 3. The display server goes away under the program right after a copy: the program saves on its
# way out, before the write that the change arms.
copy "saved when the display went"
kill -9 "$SNAPQUIL_XVFB_PID"
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$app" 2>/dev/null || { echo "the program outlived its display"; cat "$work/log"; exit 1; }
status=0
wait "$app" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "the program ended with status $status, not 1"; cat "$work/log"; exit 1; }
grep -q "Close: the display connection broke" "$work/log" || { echo "no save on the way out:"; cat "$work/log"; exit 1; }
clips >"$work/clips"
[ "$(head -1 "$work/clips")" = "'saved when the display went'" ] || { echo "clip lost with the display:"; cat "$work/clips"; exit 1; }
[ "$(sed -n 2p "$work/clips")" = "'kept after kill -9'" ] || { echo "older clip lost:"; cat "$work/clips"; exit 1; }
[ -f "$data/info.txt" ] || { echo "info.txt not written"; exit 1; }
echo ok
