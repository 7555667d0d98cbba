#!/usr/bin/env bash
# Runs a command in a D-Bus session of its own with an unlocked Secret Service (gnome-keyring),
# HOME and the XDG folders in a scratch folder that is removed afterwards; the command's exit
# status is the result. Listing a test program's tests needs none of it.
set -u
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done
scratch=$(mktemp -d /tmp/snapquil-keyring.XXXXXX)
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
# The daemon answers on the session bus of dbus-run-session and ends with it.
dbus-run-session -- bash -c '
  printf "throwaway" | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null || exit 1
  "$@"' keyring "$@"
status=$?
rm -rf "$scratch"
exit $status
