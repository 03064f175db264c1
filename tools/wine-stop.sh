#!/usr/bin/env bash
# Ends the shared Xvfb and the Wine prefix's wineserver that tools/wine-run.sh started for a build tree.
#
#   wine-stop.sh [BUILD_DIR]     (default: ORVANE_BUILD_DIR, else the build tree above the current directory)
#
# Only the Xvfb whose pid wine-run.sh recorded is signalled, and only after checking that the
# pid still belongs to that Xvfb; the wineserver is asked to stop through its own prefix.
set -u

dir=${1:-${ORVANE_BUILD_DIR:-}}
if [ -z "$dir" ]; then
    dir=$(pwd -P)
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    [ -f "$dir/CMakeCache.txt" ] || { echo "wine-stop.sh: no build tree above $PWD" >&2; exit 2; }
fi
build=$(cd "$dir" && pwd -P) || exit 2
state="$build/wine-run"
prefix="$build/wineprefix"

(
    # Waits for a wine-run.sh that is setting up, so that nothing is stopped halfway.
    [ -d "$state" ] && exec 8>"$state/lock" && flock -w 120 8

    if [ -d "$prefix" ] && command -v wineserver >/dev/null; then
        WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
        WINEPREFIX="$prefix" timeout 30 wineserver -w >/dev/null 2>&1
    fi

    pid=$(cat "$state/xvfb.pid" 2>/dev/null)
    if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] &&
        tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q '^Xvfb -displayfd 3 '; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 1 50); do
            [ -r "/proc/$pid/cmdline" ] && [ -n "$(tr -d '\0' <"/proc/$pid/cmdline")" ] || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && [ -n "$(tr -d '\0' <"/proc/$pid/cmdline" 2>/dev/null)" ] &&
            kill -9 "$pid" 2>/dev/null
    fi
    rm -f "$state/xvfb.pid" "$state/xvfb.display" "$state/xvfb.fd"
)
exit 0
