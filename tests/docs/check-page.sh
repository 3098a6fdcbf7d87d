#!/usr/bin/env bash
# A manual page renders without a warning from groff (all warnings on) or from man as lintian
# runs it, and has a NAME line that whatis/apropos can read.
#   tests/docs/check-page.sh PAGE
set -euo pipefail
page=$1

# -k: the pages may hold UTF-8 (the window's Russian button names), which preconv reads.
warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { printf 'groff warns about %s:\n%s\n' "$page" "$warnings"; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { printf 'man warns about %s:\n%s\n' "$page" "$warnings"; exit 1; }

lexgrog "$page" >/dev/null || { echo "whatis cannot read the NAME line of $page"; exit 1; }
echo "check-page: $page renders without warnings"
