#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again.
# Never starts a system service: a daemon started by its init script would announce itself on the
# machine's real network, so policy-rc.d refuses every start while we install.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

if [ ! -x /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
fi

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-multimedia-dev
  libavahi-client-dev libgraphicsmagick++1-dev libcurl4-openssl-dev libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev
  libboost-context-dev nlohmann-json3-dev libpcre2-dev libicu-dev libssl-dev
  libxtst-dev libx11-dev libxfixes-dev libxcomposite-dev libxext-dev libx11-xcb-dev libsecret-1-dev
  libplist-dev
  qt6-webengine-dev
  # libxdamage-dev: the window probe of bench/window_reopen.sh sees drawing by the X server's reports.
  libxdamage-dev
)
# fonts-dejavu-core: the one font family the program draws with (see platform/fonts.cpp).
# xdg-utils: xdg-open, through which links open in the browser or mail program.
RUN_PKGS=(avahi-daemon avahi-utils dbus fonts-dejavu-core fontconfig xdg-utils)
TEST_PKGS=(
  xvfb xauth x11-xkb-utils xdotool xclip xsel trayer python3-zeroconf libplist-utils imagemagick sox
  gnome-keyring libsecret-tools pulseaudio pulseaudio-utils gstreamer1.0-plugins-good
  iproute2 procps openbox x11-utils wmctrl
  libjpeg-turbo-progs graphicsmagick libtiff-tools
  tinyproxy libnss3-tools python3-oauthlib openssl curl
  hsetroot xcompmgr x11-xserver-utils fonts-noto-cjk
  desktop-file-utils libglib2.0-bin
  # copyq: the clip manager that bench/start_footprint.sh and bench/clipboard_watch.sh run beside ours.
  copyq
)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" != "--no-test-tools" ]; then
  want+=("${TEST_PKGS[@]}")
fi

# A name counts as present when its package is installed or, for a virtual name, when an installed
# package provides it; so a second run on an installed machine asks the network nothing.
provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  awk -F'|' '$1 ~ /^ii/ { n = split($2, p, ","); for (i = 1; i <= n; i++) { sub(/^ +/, "", p[i]); sub(/[ (].*/, "", p[i]); print p[i] } }')
missing=()
for p in "${want[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ]; then
    continue
  fi
  if grep -qxF -- "$p" <<<"$provided"; then
    continue
  fi
  missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
