#!/usr/bin/env bash
# Makes the release zips orvane-VERSION-win64.zip and orvane-VERSION-win32.zip in build/release/.
#
#   bash tools/release.sh
#
# Builds the release_zip target of build/win64 and build/win32 (configuring them when needed);
# each zip holds one folder with the static, stripped orvane.exe and GUIDE.txt. Packages are
# installed as by tools/test.sh unless ORVANE_SKIP_INSTALL=1. The unpack-and-start test of a
# zip is the ctest test release.unpack_and_start of its build tree (run by tools/test.sh).
set -u -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
out="$root/build/release"
fail() { echo "release.sh: $*" >&2; exit 1; }

if [ "${ORVANE_SKIP_INSTALL:-0}" != 1 ]; then
    # shellcheck source=tools/deps.sh
    . "$root/tools/deps.sh"
    orvane_install_missing || fail "installing the packages failed"
fi

version=$(sed -n 's/^project(Orvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
mkdir -p "$out"
for arch in win64 win32; do
    case $arch in win64) bits=64 ;; win32) bits=32 ;; esac
    dir="$root/build/$arch"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw$bits.cmake" \
        </dev/null >/dev/null || fail "configuring $arch failed"
    cmake --build "$dir" --target release_zip </dev/null || fail "building the $arch zip failed"
    zip="$dir/orvane-$version-$arch.zip"
    [ -f "$zip" ] || fail "$zip was not made"
    cp "$zip" "$out/" || exit 1
    echo "=== $out/$(basename "$zip")"
    unzip -l "$zip" | sed 's/^/    /'
done
