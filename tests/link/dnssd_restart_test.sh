#!/usr/bin/env bash
# Runs the daemon restart tests, each in a fresh one-host network namespace: one process that sees
# its daemon stop and start again, one that starts before any daemon runs, one that starts before
# its bus can be reached.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$top/tests/link/netns_program.sh"
again='LinkRestart.RegistrationsAndBrowsesComeBackAfterTheDaemonRestarts'
late='LinkRestart.DaemonStartedAfterTheProgram'
bus='LinkRestart.BusThatAppearsLateIsFound'
netns_program_check "$again"
netns_program_check "$late"
netns_program_check "$bus"
run() {
  bash "$top/scripts/env/netns.sh" host -- env SNAPQUIL_NETNS_TEST=1 QT_QPA_PLATFORM=offscreen "$@"
}
run "$bin" --gtest_filter="$again" || exit
run env SNAPQUIL_NETNS_LATE_DAEMON=1 "$bin" --gtest_filter="$late" || exit
run env SNAPQUIL_NETNS_LATE_BUS=1 "$bin" --gtest_filter="$bus"
