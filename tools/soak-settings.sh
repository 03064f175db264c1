#!/usr/bin/env bash
# Runs any number of generated hostile settings files through the program's real start and
# exit under Wine and prints the counts by outcome (ok, failed checks, crashes, hangs).
#
#   bash tools/soak-settings.sh [COUNT [SEED [LANES [JOBS]]]]
#
# COUNT files (default 100000) of SEED (default 1) are split over LANES Wine prefixes (default
# 1), each with its own wineserver and Xvfb, which is what limits the speed; in each, JOBS child
# processes run side by side (default 3). The program is the hostile settings test of the
# build tree ORVANE_SOAK_BUILD (default build/win64, built beforehand); the lanes live in
# its soak/ folder (or in ORVANE_SOAK_DIR) and keep their prefixes for the next run. Lane K's
# Xvfb takes display ORVANE_SOAK_DISPLAY+K when that is set, else a free number. Every file that did not end ok
# is listed with its index; the test program's --dump INDEX PATH --seed SEED writes it out.
# Exits non-zero when any file did not end ok.
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
count=${1:-100000}
seed=${2:-1}
lanes=${3:-1}
jobs=${4:-3}
build=$(cd "${ORVANE_SOAK_BUILD:-$root/build/win64}" 2>/dev/null && pwd -P) ||
    { echo "soak-settings.sh: no build tree ${ORVANE_SOAK_BUILD:-$root/build/win64}" >&2; exit 2; }
exe="$build/tests/win/app/orvane_hostile_settings.exe"
[ -f "$exe" ] || { echo "soak-settings.sh: $exe is not built" >&2; exit 2; }
for n in "$count" "$seed" "$lanes" "$jobs"; do
    [[ "$n" =~ ^[0-9]+$ ]] || { echo "usage: soak-settings.sh [COUNT [SEED [LANES [JOBS]]]]" >&2; exit 2; }
done
[ "$lanes" -ge 1 ] && [ "$count" -ge "$lanes" ] || { echo "soak-settings.sh: need 1 to COUNT lanes" >&2; exit 2; }

[ -z "${ORVANE_SOAK_DISPLAY:-}" ] || [[ "$ORVANE_SOAK_DISPLAY" =~ ^[0-9]+$ ]] ||
    { echo "soak-settings.sh: ORVANE_SOAK_DISPLAY must be a display number" >&2; exit 2; }
lanes_dir=${ORVANE_SOAK_DIR:-$build/soak}

started=$SECONDS
pids=()
per=$(( (count + lanes - 1) / lanes ))
for ((k = 0; k < lanes; k++)); do
    first=$((k * per))
    n=$(( first + per > count ? count - first : per ))
    lane="$lanes_dir/lane$k"
    mkdir -p "$lane"
    # A copy per lane, so that each has its own settings files beside it.
    cp "$exe" "$lane/"
    ORVANE_BUILD_DIR="$lane" ORVANE_XVFB_DISPLAY=${ORVANE_SOAK_DISPLAY:+$((ORVANE_SOAK_DISPLAY + k))} \
        "$root/tools/wine-run.sh" "$lane/orvane_hostile_settings.exe" \
        --seed "$seed" --first "$first" --count "$n" --jobs "$jobs" >"$lane/log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for ((k = 0; k < lanes; k++)); do bash "$root/tools/wine-stop.sh" "$lanes_dir/lane$k" 2>/dev/null; done

ok=0 check=0 crash=0 hang=0 done_files=0
for ((k = 0; k < lanes; k++)); do
    log="$lanes_dir/lane$k/log"
    line=$(grep -E '^  ok [0-9]+, failed checks [0-9]+, crashes [0-9]+, hangs [0-9]+' "$log")
    if [ -z "$line" ]; then
        echo "soak-settings.sh: lane $k gave no counts; its log:" >&2
        cat "$log" >&2
        status=1
        continue
    fi
    read -r a b c d <<<"$(sed -E 's/[^0-9]+/ /g' <<<"$line")"
    ok=$((ok + a)) check=$((check + b)) crash=$((crash + c)) hang=$((hang + d))
    done_files=$((done_files + a + b + c + d))
    grep -E '^  file ' "$log"
done
elapsed=$((SECONDS - started))
echo "hostile settings soak: seed $seed, $count files, $lanes lanes of $jobs jobs"
echo "  ok $ok, failed checks $check, crashes $crash, hangs $hang ($done_files files counted)"
echo "  $elapsed s in all"
[ "$ok" = "$count" ] || status=1
exit $status
