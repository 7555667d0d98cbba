#!/usr/bin/env bash
# System code compiles against our own layers only. A file built with the system library's include
# path, definitions and options compiles with our own headers and fails on a header of a library
# that only platform/ and plugins/ link. Headers that sit in /usr/include are on every include path,
# so for those libraries the system folders are searched for includes instead.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${SNAPQUIL_BINARY_DIR:?SNAPQUIL_BINARY_DIR names the build folder}
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$(cmake --build "$build" --target layer_probe_own 2>&1) ||
  fail "our own headers do not compile as system code: $out"

# probe target : header it adds
for probe in qt:QString qtnetwork:QTcpSocket magick:Magick++.h; do
  target=${probe%%:*}
  header=${probe#*:}
  if out=$(cmake --build "$build" --target "layer_probe_$target" 2>&1); then
    fail "<$header> compiles in system code"
    continue
  fi
  case "$out" in
    *"$header: No such file or directory"* | *"'$header' file not found"*) ;;
    *) fail "the <$header> probe failed for another reason: $out" ;;
  esac
done

system_dirs=(clip core sync link statusitem ui imaging screenshot web)
hits=$(cd "$top" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Za-z]|X11/|avahi-|boost/|curl/|openssl/|Magick|magick/|turbojpeg|png\.h|unicode/|pcre2|nlohmann/|libsecret/|glib|gio/)' \
  "${system_dirs[@]}" 2>/dev/null)
[ -z "$hits" ] || fail "third-party includes in system code:
$hits"

[ $status -eq 0 ] && echo ok
exit $status
