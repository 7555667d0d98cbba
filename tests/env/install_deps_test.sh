#!/usr/bin/env bash
# On a machine where everything is installed, the installer asks apt nothing (so it needs no
# network); a missing name goes to apt; a virtual name that an installed package provides counts as
# installed. apt-get is replaced by a stub that records its arguments and fails.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
real_dpkg_query=$(command -v dpkg-query)
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT

cat >"$stub/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$STUB_DIR/apt.log"
exit 100
STUB
cp "$stub/apt-get" "$stub/apt"
# Passes through to dpkg-query, except that the name in HIDE is unknown by that name, and the list of
# installed packages gains one whose Provides is PROVIDE.
cat >"$stub/dpkg-query" <<STUB
#!/bin/bash
if [ \$# -eq 3 ] && [ -n "\${HIDE:-}" ] && [ "\$3" = "\$HIDE" ]; then
  echo "dpkg-query: no packages found matching \$3" >&2
  exit 1
fi
"$real_dpkg_query" "\$@"; rc=\$?
if [ \$# -eq 2 ] && [ -n "\${PROVIDE:-}" ]; then printf 'ii |%s\n' "\$PROVIDE"; fi
exit \$rc
STUB
chmod +x "$stub/apt-get" "$stub/apt" "$stub/dpkg-query"

status=0
fail() { echo "FAIL: $*"; status=1; }

# name  installer-argument  HIDE  PROVIDE  expected apt calls ("" none)
cases=(
  "installed||||"
  "installed-run-only|--no-test-tools|||"
  "virtual-provided||xclip|other, xclip (= 0.13)|"
  "missing||xclip||update -qq"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name arg hide provide want <<<"$c"
  rm -f "$stub/apt.log"
  out=$(STUB_DIR=$stub HIDE=$hide PROVIDE=$provide PATH="$stub:$PATH" \
    bash "$top/scripts/install-deps.sh" $arg 2>&1)
  rc=$?
  got=$(head -1 "$stub/apt.log" 2>/dev/null)
  if [ -z "$want" ]; then
    [ $rc -eq 0 ] || fail "$name: exit $rc: $out"
    [ -z "$got" ] || fail "$name: apt was called: $(cat "$stub/apt.log")"
  else
    [ "$got" = "$want" ] || fail "$name: apt calls '$got', want '$want' ($out)"
    [ $rc -ne 0 ] || fail "$name: the failed apt-get went unnoticed"
    case "$out" in *"installing: xclip"*) ;; *) fail "$name: output $out" ;; esac
  fi
done
[ $status -eq 0 ] && echo ok
exit $status
