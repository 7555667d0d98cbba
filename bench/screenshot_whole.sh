#!/usr/bin/env bash
# A full screen shot the way a user takes it: the whole program on a private display with a window
# manager and a tray host (the screen of SNAPQUIL_XVFB_SCREEN, 1280x800 unless set), "ScreenShot >
# Full" chosen in the tray menu with the keys, the countdown run out, the result window shown; a
# round counts the program's CPU time (all threads) from the Return that picks the entry until
# it is quiet again (the result window up and no CPU used for a second), then closes the result
# window. The anchor is ImageMagick's "import -window root rgb:/dev/null" of the same screen in
# the same round (its user and system time). The program's time is read in clock ticks, so the
# means over the rounds are compared; prints both and their ratio. Target: at most 2x the import.
# Usage: bench/screenshot_whole.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-10}
bin="$build/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
for tool in import xdotool trayer openbox Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
source "$top/scripts/env/display.sh"
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  display_stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
display_start_wm >/dev/null
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
  </dev/null >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -m 700 "$work/home" "$work/cfg" "$work/rt"
env -u SNAPQUIL_TEST_CONTROL HOME="$work/home" XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
  SNAPQUIL_DIALOG_ANSWER=cancel \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$bin" </dev/null >"$work/log" 2>&1 &
app=$!
pids+=("$app")
sleep 5
kill -0 "$app" || { echo "the program ended:"; cat "$work/log"; exit 1; }
/usr/bin/python3 - "$app" "$rounds" <<'PY'
import os, subprocess, sys, time

app, rounds = int(sys.argv[1]), int(sys.argv[2])
tick = os.sysconf("SC_CLK_TCK")

def cpu():
    with open("/proc/%d/stat" % app) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def xdo(*args, check=True):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, check=check).stdout

def result_windows():
    return xdo("search", "--onlyvisible", "--name", "^FullScreen$", check=False).split()

def quiet(seconds):
    last, still = cpu(), time.monotonic()
    while time.monotonic() - still < seconds:
        time.sleep(0.02)
        now = cpu()
        if now != last:
            last, still = now, time.monotonic()
    return last

width = int(xdo("getdisplaygeometry").split()[0])
ours, imports = [], []
for _ in range(rounds):
    quiet(1.0)
    xdo("mousemove", str(width - 12), "12", "click", "1")  # the tray icon: its menu opens
    time.sleep(0.8)
    xdo("mousemove", "5", "2000")
    time.sleep(0.3)
    for k in ["Down"] * 4 + ["Right"]:  # "ScreenShot", then its first entry, "Full"
        xdo("key", k)
        time.sleep(0.1)
    time.sleep(0.3)
    c0 = cpu()
    xdo("key", "Return")
    deadline = time.monotonic() + 30
    while not result_windows():
        if time.monotonic() > deadline:
            raise SystemExit("no result window")
        time.sleep(0.05)
    ours.append(quiet(1.0) - c0)
    pid = os.spawnvp(os.P_NOWAIT, "import", ["import", "-window", "root", "rgb:/dev/null"])
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        raise SystemExit("import failed")
    imports.append(usage.ru_utime + usage.ru_stime)
    for w in result_windows():
        xdo("windowactivate", "--sync", w, "key", "--clearmodifiers", "alt+F4", check=False)
    deadline = time.monotonic() + 10
    while result_windows() and time.monotonic() < deadline:
        time.sleep(0.05)
o, a = sum(ours) / len(ours), sum(imports) / len(imports)
print("full screen shot (mean of %d): ours %.0f ms CPU, import %.0f ms: %.2fx (target at most 2x)" %
      (rounds, o * 1000, a * 1000, o / a))
PY
