#!/usr/bin/env bash
# Runs the daemon restart tests, each in a fresh one-host network namespace: one process that sees
# its daemon stop and start again, one that starts before any daemon runs, one that starts before
# its bus can be reached.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
bin=${SNAPQUIL_BINARY_DIR:-$top/build}/tests/test_link
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: network namespaces need root"
  exit 77
fi
[ -x "$bin" ] || { echo "skipped: $bin is not built"; exit 77; }
run() {
  bash "$top/scripts/env/netns.sh" host -- env SNAPQUIL_NETNS_TEST=1 QT_QPA_PLATFORM=offscreen "$@"
}
run "$bin" --gtest_filter='LinkRestart.RegistrationsAndBrowsesComeBackAfterTheDaemonRestarts' || exit
run env SNAPQUIL_NETNS_LATE_DAEMON=1 "$bin" --gtest_filter='LinkRestart.DaemonStartedAfterTheProgram' || exit
run env SNAPQUIL_NETNS_LATE_BUS=1 "$bin" --gtest_filter='LinkRestart.BusThatAppearsLateIsFound'
