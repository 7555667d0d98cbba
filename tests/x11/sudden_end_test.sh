#!/usr/bin/env bash
# The history outlives sudden ends of the program, on a display of the test's own: a kill -9 three
# seconds after a copy keeps the clip; the temporary files of writes cut short are removed at the
# next start (only ours); a display server that goes away under the running program leaves the
# history saved, the newest clip included. Clip files are read back by tests/support/clip_file.py.
set -euo pipefail
src="${SNAPQUIL_SOURCE_DIR:?}"
# shellcheck source=/dev/null
source "$src/tests/support/program.sh"
program_init --tray Xvfb trayer xclip /usr/bin/python3
data=$PROGRAM_DATA

copy() {  # serves the clipboard until the display goes; waits until the history has the text
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1 &
  program_track "$!"
  program_wait_state "^clip 0 1 $(program_hex "$1")\$" 20
}
clips() {  # the clip file's values, newest first, one a line: texts as Python's repr, or "picture"
  PYTHONPATH="$src/tests/support" /usr/bin/python3 - "$data/clipdata001" <<'PY'
import clip_file, sys
for c in clip_file.read(sys.argv[1])[1]:
    print(repr(c["text"]) if c["text"] is not None else "picture")
PY
}

work=$PROGRAM_WORK

# 1. kill -9 three seconds after the program took a copy: the clip is on disk.
program_start
program_wait_state '^history 6$' 20
copy "kept after kill -9"
sleep 3
program_kill
clips >"$work/clips"
[ "$(head -1 "$work/clips")" = "'kept after kill -9'" ] || fail "clip lost on kill -9: $(cat "$work/clips")"
[ "$(wc -l <"$work/clips")" -eq 7 ] || fail "expected the welcome clips and ours: $(cat "$work/clips")"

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
program_start
program_wait_state '^history 7$' 20
for f in .clipdata001.Ab3xYz .info.txt.QQ00qq; do
  [ ! -e "$data/$f" ] || fail "stale $f not removed"
done
for f in "${kept[@]}"; do
  [ -e "$data/$f" ] || [ -L "$data/$f" ] || fail "$f removed"
done
[ "$(cat "$work/target")" = keep ] || fail "link target touched"
grep -q "2 unfinished writes removed" "$PROGRAM_LOG" || fail "removal not logged"

# 3. The display server goes away under the program right after a copy: the program saves on its
# way out, before the write that the change arms.
copy "saved when the display went"
kill -9 "$SNAPQUIL_XVFB_PID"
program_wait_end 1 20
grep -q "Close: the display connection broke" "$PROGRAM_LOG" || fail "no save on the way out"
clips >"$work/clips"
[ "$(head -1 "$work/clips")" = "'saved when the display went'" ] || fail "clip lost with the display: $(cat "$work/clips")"
[ "$(sed -n 2p "$work/clips")" = "'kept after kill -9'" ] || fail "older clip lost: $(cat "$work/clips")"
[ -f "$data/info.txt" ] || fail "info.txt not written"
echo ok
