#!/usr/bin/env bash
# Installs a built configuration into a temporary prefix and checks what lands there: the program
# and the command-line tool, a valid desktop entry that names the program and its icon, and the
# padlock at every size of the icon theme (each PNG of the size its folder says).
#   scripts/check-install.sh [build-dir]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }

[ -x "$prefix/bin/Project1" ] || fail "bin/Project1 is missing or not executable"
[ -x "$prefix/bin/fgprime" ] || fail "bin/fgprime is missing or not executable"
"$prefix/bin/fgprime" --version >/dev/null || fail "the installed fgprime does not run"

entry="$prefix/share/applications/Project1.desktop"
[ -f "$entry" ] || fail "share/applications/Project1.desktop is missing"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=Project1' "$entry" || fail "the desktop entry does not start Project1"
grep -qx 'Icon=Project1' "$entry" || fail "the desktop entry does not name the icon Project1"

icons="$prefix/share/icons/hicolor"
for size in 16 24 32 48 128; do
  png="$icons/${size}x${size}/apps/Project1.png"
  [ -f "$png" ] || fail "${png#"$prefix"/} is missing"
  # A PNG's width and height are the big-endian 32-bit words at bytes 16 and 20.
  read -r width height < <(od -An -j16 -N8 -tu1 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$width $height" = "$size $size" ] || fail "${png#"$prefix"/} is ${width}x${height}"
done
grep -q '<svg' "$icons/scalable/apps/Project1.svg" 2>/dev/null || fail "the scalable icon is missing"

echo "check-install: Project1, fgprime, the desktop entry and icons install under a prefix"
