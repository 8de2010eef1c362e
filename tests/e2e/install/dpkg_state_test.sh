#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the packages with dpkg into a throw-away root, builds and runs the SDK example against
# them, then removes them, installs them again and purges them: after each step dpkg's database
# holds none of them (no package left in state rc) and none of their files or ldconfig entries.
# The root is an overlay on this machine's own, in a mount and network namespace of the test:
# every change lands in a temporary folder and the machine's dpkg database is never touched; the
# namespace's network has nothing but its own loopback. Needs root (skipped, 77, without it).
# Arguments: packages dir, lib dir (relative to /usr), expected package names...
set -eu
if [ "${1:-}" = --inside ]; then
    shift
    ROOT=$1 DEBS=$2 LIBDIR=$3
    shift 3
    mount -t tmpfs tmpfs "$ROOT"
    mkdir "$ROOT/upper" "$ROOT/work" "$ROOT/root"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$ROOT/upper,workdir=$ROOT/work" "$ROOT/root"
    mount --rbind /dev "$ROOT/root/dev"
    mount -t proc proc "$ROOT/root/proc"
    ip link set lo up
    mkdir "$ROOT/root/tmp/ostrel-debs"
    cp "$DEBS"/*.deb "$ROOT/root/tmp/ostrel-debs/"
    exec chroot "$ROOT/root" /bin/sh -s "$LIBDIR" "$@" <"$(dirname "$0")/dpkg_state_steps.sh"
fi

DEBS=$1 LIBDIR=$2
shift 2
[ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit 77; }
for tool in unshare chroot ip; do
    command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
# The namespace ends with the last process in it, and its mounts with it.
unshare --mount --net --propagation private sh "$0" --inside "$ROOT" "$(cd "$DEBS" && pwd)" "$LIBDIR" "$@"
