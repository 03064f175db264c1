#!/usr/bin/env bash
# Installs the Debian packages and the locale that building, running and testing Orvane need.
#
# Sourced by tools/test.sh and tools/run.sh; run as root or with sudo. Run by itself:
#   bash tools/deps.sh

orvane_packages=(
    cmake ninja-build g++ python3
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    doctest-dev libgsl-dev
    wine wine64 fonts-wine
    xvfb x11-utils xdotool imagemagick
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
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

# Installs the packages that are missing and makes the ja_JP.UTF-8 locale; false on failure.
orvane_install_missing() {
    local missing=() p
    export DEBIAN_FRONTEND=noninteractive
    for p in "${orvane_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "=== installing: ${missing[*]}"
        orvane_as_root apt-get update </dev/null || return 1
        orvane_as_root apt-get install -y "${missing[@]}" </dev/null || return 1
    fi
    # Wine shows the program's Japanese menus and dialogs only in a Japanese locale.
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
        echo "=== generating the ja_JP.UTF-8 locale"
        if [ -f /etc/locale.gen ] && grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
            orvane_as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen || return 1
        elif ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
            echo 'ja_JP.UTF-8 UTF-8' | orvane_as_root tee -a /etc/locale.gen >/dev/null || return 1
        fi
        orvane_as_root locale-gen </dev/null || return 1
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    orvane_install_missing
fi
