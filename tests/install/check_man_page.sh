#!/usr/bin/env bash
# The manual page formats without a single groff warning, on the terminal devices and
# the default one, fits a terminal of 80 columns (as man formats it with MANWIDTH=80:
# lines of 78, where the examples must fit too), has a KEYS section, and names every
# environment variable the program reads.
# Usage: check_man_page.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$src/tests/install/lib.sh"
page=$src/man/quillbox.1

command -v groff >/dev/null || fail "groff not found (Debian package groff-base)"
for device in "" -Tutf8 -Tascii; do
    warnings=$(groff -man -ww -z $device "$page" 2>&1) || fail "groff $device failed: $warnings"
    [ -z "$warnings" ] || fail "groff -man -ww -z ${device:-(default device)}:
$warnings"
done

text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)

wide=$(groff -man -Tascii -P-cbou -rLL=78n -rLT=78n "$page" 2>/dev/null | awk 'length > 80')
[ -z "$wide" ] || fail "lines wider than 80 columns at MANWIDTH=80:
$wide"
grep -qx 'KEYS' <<<"$text" || fail "the manual page has no KEYS section"
# The variables the code reads: names passed to an environment Get(...) and every
# QUILLBOX_ name (the drive variables are built from a prefix).
names=$(grep -rhoE 'Get\("[A-Z][A-Z0-9_]*"\)|"QUILLBOX_[A-Z0-9_]*"' "$src/src" |
    sed -E 's/^Get\("//; s/"\)?$//; s/^"//' | LC_ALL=C sort -u)
[ -n "$names" ] || fail "found no environment variable in the sources: the pattern is out of date"
for name in $names; do
    grep -qF "$name" <<<"$text" || fail "the manual page does not mention $name"
done
echo "manual page: ok ($(echo $names))"
