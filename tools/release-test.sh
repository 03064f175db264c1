#!/usr/bin/env bash
# Checks a release zip: its contents, a static program, and a start from the unpacked folder under Wine.
#
#   release-test.sh orvane-VERSION-win64.zip [OBJDUMP]
#
# Unpacks the zip into an empty folder beside the current directory's build tree, checks that it
# holds exactly the folder with orvane.exe and GUIDE.txt, that the program is a Windows program
# for the zip's architecture that needs no MinGW runtime DLL, then starts it from that folder
# under Wine (tools/wine-run.sh), waits for its main window "Orvane" to show the ruler's default
# colour, ends it with Esc and checks that it wrote its settings file beside itself.
set -u

zip=${1:?usage: release-test.sh ZIP [OBJDUMP]}
objdump=${2:-}
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
run="$tools/wine-run.sh"
# shellcheck source=tools/main-window.sh
. "$tools/main-window.sh"
errors=0
pid=

fail() { echo "FAIL: $*"; errors=$((errors + 1)); }
ok() { echo "ok: $*"; }
finish() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    if [ "$errors" -eq 0 ]; then
        echo "release test passed"
        exit 0
    fi
    echo "release test: $errors failures"
    exit 1
}

[ -f "$zip" ] || { fail "no $zip"; finish; }
name=$(basename "$zip" .zip)
case "$name" in
    *-win64) machine=8664 ;;
    *-win32) machine=14c ;;
    *) fail "$name names no architecture"; finish ;;
esac

# An empty folder of our own under the current (test) directory.
unpack="$PWD/release-unpacked"
rm -rf "$unpack"
mkdir -p "$unpack"
unzip -q "$zip" -d "$unpack" || { fail "unzip failed"; finish; }
listing=$(cd "$unpack" && find . -type f | sort | tr '\n' ' ')
expected="./$name/GUIDE.txt ./$name/orvane.exe "
if [ "$listing" = "$expected" ]; then ok "zip holds $expected"; else fail "zip holds '$listing', expected '$expected'"; fi
folder="$unpack/$name"
exe="$folder/orvane.exe"
[ -f "$exe" ] || finish

# PE header: "MZ", the offset of the "PE\0\0" signature at 0x3c, then the machine field.
pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
sig=$(od -An -tx1 -j "$pe" -N 6 "$exe" | tr -d ' \n')
if [ "$(head -c 2 "$exe")" = MZ ] && [ "${sig:0:8}" = 50450000 ]; then
    got=$(printf '%x' $((16#${sig:10:2}${sig:8:2})))
    if [ "$got" = "$machine" ]; then ok "Windows program for machine 0x$machine"; else fail "machine 0x$got, expected 0x$machine"; fi
else
    fail "orvane.exe is not a Windows program"
fi

if [ -n "$objdump" ] && command -v "$objdump" >/dev/null; then
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
    case " ${dlls,,}" in
        *" lib"*) fail "needs runtime DLLs beyond the system's: $dlls" ;;
        *) ok "imports only system DLLs: $dlls" ;;
    esac
fi

if head -c 3 "$folder/GUIDE.txt" | od -An -tx1 | grep -q 'ef bb bf' &&
    grep -q $'\r$' "$folder/GUIDE.txt" && grep -q 'orvane.ini' "$folder/GUIDE.txt"; then
    ok "GUIDE.txt is UTF-8 with CR LF and says where the settings live"
else
    fail "GUIDE.txt lacks its byte-order mark, its CR LF line ends or the settings file's name"
fi
# One guide for both interfaces: the English names with the Japanese ones, and the language key.
if grep -q 'Fit to Line (線に合わせる)' "$folder/GUIDE.txt" && grep -q '^ *Language=en' "$folder/GUIDE.txt"; then
    ok "GUIDE.txt names the commands in both languages and tells how to choose one"
else
    fail "GUIDE.txt lacks the commands' names in both languages or the Language key"
fi

# Start the program from the unpacked folder; no settings file exists there yet.
[ -e "$folder/orvane.ini" ] && fail "the zip came with a settings file"
"$run" --setup || { fail "Wine set-up failed"; finish; }
(cd "$folder" && exec "$run" "$exe") &
pid=$!

window=$(orvane_wait_main_window "$run" "$pid")
if [ -z "$window" ]; then
    fail "no visible main window 'Orvane' within $orvane_main_window_limit s"
    finish
fi
ok "main window is shown"

# The curve ruler of a first start is drawn in its default band colour, RGB (255, 204, 102).
geometry=$("$run" --exec xdotool getwindowgeometry --shell "$window")
eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$' <<<"$geometry")"
shot="$PWD/release-window.png"
found=
for _ in $(seq 1 10); do
    if "$run" --exec import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot" 2>/dev/null &&
        convert "$shot" -format %c histogram:info:- 2>/dev/null | grep -qi '#FFCC66'; then
        found=1
        break
    fi
    sleep 0.5
done
if [ -n "$found" ]; then ok "the ruler is drawn (${WIDTH}x${HEIGHT} at $X,$Y)"; else fail "no ruler colour in the window (see $shot)"; fi

# Esc in the main window ends the program, which writes its settings beside itself.
"$run" --exec xdotool windowfocus --sync "$window" key Escape >/dev/null 2>&1
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end on Esc within 20 s"
    finish
fi
wait "$pid"
rc=$?
pid=
if [ "$rc" -eq 0 ]; then ok "the program ended with exit code 0"; else fail "exit code $rc"; fi
ini="$folder/orvane.ini"
if [ -f "$ini" ]; then
    missing=
    for section in Mirelo MireloPos Scale ScalePos; do
        grep -q "^\[$section\]" "$ini" || missing+=" $section"
    done
    if [ -z "$missing" ]; then ok "orvane.ini written beside the program"; else fail "orvane.ini lacks sections:$missing"; fi
else
    fail "no orvane.ini beside the program after Esc"
fi
finish
