#!/usr/bin/env bash
# Runs the full-disk case of the settings tests on a small file system of its own: a tmpfs
# mounted under the build tree (which needs root), filled by the test, unmounted after.
#
#   full-disk.sh WINE_RUN TESTS.exe BUILD_DIR
#
# Where nothing can be mounted, the case runs without it and says that it had no file system.
set -u
wine_run=$1 tests=$2 build=$3
mount_point=$build/full-disk
mkdir -p "$mount_point"
mounted=0
if mountpoint -q "$mount_point" || mount -t tmpfs -o size=256k tmpfs "$mount_point" 2>/dev/null; then
    mounted=1
else
    echo "full-disk.sh: cannot mount a small file system at $mount_point; the case is skipped" >&2
fi
if [ "$mounted" = 1 ]; then
    export ORVANE_FULL_DISK="Z:$(printf '%s' "$mount_point" | tr / '\\')"
fi
"$wine_run" "$tests" -tc="a full disk*"
status=$?
if [ "$mounted" = 1 ]; then
    umount "$mount_point" || status=1
fi
rmdir "$mount_point" 2>/dev/null
exit $status
