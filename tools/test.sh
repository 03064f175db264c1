#!/usr/bin/env bash
# Installs what is missing, builds the native, win64 and win32 configurations and runs every test.
#
#   bash tools/test.sh
#
# Needs Debian 12 (or later) and root or sudo for the packages. Build trees: build/native,
# build/win64, build/win32 under the checkout. Tests: the native ones (sanitized geometry), then
# under Wine the Windows unit tests and the end-to-end suite of the win64 build; the win32
# tests only where wine32 is installed. Benchmarks are built, not run. Exits non-zero when
# anything fails to install, configure, build or pass.
#   ORVANE_SKIP_INSTALL=1   do not look for missing packages
#   ORVANE_JOBS=N           parallel build and test jobs (default: the number of processors)
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$SECONDS

say() { printf '\n=== [%s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
fail() { printf '\ntest.sh: %s\n' "$*" >&2; exit 1; }

total_passed=0
total_failed=0
status=0
built=" "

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
    say "tests of $name"
    log=$(mktemp)
    if [[ "$built" != *" $name "* ]]; then
        echo "test.sh: no tests of $name: it did not build" >&2
        return
    fi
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

if [ "${ORVANE_SKIP_INSTALL:-0}" != 1 ]; then
    # shellcheck source=tools/deps.sh
    . "$root/tools/deps.sh"
    orvane_install_missing || fail "installing the packages failed"
fi

build native
build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake"

# A prefix left by an earlier run may still have its wineserver and Xvfb running.
for tree in win64 win32; do bash "$root/tools/wine-stop.sh" "$root/build/$tree" 2>/dev/null; done

run_ctest native -j "$jobs"
# The Windows unit tests share one wineserver and run side by side. The end-to-end cases and
# the release test start the real program, move the real pointer and restart the wineserver,
# so they run after the unit tests, one at a time.
run_ctest win64 -j "$jobs" -LE 'e2e|release|wine'
run_ctest win64 -L 'e2e|release'
# wine32 brings the 32-bit loader beside wine64's.
if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed' ||
    [ -x /usr/lib/wine/wine ]; then
    run_ctest win32 -j "$jobs" -LE 'e2e|release|wine'
    run_ctest win32 -L release
else
    say "win32 tests skipped: wine32 is not installed (the win32 build was built)"
fi

for tree in win64 win32; do bash "$root/tools/wine-stop.sh" "$root/build/$tree" 2>/dev/null; done

elapsed=$((SECONDS - started))
say "finished in $((elapsed / 60)) min $((elapsed % 60)) s"
[[ "$built" == " native win64 win32 " ]] || echo "test.sh: not every configuration built" >&2
echo "tests: $total_passed passed, $total_failed failed"
exit $status
