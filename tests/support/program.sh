# shellcheck shell=bash disable=SC2034,SC2016  # the variables are for the sourcing test
# Sourced by the shell tests that drive the whole program: one copy of it over a scratch folder of
# its own (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and the test control folder, link/test_control.h),
# started, waited for through its state lines, stopped, and cleaned up on exit.
#
#   source "$SNAPQUIL_SOURCE_DIR/tests/support/program.sh"
#   program_init --wm xdotool /usr/bin/python3   # display, tools, scratch folder, EXIT trap
#   mkdir -p -m 700 "$PROGRAM_DATA"              # (to write a clip file before the first start)
#   program_start SNAPQUIL_DIALOG_ANSWER=action  # defaults below, overridden or -u unset
#   program_wait_state '^history 3$'
#   program_order window; program_main_window    # PROGRAM_WINDOW holds its id
#   program_stop                                 # TERM, then wants status 0
#
# Variables: PROGRAM_BIN, PROGRAM_WORK (the scratch folder), PROGRAM_HOME, PROGRAM_CFG, PROGRAM_RT,
# PROGRAM_CTL, PROGRAM_DATA (the program's data folder in PROGRAM_CFG), PROGRAM_LOG (this start's
# output; earlier starts' is in PROGRAM_LOG.old), PROGRAM_PID (empty while none runs),
# PROGRAM_STATUS (how the last one ended). A test may set PROGRAM_FAIL_STATE, an extended regular
# expression: fail then also prints the state lines that match it.
#
# Every failure goes through fail (FAIL, the message, those state lines, the log's tail, exit 1);
# its report goes to stderr, so a failure inside $(...) is seen as well.

PROGRAM_BIN="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
PROGRAM_WORK=""
PROGRAM_PID=""
PROGRAM_STATUS=""
PROGRAM_WINDOW=""
PROGRAM_FAIL_STATE="${PROGRAM_FAIL_STATE:-}"
_PROGRAM_DISPLAY=""
_PROGRAM_TRACKED=()

program_fail() {
  {
    echo "FAIL: $*"
    if [ -n "$PROGRAM_FAIL_STATE" ] && [ -f "${PROGRAM_CTL:-}/state" ]; then
      grep -E "$PROGRAM_FAIL_STATE" "$PROGRAM_CTL/state" | head -40 || true
    fi
    if [ -n "$PROGRAM_WORK" ] && [ -f "${PROGRAM_LOG:-}" ]; then
      echo "--- the program's log (last lines):"
      tail -20 "$PROGRAM_LOG"
    fi
  } >&2
  exit 1
}
fail() { program_fail "$@"; }

# program_track PID: a helper process of the test (a tray, a clipboard owner...) ended on exit.
program_track() { _PROGRAM_TRACKED+=("$1"); }

_program_cleanup() {
  local p
  if [ -n "$PROGRAM_PID" ]; then
    kill -TERM "$PROGRAM_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=""
  fi
  for p in "${_PROGRAM_TRACKED[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${_PROGRAM_TRACKED[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$_PROGRAM_DISPLAY" ]; then display_stop; fi
  if [ -n "$PROGRAM_WORK" ]; then rm -rf "$PROGRAM_WORK"; fi
  return 0
}

# program_init [--wm | --tray | --shared] [TOOL...]: the display (--wm: one of the test's own with a
# window manager; --tray: one of its own with a tray host; --shared: the one the caller's DISPLAY
# names, which must be set), the program and the tools checked (a path in the build tree is "not
# built", any other missing tool fails as not installed: tests never skip), the scratch folder and
# the EXIT trap.
program_init() {
  local display="" tool
  case "${1:-}" in
    --wm | --tray | --shared) display=$1; shift ;;
  esac
  [ -x "$PROGRAM_BIN" ] || fail "$PROGRAM_BIN is not built"
  for tool in "$@"; do
    if [[ "$tool" == "$SNAPQUIL_BINARY_DIR"/* ]]; then
      [ -x "$tool" ] || fail "$tool is not built"
    else
      command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
    fi
  done
  trap _program_cleanup EXIT
  PROGRAM_WORK=$(mktemp -d)
  chmod 700 "$PROGRAM_WORK"
  PROGRAM_HOME="$PROGRAM_WORK/home"
  PROGRAM_CFG="$PROGRAM_WORK/cfg"
  PROGRAM_RT="$PROGRAM_WORK/rt"
  PROGRAM_CTL="$PROGRAM_WORK/ctl"
  PROGRAM_DATA="$PROGRAM_CFG/Ravelo Utilities/Snapquil"
  PROGRAM_LOG="$PROGRAM_WORK/log"
  program_fresh
  case "$display" in
    --wm | --tray)
      # shellcheck source=/dev/null
      source "${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}/scripts/env/display.sh"
      _PROGRAM_DISPLAY=1
      if [ "$display" = --wm ]; then
        display_start_wm || fail "no display with a window manager"
      else
        display_start 300 || fail "no display with a tray host"
      fi
      ;;
    --shared)
      [ -n "${DISPLAY:-}" ] || fail "no display (the test script starts one with its tray)"
      ;;
  esac
  return 0
}

# program_fresh: empty HOME, settings and runtime folders, as at a first start on the machine.
program_fresh() {
  rm -rf "$PROGRAM_HOME" "$PROGRAM_CFG" "$PROGRAM_RT"
  mkdir -m 700 "$PROGRAM_HOME" "$PROGRAM_CFG" "$PROGRAM_RT"
}

# program_start [-u NAME | NAME=VALUE]...: starts the program in the background with a fresh test
# control folder and waits until its test channel writes the first state. It runs on the X display
# whatever the caller's platform setting, reaches no system bus (so no DNS-SD daemon of the
# machine) and answers every message dialog "cancel"; the arguments unset or override any of that
# (unsetting SNAPQUIL_TEST_CONTROL starts it without the channel, and then nothing is waited for).
program_start() {
  local -a unset=() set=()
  local -A gone=()
  local a control=1
  while [ $# -gt 0 ]; do
    case "$1" in
      -u) unset+=(-u "$2"); gone[$2]=1; shift 2 ;;
      *=*) set+=("$1"); shift ;;
      *) fail "program_start: '$1' is neither -u NAME nor NAME=VALUE" ;;
    esac
  done
  [ -z "$PROGRAM_PID" ] || fail "program_start: the program is still running"
  local -a defaults=(HOME="$PROGRAM_HOME" XDG_CONFIG_HOME="$PROGRAM_CFG" XDG_RUNTIME_DIR="$PROGRAM_RT"
    QT_QPA_PLATFORM=xcb DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus
    SNAPQUIL_DIALOG_ANSWER=cancel SNAPQUIL_TEST_CONTROL="$PROGRAM_CTL")
  local -a env_args=("${unset[@]}")
  for a in "${defaults[@]}"; do
    [ -n "${gone[${a%%=*}]:-}" ] || env_args+=("$a")
  done
  [ -n "${gone[SNAPQUIL_TEST_CONTROL]:-}" ] && control=""
  rm -rf "$PROGRAM_CTL"
  mkdir -m 700 "$PROGRAM_CTL"
  if [ -f "$PROGRAM_LOG" ]; then cat "$PROGRAM_LOG" >>"$PROGRAM_LOG.old"; fi
  env "${env_args[@]}" "${set[@]}" "$PROGRAM_BIN" </dev/null >"$PROGRAM_LOG" 2>&1 &
  PROGRAM_PID=$!
  PROGRAM_STATUS=""
  PROGRAM_WINDOW=""
  if [ -n "$control" ]; then
    for _ in $(seq 150); do
      [ -f "$PROGRAM_CTL/state" ] && return 0
      kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended at its start"
      sleep 0.1
    done
    fail "the test channel did not start"
  fi
  return 0
}

# program_state KEY: the value of the first state line with that key (empty when there is none).
program_state() {
  awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$PROGRAM_CTL/state" 2>/dev/null || true
}

# program_wait_state PATTERN [SECS [MESSAGE]]: waits (10 s unless told) until a state line matches
# the extended regular expression; fails with MESSAGE (or one naming the pattern) when the time is
# up, and at once when the program ends meanwhile.
program_wait_state() {
  for _ in $(seq $((${2:-10} * 10))); do
    grep -qE -- "$1" "$PROGRAM_CTL/state" 2>/dev/null && return 0
    [ -n "$PROGRAM_PID" ] && ! kill -0 "$PROGRAM_PID" 2>/dev/null &&
      fail "the program ended while waiting for a state line '$1'"
    sleep 0.1
  done
  fail "${3:-the program never reported a state line '$1'}"
}

# program_order LINE: one command for the test channel, handed over whole by a rename once the
# previous one was taken; fails when it is not taken within 5 s.
program_order() {
  local f="$PROGRAM_CTL/command"
  for _ in $(seq 50); do [ -e "$f" ] || break; sleep 0.1; done
  printf '%s\n' "$1" >"$f.new"
  mv "$f.new" "$f"
  for _ in $(seq 50); do [ -e "$f" ] || return 0; sleep 0.1; done
  fail "the command '$1' was not taken"
}

# program_wait_window [--secs N] [SEARCH ARGS...]: waits (10 s unless told) until
# "xdotool search --onlyvisible ARGS" finds a window and puts the first one's id in PROGRAM_WINDOW.
# Needs xdotool.
program_wait_window() {
  local id="" secs=10
  if [ "${1:-}" = --secs ]; then secs=$2; shift 2; fi
  for _ in $(seq $((secs * 10))); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window came up (xdotool search --onlyvisible $*)"
  PROGRAM_WINDOW=$id
}

# program_main_window [SECS]: waits (10 s unless told) until the main window is shown, lets it
# settle for a second and puts its id in PROGRAM_WINDOW. Needs xdotool.
program_main_window() {
  program_wait_window --secs "${1:-10}" --name '^Snapquil Vaxil$'
  sleep 1
}

# program_wait_end [STATUS [SECS]]: waits (10 s unless told) for the program to end by itself, puts
# its exit status in PROGRAM_STATUS and fails unless it is STATUS (0 unless told; "any" takes all).
program_wait_end() {
  local want=${1:-0}
  for _ in $(seq $((${2:-10} * 10))); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PROGRAM_PID" 2>/dev/null && fail "the program did not end"
  PROGRAM_STATUS=0
  wait "$PROGRAM_PID" 2>/dev/null || PROGRAM_STATUS=$?
  PROGRAM_PID=""
  [ "$want" = any ] || [ "$PROGRAM_STATUS" = "$want" ] || fail "the program ended with status $PROGRAM_STATUS"
  return 0
}

# program_stop [STATUS]: ends the program with TERM (it saves on the way out) and wants STATUS (0
# unless told) within 10 s; one that does not end is killed and the test fails.
program_stop() {
  [ -n "$PROGRAM_PID" ] || fail "program_stop: no program is running"
  kill -TERM "$PROGRAM_PID" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=""
    fail "the program did not end on TERM"
  fi
  program_wait_end "${1:-0}"
}

# program_kill: ends the program at once (SIGKILL), as a crash or a power cut would.
program_kill() {
  kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
  PROGRAM_STATUS=137
}

# program_hex TEXT: the bytes of TEXT as lower-case hex, as the state lines write texts.
program_hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
