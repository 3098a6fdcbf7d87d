#!/usr/bin/env bash
# Builds the Debian package of a configured build and checks it without installing it: its
# control fields and file list, lintian, the manual pages, the programs and the completion run
# from the unpacked tree.
#   scripts/check-package.sh [build-dir]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

version=$("$build/cli/fgprime" --version | sed 's/^fgprime //')
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "fgprime_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
[ "$(field Package)" = fgprime ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the programs say $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = math ] || fail "Section: $(field Section)"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
[ -z "$(field Homepage)" ] || fail "Homepage: $(field Homepage), where none was meant"
# dpkg-shlibdeps found what the two programs link, and no OpenSSL: fgprime encodes on its own.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6widgets6; do
  grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(field Depends)"
done
! grep -qxF libssl3 <<<"$depends" || fail "Depends names libssl3: $(field Depends)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "the Description has no long part"

# Exactly these files, nothing of the tests or benchmarks.
expected="./usr/bin/Project1
./usr/bin/fgprime
./usr/share/applications/Project1.desktop
./usr/share/bash-completion/completions/fgprime
./usr/share/doc/fgprime/README.md
./usr/share/doc/fgprime/changelog.gz
./usr/share/doc/fgprime/copyright
./usr/share/icons/hicolor/128x128/apps/Project1.png
./usr/share/icons/hicolor/16x16/apps/Project1.png
./usr/share/icons/hicolor/24x24/apps/Project1.png
./usr/share/icons/hicolor/32x32/apps/Project1.png
./usr/share/icons/hicolor/48x48/apps/Project1.png
./usr/share/icons/hicolor/scalable/apps/Project1.svg
./usr/share/man/man1/Project1.1.gz
./usr/share/man/man1/fgprime.1.gz
./usr/share/zsh/vendor-completions/_fgprime"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "the package holds other files than expected:$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$files") | sed -n 's/^[<>]/\n&/p' | tr -d '\n')"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
  fail "files above are not owned by root"

# Errors and warnings fail; what lintian only mentions (info) does not.
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (above)"

root="$work/root"
dpkg-deb -x "$deb" "$root"

[ "$(field Version)" = "$(zcat "$root/usr/share/doc/fgprime/changelog.gz" | sed -nE '1s/^fgprime \(([^)]+)\).*/\1/p')" ] ||
  fail "packaging/changelog's first entry is not for version $version"

for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about ${page#"$root"}: $warnings"
  warnings=$(zcat "$page" | groff -k -Tutf8 -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about ${page#"$root"}: $warnings"
done

# man finds the pages by name where the package puts them.
for name in fgprime Project1; do
  [ "$(MANPATH="$root/usr/share/man" man -w "$name")" = "$root/usr/share/man/man1/$name.1.gz" ] ||
    fail "man does not find $name(1) in the package"
done

# The programs run from the unpacked tree, stripped, with the libraries the control file names.
fgprime="$root/usr/bin/fgprime"
[ "$("$fgprime" --version)" = "fgprime $version" ] || fail "the packaged fgprime --version: $("$fgprime" --version)"
found=$("$fgprime" --bits 64 --seed 1 --quiet)
[ "$found" = "$("$build/cli/fgprime" --bits 64 --seed 1 --quiet)" ] ||
  fail "the packaged fgprime found $found, the built one another prime"
! ldd "$root/usr/bin/Project1" | grep 'not found' || fail "Project1 misses libraries (above)"
# The window starts and keeps running until timeout ends it (124), on Qt's display-less platform.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$root/usr/bin/Project1" >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the packaged Project1 ended with status $status within 2 s of its start"

loaded=$(bash -c 'source "$1" && complete -p fgprime' _ "$root/usr/share/bash-completion/completions/fgprime") ||
  fail "the bash completion does not load"
[ "$loaded" = "complete -F _fgprime fgprime" ] || fail "the bash completion registers: $loaded"
zsh -n "$root/usr/share/zsh/vendor-completions/_fgprime" || fail "the zsh completion does not parse"
desktop-file-validate "$root/usr/share/applications/Project1.desktop" || fail "the desktop entry is not valid"

echo "check-package: $(basename "$deb") holds $(wc -l <<<"$files") files; lintian, the pages, the programs and the completion pass"
