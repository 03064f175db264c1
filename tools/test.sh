#!/usr/bin/env bash
# Installs what is missing, builds the native, win64 and win32 configurations and runs every test.
#
#   bash tools/test.sh           every test of the three builds: the command that proves the project
#   bash tools/test.sh --quick   the everyday set, for a tree built before: the native tests, the
#                                win64 unit tests without the hostile-settings soak, and the
#                                end-to-end smoke cases (ctest label smoke)
#
# Needs Debian 12 (or later) and root or sudo for the packages, 32-bit Wine (wine32:i386, with
# the i386 architecture) included. Build trees: build/native, build/win64, build/win32 under the
# checkout. The full run builds the three trees, runs the native tests and, for each Windows
# build, makes its Wine prefix (the other prefixes of the build are copies of it) and then runs
# side by side, each in a Wine prefix and on X displays of its own: the unit tests with the
# release test, the end-to-end suite (two shards), the long drag and the hostile settings files.
# The long drag (the longest part) and the end-to-end suite start as soon as their build is
# built, while the next one compiles; the unit tests and the hostile files (which load the
# processors most) wait for the Windows builds, and the two builds' hostile files take turns.
# The native tree is built last. Benchmarks are built,
# not run. --quick builds native and win64 (nothing when they are up to date) and runs its three
# parts side by side. Each part's output is shown whole when it ends, and its log stays in
# build/test-logs/. Ends with the time each step took and the totals; exits non-zero when
# anything fails to install, configure, build, set up or pass, and when 32-bit Wine is missing.
#   ORVANE_SKIP_INSTALL=1   do not install missing packages (32-bit Wine must still be there)
#   ORVANE_JOBS=N           parallel build and test jobs (default: the number of processors)
#   ORVANE_DISPLAY_BASE=N   the run's X displays are :N to :N+23 (default: the first such block
#                           from :600 on that no X server uses and no other run holds)
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$SECONDS
quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    -h|--help) sed -n '2,24s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "usage: bash tools/test.sh [--quick]" >&2; exit 2 ;;
esac
# A first Wine prefix took over two minutes on a loaded 2-core machine; this only bounds a hang.
setup_limit=1800
logs="$root/build/test-logs"
mkdir -p "$logs" || exit 1
rm -f "$logs"/*.status "$logs"/*.log "$logs"/*.built "$logs/builds.ended"

say() { printf '\n=== [%s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
fail() { printf '\ntest.sh: %s\n' "$*" >&2; exit 1; }

# Each step (in this shell or in a part running beside it) leaves a status file: its name, its
# start and length in seconds, its exit status and its test counts.
# note NAME T0 RC [PASSED FAILED]
note() {
    printf '%s\t%d\t%d\t%d\t%d\t%d\n' "$1" $(($2 - started)) $((SECONDS - $2)) "$3" "${4:-0}" "${5:-0}" \
        >"$logs/$(printf '%s' "$1" | tr -c 'A-Za-z0-9' _).status"
}

# Runs a step here, with its output shown as it comes: timed NAME COMMAND [ARGS...]
timed() {
    local name=$1 t0=$SECONDS rc
    shift
    "$@"
    rc=$?
    note "$name" "$t0" "$rc"
    return $rc
}

# Runs one ctest into its log and notes its counts: ctest_part NAME TREE [ctest arguments...]
ctest_part() {
    local name=$1 dir="$root/build/$2" log="$logs/$(printf '%s' "$1" | tr -c 'A-Za-z0-9' _).log" t0=$SECONDS rc line
    local passed=0 failed=0
    shift 2
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 600 "$@" </dev/null >"$log" 2>&1
    rc=$?
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$line" ]; then
        failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
        passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line") - failed ))
    elif [ "$rc" != 0 ]; then
        failed=1
    fi
    note "$name" "$t0" "$rc" "$passed" "$failed"
    # The whole log at once, never in the middle of another part's.
    {
        flock 9
        say "$name (ctest $*): exit $rc after $((SECONDS - t0)) s"
        cat "$log"
    } 9>"$logs/print.lock"
    return $rc
}

# Configures and builds one tree: build NAME [cmake arguments...]
build() {
    local name=$1 dir="$root/build/$1"
    shift
    say "configure and build $name"
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" </dev/null; then
        echo "test.sh: configuring $name failed" >&2
        return 1
    elif ! cmake --build "$dir" -j "$jobs" </dev/null; then
        echo "test.sh: building $name failed" >&2
        return 1
    fi
    touch "$logs/$name.built"
}

# The run's block of 24 display numbers, held by a lock on fd 7 for the run (and by the X
# servers and wineservers that inherit it, while they live). Each Windows build has 12 of them:
# +0 its unit tests, +1 the long drag, +2 to +5 the hostile-settings lanes, +6 and +7 the
# end-to-end shards' Xvfbs, +8 and +9 their two-monitor Xorgs.
pick_displays() {
    local base n busy
    if [ -n "${ORVANE_DISPLAY_BASE:-}" ]; then
        [[ "$ORVANE_DISPLAY_BASE" =~ ^[0-9]+$ ]] || fail "ORVANE_DISPLAY_BASE must be a display number"
        display_base=$ORVANE_DISPLAY_BASE
        return
    fi
    for ((base = 600; base < 2200; base += 24)); do
        exec 7>"/tmp/.orvane-test-displays-$base.lock" || continue
        if flock -n 7; then
            busy=0
            for ((n = base; n < base + 24; n++)); do
                [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && busy=1
            done
            if [ "$busy" = 0 ]; then
                display_base=$base
                return
            fi
        fi
        exec 7>&-
    done
    fail "no free block of 24 X display numbers from :600 to :2199"
}

# Ends what an earlier run of a tree may have left running: the Xvfbs and wineservers of its
# prefixes, so that each part starts on the displays given to it below.
stop_tree() {
    local tree="$root/build/$1" dir shard
    for dir in "$tree" "$tree/long-drag" "$tree"/hostile/lane*; do
        [ -d "$dir/wine-run" ] && bash "$root/tools/wine-stop.sh" "$dir" 2>/dev/null
    done
    for shard in 0 1; do
        python3 "$root/tests/e2e/run_e2e.py" --stop --shard $shard --exe - --probe - --work "$tree/tests/e2e" \
            >/dev/null 2>&1
    done
    return 0
}

# A tree's Wine prefix and Xvfb, then copies of the prefix for the parts that have their own,
# made before any test can change it: set_up_wine TREE DISPLAY
set_up_wine() {
    local name=$1 tree="$root/build/$1" dir
    say "Wine set-up for $name"
    if ! ORVANE_BUILD_DIR="$tree" ORVANE_XVFB_DISPLAY=$2 timeout "$setup_limit" "$root/tools/wine-run.sh" --setup \
        </dev/null; then
        echo "test.sh: setting up Wine for $name failed (see build/$name/wine-run/prefix.log)" >&2
        return 1
    fi
    for dir in "$tree"/tests/e2e/wine{,1} "$tree/long-drag" "$tree"/hostile/lane{0,1,2,3}; do
        [ "$quick" = 1 ] && [[ "$dir" != */tests/e2e/* ]] && continue
        ORVANE_BUILD_DIR="$dir" ORVANE_PREFIX_TEMPLATE="$tree/wineprefix" timeout "$setup_limit" \
            "$root/tools/wine-run.sh" --prefix </dev/null || return 1
    done
}

# Waits until the Windows builds have ended, so that the parts that load the processors most
# do not slow the build that the next long drag waits for.
wait_for_builds() {
    while [ ! -e "$logs/builds.ended" ]; do sleep 1; done
}

# One Windows build's tests, its parts side by side: windows_tests TREE FIRST_DISPLAY
windows_tests() {
    local tree=$1 d=$2 pids=() pid rc=0 t0=$SECONDS
    if ! set_up_wine "$tree" "$d"; then
        note "$tree Wine set-up" "$t0" 1 0 1
        return 1
    fi
    note "$tree Wine set-up" "$t0" 0
    local unit=(-LE 'e2e|release|wine|longdrag|hostile') e2e=(-L 'e2e')
    if [ "$quick" = 1 ]; then
        e2e=(-L smoke)
    else
        # The release test starts the program in the tree's prefix and on its display, as the
        # unit tests do: it takes its turn among them.
        unit=(-LE 'e2e|wine|longdrag|hostile')
        ORVANE_XVFB_DISPLAY=$((d + 1)) ctest_part "$tree long drag" "$tree" -L longdrag &
        pids+=($!)
        # The hostile files use the processors fully; they wait for the builds, and the two
        # builds' runs take turns, so that no file's time limit meets a starved processor.
        (
            wait_for_builds
            exec 6>"$logs/hostile.lock" && flock 6
            ORVANE_SOAK_DISPLAY=$((d + 2)) ctest_part "$tree hostile settings" "$tree" -L hostile
        ) &
        pids+=($!)
    fi
    ORVANE_E2E_DISPLAY=$((d + 6)) ORVANE_E2E_XORG_DISPLAY=$((d + 8)) \
        ctest_part "$tree end-to-end" "$tree" -j 2 "${e2e[@]}" &
    pids+=($!)
    (
        wait_for_builds
        ORVANE_XVFB_DISPLAY=$d ctest_part "$tree unit tests" "$tree" -j "$jobs" "${unit[@]}"
    ) &
    pids+=($!)
    for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
    stop_tree "$tree"
    return $rc
}

# shellcheck source=tools/deps.sh
. "$root/tools/deps.sh"
if [ "${ORVANE_SKIP_INSTALL:-0}" != 1 ]; then
    timed "install missing packages" orvane_install_missing wine32 ||
        fail "installing the packages failed; the win32 build's tests need 32-bit Wine ($orvane_wine32_package)"
elif ! orvane_have_wine32; then
    fail "32-bit Wine ($orvane_wine32_package) is not installed, and ORVANE_SKIP_INSTALL=1 installs nothing; the win32 build's tests need it"
fi

pick_displays
say "X displays :$display_base to :$((display_base + 23))"
trees=(native win64)
[ "$quick" = 1 ] || trees+=(win32)
for tree in win64 win32; do stop_tree "$tree"; done

# The long drags take longest: each Windows build's tests start as soon as it is built, and the
# native tree, whose tests take seconds, is built last.
parts=()
timed "build win64" build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
if [ -e "$logs/win64.built" ]; then
    windows_tests win64 "$display_base" &
    parts+=($!)
fi
if [ "$quick" = 0 ]; then
    timed "build win32" build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake"
    if [ -e "$logs/win32.built" ]; then
        windows_tests win32 $((display_base + 12)) &
        parts+=($!)
    fi
fi
touch "$logs/builds.ended"
timed "build native" build native
if [ -e "$logs/native.built" ]; then
    ctest_part "native tests" native -j "$jobs"
fi
for pid in "${parts[@]}"; do wait "$pid"; done

elapsed=$((SECONDS - started))
say "finished in $((elapsed / 60)) min $((elapsed % 60)) s"
status=0 total_passed=0 total_failed=0
echo "  start  length  step"
while IFS=$'\t' read -r name t0 length rc passed failed; do
    printf '%6d s %6d s  %s%s\n' "$t0" "$length" "$name" "$([ "$rc" = 0 ] || echo "  (failed)")"
    [ "$rc" = 0 ] || status=1
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
done < <(sort -t$'\t' -k2,2n "$logs"/*.status)
for tree in "${trees[@]}"; do
    [ -e "$logs/$tree.built" ] || { echo "test.sh: $tree did not build" >&2; status=1; }
done
echo "tests: $total_passed passed, $total_failed failed"
exit $status
