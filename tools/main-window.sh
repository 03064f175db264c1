# Finding Orvane's main window on the Wine runner's display; sourced by run.sh and release-test.sh.

# How long a start may take to show the main window, wide for a loaded machine, where starting
# Wine alone can take many seconds. The wait ends as soon as the window is there.
orvane_main_window_limit=120

# Prints the X id of the visible main window ("Orvane") of the wine-run.sh process PID, waiting
# up to orvane_main_window_limit seconds; prints nothing when it does not appear or the process
# ends first.
#   orvane_wait_main_window WINE_RUN PID
orvane_wait_main_window() {
    local run=$1 pid=$2 window= deadline=$((SECONDS + orvane_main_window_limit))
    while [ "$SECONDS" -le "$deadline" ]; do
        window=$("$run" --exec xdotool search --all --onlyvisible --pid "$pid" --name '^Orvane$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    printf '%s' "$window"
}
