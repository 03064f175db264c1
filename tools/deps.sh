#!/usr/bin/env bash
# Installs the Debian packages and the locale that building, running and testing Orvane need.
#
# Sourced by tools/test.sh (which also asks for 32-bit Wine) and tools/run.sh; run as root or
# with sudo. Run by itself (add wine32 for 32-bit Wine too):
#   bash tools/deps.sh [wine32]

orvane_packages=(
    cmake ninja-build g++ python3
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    doctest-dev libgsl-dev
    wine wine64 fonts-wine
    xvfb x11-utils xdotool imagemagick
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    openbox
    fonts-ipafont-gothic locales
    zip unzip
)

orvane_as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo -E "$@"
    else
        echo "deps.sh: need root or sudo to run: $*" >&2
        return 1
    fi
}

# 32-bit Wine, for the tests of the win32 build: Debian's wine32 of the i386 architecture, the
# 32-bit loader beside wine64's.
orvane_wine32_package=wine32:i386
orvane_wine32_loader=/usr/lib/wine/wine

orvane_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'
}

# True when 32-bit Wine is installed and its loader is there.
orvane_have_wine32() {
    if command -v dpkg-query >/dev/null; then
        orvane_installed "$orvane_wine32_package" && [ -x "$orvane_wine32_loader" ]
    else
        [ -x "$orvane_wine32_loader" ]
    fi
}

# Installs the packages that are missing and makes the ja_JP.UTF-8 locale; with the argument
# wine32 also 32-bit Wine, enabling the i386 architecture first where it is not. False, with a
# message that names what failed, on failure.
orvane_install_missing() {
    local missing=() p wine32=
    export DEBIAN_FRONTEND=noninteractive
    for p in "${orvane_packages[@]}"; do
        orvane_installed "$p" || missing+=("$p")
    done
    [ "${1:-}" = wine32 ] && ! orvane_have_wine32 && wine32=1
    if [ -n "$wine32" ] && [ "$(dpkg --print-architecture)" != i386 ] &&
        ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "=== enabling the i386 architecture (for $orvane_wine32_package)"
        orvane_as_root dpkg --add-architecture i386 </dev/null ||
            { echo "deps.sh: dpkg --add-architecture i386 failed" >&2; return 1; }
    fi
    if [ ${#missing[@]} -gt 0 ] || [ -n "$wine32" ]; then
        orvane_as_root apt-get update </dev/null || { echo "deps.sh: apt-get update failed" >&2; return 1; }
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "=== installing: ${missing[*]}"
        orvane_as_root apt-get install -y "${missing[@]}" </dev/null ||
            { echo "deps.sh: installing ${missing[*]} failed" >&2; return 1; }
    fi
    if [ -n "$wine32" ]; then
        echo "=== installing: $orvane_wine32_package"
        if ! orvane_as_root apt-get install -y "$orvane_wine32_package" </dev/null || ! orvane_have_wine32; then
            echo "deps.sh: 32-bit Wine ($orvane_wine32_package) could not be installed" >&2
            return 1
        fi
    fi
    # Wine shows the program's Japanese menus and dialogs only in a Japanese locale.
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
        echo "=== generating the ja_JP.UTF-8 locale"
        if [ -f /etc/locale.gen ] && grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
            orvane_as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen || return 1
        elif ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
            echo 'ja_JP.UTF-8 UTF-8' | orvane_as_root tee -a /etc/locale.gen >/dev/null || return 1
        fi
        orvane_as_root locale-gen </dev/null || { echo "deps.sh: locale-gen failed" >&2; return 1; }
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    orvane_install_missing "$@"
fi
