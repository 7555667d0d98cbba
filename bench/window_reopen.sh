#!/usr/bin/env bash
# The main window opened again, beside CopyQ's in the same run: each program runs on a private
# display of its own with a window manager and a tray host, a scratch HOME and 1,000 texts in its
# history. A round closes the window as its close button does, then clicks what a user clicks to
# have it back: CopyQ's tray icon; our tray icon's menu, then its first row (our window is built
# anew each time). bench/support/window_probe.cpp times each from the click to the window's first
# drawing on the X server. The two programs take turns; prints the medians and their ratio.
# Target: ours at most 1.5x CopyQ's.
# Usage: bench/window_reopen.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-15}
bin="$build/bin/SnapquilVaxil"
probe="$build/bench/window_probe"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
[ -x "$probe" ] || { echo "no window probe at $probe"; exit 1; }
for tool in copyq trayer openbox Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
source "$top/scripts/env/display.sh"
work=$(mktemp -d)

# Our history: 1,000 text records of the current layout (version 1) without messages of their own.
ours_history() {
  mkdir -p "$1/Ravelo Utilities/Snapquil"
  /usr/bin/python3 - "$1/Ravelo Utilities/Snapquil/clipdata001" <<'PY'
import struct, sys
def counted(b):
    return struct.pack(">I", len(b)) + b
out = [struct.pack(">ii", 1, 1000)]
for i in range(1000):
    out.append(struct.pack(">i", 0) + counted(b"TEXT") + counted(b"") + counted(b"") + counted(b"") +
               counted(("clip number %d with a second line\nof text" % i).encode()))
open(sys.argv[1], "wb").write(b"".join(out))
PY
}

# start NAME COMMAND...: a fresh display with a window manager and a tray host, and the program on
# it with a scratch HOME; sets NAME_DISPLAY and remembers what to stop.
pids=()
displays=()
start() {
  local name=$1 d=$work/$1
  shift
  display_start_wm >/dev/null
  displays+=("$SNAPQUIL_XVFB_PID $SNAPQUIL_OPENBOX_PID $SNAPQUIL_OPENBOX_DIR $SNAPQUIL_XVFB_LOG")
  printf -v "${name}_display" '%s' "$DISPLAY"
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
    </dev/null >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  mkdir -p -m 700 "$d/home" "$d/cfg" "$d/rt"
  [ "$name" = ours ] && ours_history "$d/cfg"
  env HOME="$d/home" XDG_CONFIG_HOME="$d/cfg" XDG_RUNTIME_DIR="$d/rt" SNAPQUIL_DIALOG_ANSWER=cancel \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$d/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$d/no-bus" "$@" \
    >"$d/log" 2>&1 &
  pids+=($!)
  sleep 5
  kill -0 "${pids[-1]}" || { echo "$name ended:"; cat "$d/log"; exit 1; }
  if [ "$name" = copyq ]; then
    HOME="$d/home" XDG_CONFIG_HOME="$d/cfg" XDG_RUNTIME_DIR="$d/rt" copyq eval \
      'for (var i = 999; i >= 0; --i) add("clip number " + i + " with a second line" + String.fromCharCode(10) + "of text")' \
      >/dev/null
  fi
}

stop_all() {
  local p entry
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
  for entry in "${displays[@]}"; do
    read -r SNAPQUIL_XVFB_PID SNAPQUIL_OPENBOX_PID SNAPQUIL_OPENBOX_DIR SNAPQUIL_XVFB_LOG <<<"$entry"
    SNAPQUIL_TRAYER_PID=""
    display_stop
  done
  displays=()
}

# round NAME ICON TITLE [menu]: closes the window, then times its opening again.
round() {
  local name=$1 icon=$2 title=$3 menu=${4:-} display
  display=${name}_display
  DISPLAY=${!display} "$probe" close "$title"
  sleep 0.5
  DISPLAY=${!display} "$probe" open "$icon" "$title" $menu
}

trap 'stop_all; rm -rf "$work"' EXIT
start copyq copyq
start ours "$bin"
# The first openings build what later ones may keep: they are not counted. Then the rounds take
# turns, so a load that comes and goes on the machine falls on both alike.
round copyq copyq CopyQ >/dev/null
round ours snapquilvaxil "Snapquil Vaxil" menu >/dev/null
out=$work/out
for _ in $(seq "$rounds"); do
  echo "copyq $(round copyq copyq CopyQ)"
  echo "ours $(round ours snapquilvaxil "Snapquil Vaxil" menu)"
done >"$out"
awk '
  { t[$1, ++n[$1]] = $2 }
  function median(p,   m, i, j, v, k) {
    m = n[p]
    for (i = 1; i <= m; ++i) v[i] = t[p, i]
    for (i = 2; i <= m; ++i) { k = v[i]; for (j = i - 1; j >= 1 && v[j] > k; --j) v[j + 1] = v[j]; v[j + 1] = k }
    return (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  END {
    c = median("copyq"); o = median("ours")
    printf "window opened again (median of %d): ours %.2f ms, CopyQ %.2f ms: %.2fx (target at most 1.5x)\n", n["ours"], o, c, o / c
  }' "$out"
