#!/usr/bin/env bash
# Grey and quarter turns of a 4000 x 3000 JPEG clip the way a user meets them: the whole program on
# a private display with a window manager and a tray host, its window opened from the tray menu,
# the clip read from its clip file at the start; the list's menu opened on the clip's row and the
# command chosen with the keys. A round counts the program's CPU time (all threads, the workers
# that paint the thumbnail included) from the Return that picks the command until it is quiet: the
# clip file written again and no CPU used for half a second. The anchor is jpegtran doing the same
# to the same file in the same round (its user and system time). Each case starts the program
# afresh per round; prints the medians and their ratio. Target: at most 1.3x jpegtran.
# Usage: bench/transform_commands_whole.sh [build folder] [rounds] [cases: a word of their names]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
only=${3:-}
bin="$build/bin/SnapquilVaxil"
probe="$build/bench/window_probe"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
[ -x "$probe" ] || { echo "no window probe at $probe"; exit 1; }
for tool in jpegtran cjpeg xdotool trayer openbox Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
source "$top/scripts/env/display.sh"
work=$(mktemp -d)
tray=""
cleanup() {
  if [ -n "$tray" ]; then kill "$tray" 2>/dev/null || true; wait "$tray" 2>/dev/null || true; fi
  display_stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
display_start_wm >/dev/null
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
  </dev/null >/dev/null 2>&1 &
tray=$!
/usr/bin/python3 - "$bin" "$probe" "$work" "$rounds" "$only" <<'PY'
import os, struct, subprocess, sys, time

bin_, probe, work, rounds, only = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
W, H = 4000, 3000
tick = os.sysconf("SC_CLK_TCK")

# A picture about as busy as a photograph: gradients, a checker of edges and grain in every
# channel (a JPEG of a few MB at quality 90).
def photo():
    import random
    random.seed(12345)
    grain = bytes(random.randrange(0, 25) for _ in range(1 << 16))
    rows = []
    for y in range(H):
        r = bytearray(W * 3)
        for x in range(W):
            g = grain[(x * 7 + y * 13) & 0xFFFF] - 12
            base = ((x * 255) // W, 200 if (x // 40 + y // 40) % 2 else 60, (y * 255) // H)
            for c in range(3):
                r[x * 3 + c] = min(255, max(0, base[c] + g))
        rows.append(bytes(r))
    return b"P6\n%d %d\n255\n" % (W, H) + b"".join(rows)

ppm = os.path.join(work, "photo.ppm")
with open(ppm, "wb") as f:
    f.write(photo())
files = {}
for name, sample in (("420", "2x2"), ("444", "1x1")):
    files[name] = os.path.join(work, "p%s.jpg" % name)
    with open(files[name], "wb") as out:
        subprocess.run(["cjpeg", "-quality", "90", "-sample", sample, ppm], stdout=out, check=True)

def counted(b):
    return struct.pack(">I", len(b)) + b

def cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def xdo(*args):
    subprocess.run(["xdotool"] + list(args), check=True)

def ours(jpeg, keys):
    home = os.path.join(work, "run")
    subprocess.run(["rm", "-rf", home])
    data = os.path.join(home, "cfg", "Ravelo Utilities", "Snapquil")
    os.makedirs(data, mode=0o700)
    for d in ("home", "rt"):
        os.makedirs(os.path.join(home, d), mode=0o700)
    clipfile = os.path.join(data, "clipdata001")
    with open(clipfile, "wb") as f:
        f.write(struct.pack(">ii", 1, 1) + struct.pack(">i", 1) + counted(b"JPEG") + counted(b"") * 3 +
                counted(open(jpeg, "rb").read()))
    env = dict(os.environ, HOME=home + "/home", XDG_CONFIG_HOME=home + "/cfg", XDG_RUNTIME_DIR=home + "/rt",
               QT_QPA_PLATFORM="xcb", SNAPQUIL_DIALOG_ANSWER="cancel",
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=%s/no-bus" % home,
               DBUS_SESSION_BUS_ADDRESS="unix:path=%s/no-bus" % home)
    env.pop("SNAPQUIL_TEST_CONTROL", None)
    p = subprocess.Popen([bin_], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        time.sleep(4)
        subprocess.run([probe, "open", "snapquilvaxil", "Snapquil Vaxil", "menu"], check=True,
                       stdout=subprocess.DEVNULL)
        win = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Snapquil Vaxil$"],
                             capture_output=True, text=True, check=True).stdout.split()[0]
        time.sleep(1.5)  # the thumbnail is made and painted
        xdo("mousemove", "--window", win, "100", "60", "click", "3")
        time.sleep(0.5)
        for k in keys:
            xdo("key", k)
            time.sleep(0.15)
        time.sleep(0.5)
        before = os.stat(clipfile).st_mtime_ns
        c0 = cpu(p.pid)
        xdo("key", "Return")
        deadline = time.monotonic() + 60
        while os.stat(clipfile).st_mtime_ns == before:
            if time.monotonic() > deadline:
                raise SystemExit("the clip file was not written")
            time.sleep(0.005)
        # Quiet: no CPU for half a second.
        last, still = cpu(p.pid), time.monotonic()
        while time.monotonic() - still < 0.5:
            time.sleep(0.02)
            now = cpu(p.pid)
            if now != last:
                last, still = now, time.monotonic()
        return last - c0
    finally:
        p.terminate()
        p.wait()

def anchor(args, jpeg):
    out = os.path.join(work, "anchor.jpg")
    pid = os.spawnvp(os.P_NOWAIT, args[0], args + ["-outfile", out, jpeg])
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        raise SystemExit("the anchor failed: %s" % args)
    return usage.ru_utime + usage.ru_stime

down6 = ["Down"] * 6
cases = [
    ("Grayscale 4:2:0", "420", down6 + ["Right", "Down", "Right"], ["jpegtran", "-grayscale"]),
    ("Grayscale 4:4:4", "444", down6 + ["Right", "Down", "Right"], ["jpegtran", "-grayscale"]),
    ("Rotate 90 4:2:0", "420", down6 + ["Right", "Right", "Down"], ["jpegtran", "-rotate", "90"]),
    ("Rotate 90 4:4:4", "444", down6 + ["Right", "Right", "Down"], ["jpegtran", "-rotate", "90"]),
]
for name, f, keys, args in cases:
    if only not in name:
        continue
    o, a = [], []
    for _ in range(rounds):
        o.append(ours(files[f], keys))
        a.append(anchor(args, files[f]))
    o.sort(); a.sort()
    mo, ma = o[len(o) // 2], a[len(a) // 2]
    print("%-16s ours %6.0f ms CPU, jpegtran %6.0f ms: %.2fx (target at most 1.3x)" % (name, mo * 1000, ma * 1000, mo / ma),
          flush=True)
PY
