#!/usr/bin/env bash
# make_demo_bbs answers --help with its usage, refuses an option (or none, or two
# directories) with its usage instead of taking it for a directory, writes a demo BBS
# into a new or empty directory or over a demo BBS, and leaves any other directory as
# it is.
# Usage: check_demo_tool.sh MAKE_DEMO_BBS
set -euo pipefail
tool=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$src/tests/install/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# args | exit code | a line of its output | where
cases="
--help|0|usage: make_demo_bbs [--] DIRECTORY|out
-h|0|usage: make_demo_bbs [--] DIRECTORY|out
--bogus|64|make_demo_bbs: unknown option --bogus|err
-x demo|64|make_demo_bbs: unknown option -x|err
|64|make_demo_bbs: no directory given|err
one two|64|make_demo_bbs: one directory only|err
"
while IFS='|' read -r args code line where; do
    [ -n "$code" ] || continue
    rc=0
    # shellcheck disable=SC2086
    "$tool" $args >out 2>err || rc=$?
    [ "$rc" = "$code" ] || fail "make_demo_bbs $args: exit code $rc, not $code"
    grep -qxF -- "$line" "$where" || fail "make_demo_bbs $args: no line \"$line\" in: $(cat out err)"
    [ "$code" = 0 ] || grep -qx 'usage: make_demo_bbs \[--\] DIRECTORY' err || fail "make_demo_bbs $args: no usage"
    leftover=$(find . -mindepth 1 ! -name out ! -name err)
    [ -z "$leftover" ] || fail "make_demo_bbs $args made: $leftover"
done <<<"$cases"

# A directory of that name after --, a new one, and a demo written over.
for dir in -odd new new; do
    "$tool" -- "$dir" >out 2>err || fail "make_demo_bbs -- $dir: $(cat err)"
    [ -f "$dir/BBS/CONFIG.SL2" ] || fail "make_demo_bbs -- $dir wrote no BBS"
    [ "$(cat out)" = "$dir/BBS" ] || fail "make_demo_bbs -- $dir printed $(cat out)"
done

# Anything else is left as it was.
mkdir precious && echo keep >precious/notes.txt
echo keep >plain
for dir in precious plain; do
    rc=0
    "$tool" "$dir" >out 2>err || rc=$?
    [ "$rc" = 1 ] || fail "make_demo_bbs $dir: exit code $rc"
    grep -q "^make_demo_bbs: $dir " err || fail "make_demo_bbs $dir said: $(cat err)"
done
[ "$(cat precious/notes.txt)" = keep ] && [ "$(ls precious)" = notes.txt ] && [ "$(cat plain)" = keep ] ||
    fail "a directory that is no demo BBS was changed"
echo "demo tool: ok"
