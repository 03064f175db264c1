#!/usr/bin/env bash
# Installs what is missing, builds the 64-bit Windows program and starts it under Wine.
#
#   bash tools/run.sh
#
# With a working X display (DISPLAY set) the program runs there until you end it (Esc, or
# "終了(&X)" from a context menu). Without one it runs on a private Xvfb: once its window is
# up, a screenshot of Orvane's windows (the screen cut to the box around them) is saved to
# build/screenshot.png, the program is ended with Esc (so that it writes its settings file)
# and the Xvfb is stopped.
#   ORVANE_SKIP_INSTALL=1      do not look for missing packages
#   ORVANE_SCREENSHOT_DELAY=S  seconds between the window showing and the screenshot (default 3)
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build="$root/build/win64"
exe="$build/shell/orvane.exe"
shot="$root/build/screenshot.png"
run="$root/tools/wine-run.sh"
# shellcheck source=tools/main-window.sh
. "$root/tools/main-window.sh"

fail() { echo "run.sh: $*" >&2; exit 1; }

if [ "${ORVANE_SKIP_INSTALL:-0}" != 1 ]; then
    # shellcheck source=tools/deps.sh
    . "$root/tools/deps.sh"
    orvane_install_missing || fail "installing the packages failed"
fi

echo "=== building $exe"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    </dev/null >/dev/null || fail "configuring the win64 build failed"
cmake --build "$build" --target orvane </dev/null || fail "building orvane.exe failed"
[ -f "$exe" ] || fail "$exe was not made"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "=== starting Orvane on display $DISPLAY (end it with Esc)"
    cd "$(dirname "$exe")" || exit 1
    ORVANE_USE_DISPLAY=1 ORVANE_BUILD_DIR="$build" exec "$run" "$exe"
fi

echo "=== no display: starting Orvane on a private Xvfb"
unset DISPLAY
export ORVANE_BUILD_DIR="$build"
"$run" --setup || fail "could not set up Wine and Xvfb"
started="$build/wine-run/run-started"
touch "$started"
(cd "$(dirname "$exe")" && exec "$run" "$exe") &
pid=$!
# Wait for the main window (its title is "Orvane"), then give it a moment to draw.
window=$(orvane_wait_main_window "$run" "$pid")
[ -n "$window" ] || echo "run.sh: no main window appeared within $orvane_main_window_limit s" >&2
sleep "${ORVANE_SCREENSHOT_DELAY:-3}"
kill -0 "$pid" 2>/dev/null || echo "run.sh: orvane.exe ended by itself before the screenshot" >&2
"$run" --exec import -window root "$shot" || fail "the screenshot failed"
# The box around the program's visible windows (Wine names their X class after the program),
# with a margin; the whole screen when none is found.
box=$("$run" --exec bash -c '
    for id in $(xdotool search --onlyvisible --class "orvane.exe" 2>/dev/null); do
        xdotool getwindowgeometry --shell "$id" 2>/dev/null | tr "\n" " "; echo
    done' | awk '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      if (v["WIDTH"] < 2 || v["HEIGHT"] < 2) next
      if (!n || v["X"] < x0) x0 = v["X"]; if (!n || v["Y"] < y0) y0 = v["Y"]
      if (!n || v["X"] + v["WIDTH"] > x1) x1 = v["X"] + v["WIDTH"]
      if (!n || v["Y"] + v["HEIGHT"] > y1) y1 = v["Y"] + v["HEIGHT"]; n++ }
    END { if (n) { m = 16; x0 = x0 < m ? 0 : x0 - m; y0 = y0 < m ? 0 : y0 - m
                   printf "%dx%d+%d+%d", x1 - x0 + m, y1 - y0 + m, x0, y0 } }')
if [ -n "$box" ]; then
    convert "$shot" -crop "$box" +repage "$shot" || echo "run.sh: cropping the screenshot failed" >&2
fi
echo "=== screenshot saved to $shot"

# End the program as a user would: Esc in the main window.
if kill -0 "$pid" 2>/dev/null; then
    if [ -n "$window" ]; then
        "$run" --exec xdotool windowfocus --sync "$window" key Escape >/dev/null 2>&1
    fi
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
fi
kill -0 "$pid" 2>/dev/null && echo "run.sh: orvane.exe did not end on Esc; stopping Wine" >&2
bash "$root/tools/wine-stop.sh" "$build"
wait "$pid" 2>/dev/null
[ "$build/shell/orvane.ini" -nt "$started" ] && echo "=== settings written to $build/shell/orvane.ini"
exit 0
