# Sourced by the shell tests of this folder: the test program they run inside network namespaces
# (test_link_netns, built from *_netns_test.cpp and not listed by ctest) in $bin.
bin=${SNAPQUIL_BINARY_DIR:-$top/build}/tests/test_link_netns
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }

# netns_program_check FILTER: fails the test when FILTER selects no test of the program, so a
# renamed test cannot turn the run into one that runs nothing and passes.
netns_program_check() {
  local n
  n=$(QT_QPA_PLATFORM=offscreen "$bin" --gtest_list_tests --gtest_filter="$1" 2>/dev/null | grep -c '^  ')
  [ "$n" -gt 0 ] || { echo "FAIL: no test of $bin matches $1"; exit 1; }
}
