#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the project builds and tests with; installs only what is missing.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-multimedia-dev libgl-dev libturbojpeg0-dev libxcb1-dev
libasio-dev libavformat-dev libavcodec-dev libavutil-dev libavdevice-dev libswscale-dev libswresample-dev libgpiod-dev libx264-dev libyuv-dev
libcli11-dev nlohmann-json3-dev libpng-dev help2man
libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev
xvfb xauth imagemagick x11-apps pulseaudio pulseaudio-utils sox ffmpeg socat desktop-file-utils
fonts-wqy-microhei file help2man lintian reuse
qt6-tools-dev qt6-l10n-tools qt6-translations-l10n openbox fluxbox xdotool x11-utils
libgstrtspserver-1.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-tools gstreamer1.0-x libmosquitto-dev mosquitto
mosquitto-clients openssl mpv librsvg2-bin appstream devscripts abigail-tools python3-debian iproute2 tmux"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
