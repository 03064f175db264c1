#!/usr/bin/env bash
# Installs what is missing, builds the native, win64 and win32 configurations and runs every test.
#
#   bash tools/test.sh
#
# Needs Debian 12 (or later) and root or sudo for the packages, 32-bit Wine (wine32:i386, with
# the i386 architecture) included. Build trees: build/native, build/win64, build/win32 under the
# checkout. Tests: the native ones (sanitized geometry), then for each Windows build, in its own
# Wine prefix (64-bit, and 32-bit for win32), the Windows unit tests, the end-to-end suite and
# the release test. Benchmarks are built, not run. Ends with the time each step took and the
# totals; exits non-zero when anything fails to install, configure, build, set up or pass, and
# when 32-bit Wine is missing.
#   ORVANE_SKIP_INSTALL=1   do not install missing packages (32-bit Wine must still be there)
#   ORVANE_JOBS=N           parallel build and test jobs (default: the number of processors)
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$SECONDS
# A first Wine prefix took over two minutes on a loaded 2-core machine; this only bounds a hang.
setup_limit=1800

say() { printf '\n=== [%s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
fail() { printf '\ntest.sh: %s\n' "$*" >&2; exit 1; }

total_passed=0
total_failed=0
status=0
built=" "
timings=()

# Runs a step and notes how long it took: timed NAME COMMAND [ARGS...]
timed() {
    local name=$1 t0=$SECONDS rc
    shift
    "$@"
    rc=$?
    timings+=("$(printf '%6d s  %s' $((SECONDS - t0)) "$name")")
    return $rc
}

# Configures and builds one tree, noting a failure: build NAME [cmake arguments...]
build() {
    local name=$1 dir="$root/build/$1"
    shift
    say "configure and build $name"
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" </dev/null; then
        echo "test.sh: configuring $name failed" >&2
        status=1
    elif ! cmake --build "$dir" -j "$jobs" </dev/null; then
        echo "test.sh: building $name failed" >&2
        status=1
    else
        built+="$name "
    fi
}

# Runs one ctest and adds its counts to the totals: run_ctest NAME [ctest arguments...]
run_ctest() {
    local name=$1 dir="$root/build/$1" log rc line passed failed
    shift
    say "tests of $name $*"
    if [[ "$built" != *" $name "* ]]; then
        echo "test.sh: no tests of $name: it did not build" >&2
        return
    fi
    log=$(mktemp)
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 600 "$@" </dev/null 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    rm -f "$log"
    if [ -n "$line" ]; then
        failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
        passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line") - failed ))
        total_passed=$((total_passed + passed))
        total_failed=$((total_failed + failed))
    fi
    [ "$rc" = 0 ] || { status=1; [ -n "$line" ] || total_failed=$((total_failed + 1)); }
}

# Makes a tree's Wine prefix and starts its display and wineserver before its first test, with
# a limit of its own: set_up_wine NAME
set_up_wine() {
    local name=$1
    [[ "$built" == *" $name "* ]] || return 0
    say "Wine set-up for $name"
    if ! ORVANE_BUILD_DIR="$root/build/$name" timeout "$setup_limit" "$root/tools/wine-run.sh" --setup </dev/null; then
        echo "test.sh: setting up Wine for $name failed (see build/$name/wine-run/prefix.log)" >&2
        status=1
        total_failed=$((total_failed + 1))
        built=${built/ $name / }
    fi
}

# shellcheck source=tools/deps.sh
. "$root/tools/deps.sh"
if [ "${ORVANE_SKIP_INSTALL:-0}" != 1 ]; then
    timed "install missing packages" orvane_install_missing wine32 ||
        fail "installing the packages failed; the win32 build's tests need 32-bit Wine ($orvane_wine32_package)"
elif ! orvane_have_wine32; then
    fail "32-bit Wine ($orvane_wine32_package) is not installed, and ORVANE_SKIP_INSTALL=1 installs nothing; the win32 build's tests need it"
fi

timed "build native" build native
timed "build win64" build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
timed "build win32" build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake"

# A prefix left by an earlier run may still have its wineserver and Xvfb running.
for dir in win64 win64/long-drag win32 win32/long-drag; do
    bash "$root/tools/wine-stop.sh" "$root/build/$dir" 2>/dev/null
done

timed "native tests" run_ctest native -j "$jobs"
# Each Windows build has its own Wine prefix, Xvfb and wineservers. Its unit tests share one
# wineserver and run side by side. The end-to-end cases and the release test start the real
# program, move the real pointer and restart the wineserver, so they run after the unit tests,
# one at a time. The long drag (minutes of layouts, in a prefix and on an Xvfb of its own) runs
# beside them, since the end-to-end cases mostly wait for the program.
for tree in win64 win32; do
    timed "$tree Wine set-up" set_up_wine "$tree"
    timed "$tree unit tests" run_ctest "$tree" -j "$jobs" -LE 'e2e|release|wine|longdrag'
    timed "$tree end-to-end, release and long-drag tests" run_ctest "$tree" -j 2 -L 'e2e|release|longdrag'
    for dir in "$root/build/$tree" "$root/build/$tree/long-drag"; do
        bash "$root/tools/wine-stop.sh" "$dir" 2>/dev/null
    done
done

elapsed=$((SECONDS - started))
say "finished in $((elapsed / 60)) min $((elapsed % 60)) s"
printf '%s\n' "${timings[@]}"
[[ "$built" == " native win64 win32 " ]] || { echo "test.sh: not every configuration built and set up" >&2; status=1; }
echo "tests: $total_passed passed, $total_failed failed"
exit $status
