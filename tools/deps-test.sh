#!/usr/bin/env bash
# Checks the install step for 32-bit Wine against stand-in package tools, so that nothing is
# installed: what it asks dpkg and apt-get for, and that the test command stops with a clear
# message, before building anything, when 32-bit Wine cannot be had.
#
#   deps-test.sh
#
# The stand-ins (dpkg, dpkg-query, apt-get, locale, id, sudo) lie first on PATH and log every
# call; their answers come from the variables each case sets.
set -u

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
errors=0
fail() { echo "FAIL: $*"; errors=$((errors + 1)); }

stubs="$work/bin"
mkdir -p "$stubs"
log="$work/calls"
# STUB_WINE32: installed | missing | installs (missing until apt-get installs it);
# STUB_I386: yes when the architecture is enabled; STUB_APT_FAILS: package whose install fails.
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/bash
pkg=${!#}
if [ "$pkg" = wine32:i386 ]; then
    case $STUB_WINE32 in
        installed) echo "install ok installed" ;;
        installs) [ -f "$STUB_STATE/wine32" ] && echo "install ok installed" || exit 1 ;;
        *) exit 1 ;;
    esac
else
    echo "install ok installed"
fi
EOF
cat >"$stubs/dpkg" <<'EOF'
#!/bin/bash
echo "dpkg $*" >>"$STUB_LOG"
case $1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) [ "$STUB_I386" = yes ] && echo i386; exit 0 ;;
    --add-architecture) exit 0 ;;
    *) exit 2 ;;
esac
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$STUB_LOG"
[ "$1" = install ] || exit 0
for p in "$@"; do [ "$p" = "$STUB_APT_FAILS" ] && exit 100; done
for p in "$@"; do [ "$p" = wine32:i386 ] && touch "$STUB_STATE/wine32"; done
exit 0
EOF
printf '#!/bin/bash\necho ja_JP.utf8\n' >"$stubs/locale"
printf '#!/bin/bash\necho 0\n' >"$stubs/id"
printf '#!/bin/bash\necho "sudo $*" >>"$STUB_LOG"\nexit 1\n' >"$stubs/sudo"
chmod +x "$stubs"/*
# The 32-bit loader whose presence the step checks after installing.
touch "$work/wine"
chmod +x "$work/wine"

# Runs the install step in a fresh shell with the stand-ins: install_step WINE32 I386 APT_FAILS
install_step() {
    rm -f "$log" "$work/wine32"
    touch "$log"
    env PATH="$stubs:$PATH" STUB_LOG="$log" STUB_STATE="$work" STUB_WINE32="$1" STUB_I386="$2" \
        STUB_APT_FAILS="$3" bash -c '. "$1/deps.sh"; orvane_wine32_loader=$2; orvane_install_missing wine32' \
        deps "$tools" "$work/wine" >"$work/out" 2>&1
}

# Package-manager calls that change the system, in order, one per line.
changes() { grep -v -e '--print-' "$log" | sed 's/ -y / /'; }

# wine32   i386  failing package  exit  calls that change the system
cases=(
    "installs no - 0 dpkg --add-architecture i386|apt-get update|apt-get install wine32:i386"
    "installs yes - 0 apt-get update|apt-get install wine32:i386"
    "missing yes wine32:i386 1 apt-get update|apt-get install wine32:i386"
    "missing no - 1 dpkg --add-architecture i386|apt-get update|apt-get install wine32:i386"
    "installed no - 0 "
)
for row in "${cases[@]}"; do
    read -r wine32 i386 failing want_rc want <<<"$row"
    name="wine32 $wine32, i386 enabled: $i386, failing install: $failing"
    install_step "$wine32" "$i386" "$failing"
    rc=$?
    got=$(changes | paste -sd'|')
    [ "$rc" = "$want_rc" ] || fail "$name: exit $rc, expected $want_rc ($(cat "$work/out"))"
    [ "$got" = "$want" ] || fail "$name: calls '$got', expected '$want'"
    if [ "$want_rc" = 1 ] && ! grep -q '32-bit Wine (wine32:i386) could not be installed' "$work/out"; then
        fail "$name: no message naming 32-bit Wine: $(cat "$work/out")"
    fi
done

# The test command itself: with the install failing, and with installing turned off while
# 32-bit Wine is missing, it fails at once and says why. It runs from a copy, so that a test
# command that went on would find no sources to build.
mkdir -p "$work/checkout/tools"
cp "$tools/test.sh" "$tools/deps.sh" "$work/checkout/tools/"
for skip in 0 1; do
    rm -f "$log"
    touch "$log"
    out=$(env PATH="$stubs:$PATH" STUB_LOG="$log" STUB_STATE="$work" STUB_WINE32=missing STUB_I386=yes \
        STUB_APT_FAILS=wine32:i386 ORVANE_SKIP_INSTALL=$skip timeout 120 bash "$work/checkout/tools/test.sh" 2>&1)
    rc=$?
    [ "$rc" = 1 ] || fail "test.sh with ORVANE_SKIP_INSTALL=$skip: exit $rc, expected 1"
    grep -q 'wine32:i386' <<<"$out" && grep -q 'win32 build' <<<"$out" ||
        fail "test.sh with ORVANE_SKIP_INSTALL=$skip: no message naming 32-bit Wine: $out"
    grep -q 'configure and build' <<<"$out" && fail "test.sh with ORVANE_SKIP_INSTALL=$skip went on to build"
done

if [ "$errors" -eq 0 ]; then
    echo "deps test passed"
    exit 0
fi
echo "deps test: $errors failures"
exit 1
