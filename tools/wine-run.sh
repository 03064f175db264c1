#!/usr/bin/env bash
# Runs a Windows program under Wine with a Wine prefix and a headless X display kept in the build tree.
#
#   wine-run.sh PROGRAM.exe [ARGS...]      run the program; exits with its exit code
#   wine-run.sh --exec COMMAND [ARGS...]   run a native command (a test driver, xdotool, import)
#                                           with DISPLAY, WINEPREFIX and the Wine settings exported
#   wine-run.sh --setup                    only create the prefix and start the display
#   wine-run.sh --prefix                   only create the prefix (a copy, with a template)
#
# Wine runs in the Japanese locale (ja_JP.UTF-8), or in ORVANE_WINE_LANG when that is set.
# The build tree is ORVANE_BUILD_DIR, or the nearest folder holding CMakeCache.txt above the
# current directory or above the program. In it live wineprefix/ (made once: 20 s here, minutes
# on a loaded machine) and wine-run/ (the shared Xvfb's pid, display number and log, and the
# lock that serialises set-up). The prefix is 64-bit, or 32-bit for a build tree whose CMake
# cache says ORVANE_WINEARCH=win32 (the i686 build); ORVANE_WINEARCH overrides that. A prefix
# of the other architecture is made anew. With ORVANE_USE_DISPLAY=1 and DISPLAY set, the
# existing display is used instead of an Xvfb. ORVANE_XVFB_DISPLAY=N starts a new Xvfb on
# display :N (the caller keeps the numbers of its runs apart); without it, the Xvfb takes the
# first free number. A live Xvfb recorded for the build tree is kept either way. With
# ORVANE_PREFIX_TEMPLATE naming a finished prefix of the same architecture, a missing prefix
# is made as a copy of it.
# tools/wine-stop.sh ends the Xvfb and the prefix's wineserver.
set -u

die() { echo "wine-run.sh: $*" >&2; exit 125; }

mode=run
case "${1:-}" in
    --exec) mode=exec; shift ;;
    --setup) mode=setup; shift ;;
    --prefix) mode=prefix; shift ;;
    -h|--help) sed -n '2,22s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
if [ "$mode" != setup ] && [ "$mode" != prefix ] && [ $# -lt 1 ]; then
    die "usage: wine-run.sh PROGRAM.exe [ARGS...] | --exec COMMAND [ARGS...] | --setup | --prefix"
fi

# The nearest ancestor of $1 (itself included) that holds CMakeCache.txt.
find_build_dir() {
    local dir
    dir=$(cd "$1" 2>/dev/null && pwd -P) || return 1
    while [ -n "$dir" ]; do
        if [ -f "$dir/CMakeCache.txt" ]; then
            printf '%s\n' "$dir"
            return 0
        fi
        [ "$dir" = / ] && break
        dir=$(dirname "$dir")
    done
    return 1
}

if [ -n "${ORVANE_BUILD_DIR:-}" ]; then
    mkdir -p "$ORVANE_BUILD_DIR" || die "cannot create $ORVANE_BUILD_DIR"
    build=$(cd "$ORVANE_BUILD_DIR" && pwd -P)
else
    build=$(find_build_dir "$PWD") ||
        { [ "$mode" = run ] && build=$(find_build_dir "$(dirname "$1")"); } ||
        die "no build tree (CMakeCache.txt) above $PWD; set ORVANE_BUILD_DIR"
fi

# Wine keeps nothing in $HOME with the settings below, but refuses to start without one.
if [ -z "${HOME:-}" ]; then
    HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
    export HOME=${HOME:-$build}
fi
state="$build/wine-run"
mkdir -p "$state" || die "cannot create $state"
export WINEPREFIX="$build/wineprefix"

# The prefix's architecture: the nearest CMake cache at or above the build folder records the
# tree's (a folder inside a build tree, such as the end-to-end suite's, shares its tree's).
wine_arch() {
    local dir=$build arch
    while [ -n "$dir" ]; do
        if [ -f "$dir/CMakeCache.txt" ]; then
            arch=$(sed -n 's/^ORVANE_WINEARCH:[A-Z]*=//p' "$dir/CMakeCache.txt" | head -n 1)
            printf '%s\n' "${arch:-win64}"
            return
        fi
        [ "$dir" = / ] && break
        dir=$(dirname "$dir")
    done
    echo win64
}
export WINEARCH=${ORVANE_WINEARCH:-$(wine_arch)}
case $WINEARCH in win32|win64) ;; *) die "ORVANE_WINEARCH must be win32 or win64, not '$WINEARCH'" ;; esac

# The loader of the prefix's own architecture. Debian's `wine` takes the 32-bit loader whenever
# wine32 is installed, which starts a 64-bit program as a second process through start.exe:
# the program would not be the process this script becomes, nor have its pid.
if [ "$WINEARCH" = win64 ]; then
    loader=$(command -v wine64 2>/dev/null) ||
        { [ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64; } || loader=wine
elif [ -x /usr/lib/wine/wine ]; then
    loader=/usr/lib/wine/wine
elif [ -x /usr/lib/wine/wine64 ]; then
    # Debian's layout without its 32-bit half.
    die "32-bit Wine is not installed: a win32 prefix needs the wine32:i386 package" \
        "(dpkg --add-architecture i386; apt-get update; apt-get install wine32:i386)"
else
    loader=wine
fi
export WINEDEBUG=-all
# No Mono or Gecko download prompts, and no menu entries or file associations written to $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes its locale, and with it the user interface language, from LANG and LC_ALL: a
# Japanese one when the system has it, or ORVANE_WINE_LANG (en_US.UTF-8, say) for another.
if [ -n "${ORVANE_WINE_LANG:-}" ]; then
    # Wine knows locales by name that the system may not have: the shell's own complaint is
    # no error.
    export LANG=$ORVANE_WINE_LANG LC_ALL=$ORVANE_WINE_LANG 2>/dev/null
elif locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
else
    jp_missing=1
fi
# How long the wineserver (and with it Wine's desktop process) outlives its last program.
persist=${ORVANE_WINESERVER_PERSIST:-30}
# Limits for the set-up steps, wide enough for a loaded 2-core machine: there a first prefix
# took over two minutes. They only keep a stuck step from waiting for ever.
prefix_limit=${ORVANE_PREFIX_TIMEOUT:-900}
xvfb_limit=60

# Whether pid $1 is alive and is the Xvfb this script started.
is_our_xvfb() {
    local cmd
    [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] || return 1
    cmd=$(tr '\0' ' ' <"/proc/$1/cmdline")
    case "$cmd" in "Xvfb -displayfd 3 "*) ;; *) return 1 ;; esac
}

display_answers() {
    xdpyinfo -display "$1" >/dev/null 2>&1 || xset -display "$1" q >/dev/null 2>&1
}

# Starts the shared Xvfb unless a live one is recorded; sets DISPLAY.
ensure_xvfb() {
    local pid="" num=""
    [ -f "$state/xvfb.pid" ] && pid=$(cat "$state/xvfb.pid")
    [ -f "$state/xvfb.display" ] && num=$(cat "$state/xvfb.display")
    if [ -n "$num" ] && is_our_xvfb "$pid" && display_answers ":$num"; then
        export DISPLAY=":$num"
        return 0
    fi
    rm -f "$state/xvfb.pid" "$state/xvfb.display" "$state/xvfb.fd"
    command -v Xvfb >/dev/null || die "Xvfb is not installed (apt-get install xvfb)"
    # -displayfd tells the display number back: the first free one, or the one asked for;
    # -terminate ends the server a while after its last client (Wine's desktop process) has gone.
    local fixed=() where="a free display"
    if [ -n "${ORVANE_XVFB_DISPLAY:-}" ]; then
        [[ "$ORVANE_XVFB_DISPLAY" =~ ^[0-9]+$ ]] ||
            die "ORVANE_XVFB_DISPLAY must be a display number, not '$ORVANE_XVFB_DISPLAY'"
        fixed=(":$ORVANE_XVFB_DISPLAY")
        where="display :$ORVANE_XVFB_DISPLAY (ORVANE_XVFB_DISPLAY; is it in use?)"
    fi
    setsid Xvfb -displayfd 3 "${fixed[@]}" -screen 0 "${ORVANE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
        -terminate 120 \
        3>"$state/xvfb.fd" </dev/null >"$state/xvfb.log" 2>&1 &
    pid=$!
    local deadline=$((SECONDS + xvfb_limit))
    while [ "$SECONDS" -le "$deadline" ]; do
        num=$(tr -dc '0-9' <"$state/xvfb.fd" 2>/dev/null)
        if [ -n "$num" ] && display_answers ":$num"; then
            echo "$pid" >"$state/xvfb.pid"
            echo "$num" >"$state/xvfb.display"
            export DISPLAY=":$num"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    die "Xvfb did not start on $where within $xvfb_limit s (see $state/xvfb.log)"
}

# The font faces the program and the dialogs ask for, drawn with the IPA Gothic fonts.
write_font_registry() {
    local reg="$state/fonts.reg" gothic pgothic
    gothic=IPAGothic
    pgothic=IPAPGothic
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        local face
        for face in "MS Gothic" "ＭＳ ゴシック" "MS Mincho" "ＭＳ 明朝"; do
            printf '"%s"="%s"\r\n' "$face" "$gothic"
        done
        # MS UI Gothic is proportional, like IPA P Gothic; the fixed-width face cuts dialog texts.
        for face in "MS UI Gothic" "MS PGothic" "ＭＳ Ｐゴシック" "MS PMincho" "ＭＳ Ｐ明朝" "Meiryo" "メイリオ" "Meiryo UI"; do
            printf '"%s"="%s"\r\n' "$face" "$pgothic"
        done
        # Without a window manager Wine draws captions and frames itself, as Windows would.
        # Unmanaged windows: with no window manager Wine would wait two seconds for one at
        # every hide or destroy of a managed window.
        printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n"Managed"="N"\r\n'
        printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
        printf '"MS Shell Dlg"="MS UI Gothic"\r\n"MS Shell Dlg 2"="MS UI Gothic"\r\n'
        # Faces that stay Latin (Wine's own Tahoma and friends) fall back to IPA Gothic for
        # the characters they lack.
        printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
        for face in "Tahoma" "Tahoma Bold" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" \
                    "Segoe UI" "Lucida Sans Unicode" "Arial" "Courier New" "Times New Roman" \
                    "MS Sans Serif"; do
            # REG_MULTI_SZ as hex(7): UTF-16LE strings, each ended by NUL, then a final NUL.
            printf '"%s"=hex(7):%s\r\n' "$face" \
                "$(printf 'ipag.ttf,IPAGothic\0\0' | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
                   tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
        done
    } | iconv -f UTF-8 -t UTF-16LE >"$reg.body" || die "iconv failed"
    printf '\xff\xfe' | cat - "$reg.body" >"$reg" && rm -f "$reg.body"
    timeout "$prefix_limit" "$loader" regedit /S "$(winepath_of "$reg")" </dev/null >>"$state/prefix.log" 2>&1
}

winepath_of() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }

# Creates the prefix once; a marker file holding its architecture tells later runs that it is
# complete. A marker without one comes from a time when every prefix was 64-bit.
ensure_prefix() {
    local made=
    if [ -f "$WINEPREFIX/.orvane-ready" ]; then
        made=$(cat "$WINEPREFIX/.orvane-ready")
        [ "${made:-win64}" = "$WINEARCH" ] && return 0
    fi
    command -v "$loader" >/dev/null || die "wine is not installed (apt-get install wine wine64)"
    [ -n "${jp_missing:-}" ] &&
        echo "wine-run.sh: no ja_JP.UTF-8 locale; Japanese menus need it (locale-gen)" >&2
    wineserver -k >/dev/null 2>&1
    timeout 60 wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    local template=${ORVANE_PREFIX_TEMPLATE:-}
    if [ -n "$template" ] && [ "$(cat "$template/.orvane-ready" 2>/dev/null)" = "$WINEARCH" ]; then
        # A copy of a finished prefix takes seconds where a new one takes half a minute or
        # more. Wine's libraries in system32 and syswow64 (1.1 of the 1.3 GB), which Wine only
        # maps and never writes, are hard links to the template's; the rest is copied. The
        # copy's wineserver finds its own socket folder: the template's record of its own is
        # left out.
        echo "wine-run.sh: copying $WINEARCH Wine prefix $template to $WINEPREFIX" >&2
        local copy="$WINEPREFIX.copy.$$" libs=drive_c/windows lib
        if mkdir -p "$copy" &&
            tar -C "$template" --exclude="./$libs/system32" --exclude="./$libs/syswow64" \
                --exclude=./wineserver -cf - . 2>"$state/prefix.log" | tar -C "$copy" -xf - 2>>"$state/prefix.log"; then
            for lib in system32 syswow64; do
                [ -d "$template/$libs/$lib" ] || continue
                cp -al "$template/$libs/$lib" "$copy/$libs/" 2>>"$state/prefix.log" || { lib=failed; break; }
            done
            [ "$lib" != failed ] && mv "$copy" "$WINEPREFIX" && return 0
        fi
        rm -rf "$copy" "$WINEPREFIX"
        echo "wine-run.sh: copying the prefix failed (see $state/prefix.log); making a new one" >&2
    fi
    echo "wine-run.sh: creating $WINEARCH Wine prefix $WINEPREFIX" >&2
    timeout "$prefix_limit" "$loader" wineboot -i </dev/null >"$state/prefix.log" 2>&1 ||
        die "wineboot failed or took over $prefix_limit s (see $state/prefix.log)"
    write_font_registry || die "font registry import failed (see $state/prefix.log)"
    timeout "$prefix_limit" wineserver -w
    echo "$WINEARCH" >"$WINEPREFIX/.orvane-ready"
}

# Starts a lasting wineserver and Wine's system processes detached from our output, so that
# they never hold the pipe a test runner reads. Leaves them alone when they already run.
ensure_server() {
    wineserver "-p$persist" </dev/null >/dev/null 2>&1
    case $? in
        0) "$loader" wineboot </dev/null >>"$state/prefix.log" 2>&1 ;;  # a new server: boot the session
        2) ;;                                                      # one is running already
        *) die "wineserver failed to start" ;;
    esac
}

setup() {
    exec 8>"$state/lock" || die "cannot open $state/lock"
    flock 8 || die "cannot lock $state/lock"
    if [ "${ORVANE_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        :
    elif [ "$mode" = prefix ] && [ -f "${ORVANE_PREFIX_TEMPLATE:-/nonexistent}/.orvane-ready" ]; then
        :  # a copy needs no display
    else
        ensure_xvfb
    fi
    ensure_prefix
    [ "$mode" = prefix ] || ensure_server
    flock -u 8
    exec 8>&-
}

setup
case $mode in
    setup|prefix) exit 0 ;;
    exec) exec "$@" ;;
    run) exec "$loader" "$@" ;;
esac
