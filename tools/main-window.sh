# Finding Orvane's main window on the Wine runner's display; sourced by run.sh and release-test.sh.

# Prints the X id of the visible main window ("Orvane") of the wine-run.sh process PID, waiting
# up to 30 s; prints nothing when it does not appear or the process ends first.
#   orvane_wait_main_window WINE_RUN PID
orvane_wait_main_window() {
    local run=$1 pid=$2 window=
    for _ in $(seq 1 150); do
        window=$("$run" --exec xdotool search --all --onlyvisible --pid "$pid" --name '^Orvane$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    printf '%s' "$window"
}
