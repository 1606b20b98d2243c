#!/bin/bash
# quillbox.exe under wine on the demo BBS, placed where its DOS paths point (C:\BBS and
# C:\FILES on wine's drive C:, no QUILLBOX_DRIVE_C), against the Linux build on the
# same BBS: every FILES.BBS and QBX.CF byte for byte the same. Then what a user meets
# at the edges: --version, a usage error (64), no configuration (1), a run that cannot
# write an area's list keeping the old one (3, no temporary left), and a list whose
# target another program holds open without letting it be replaced, put in place once
# that program lets go.
#   end_to_end.sh WINDOWS_BUILD LINUX_BUILD SOURCE_DIR
set -u
win_build=$1 linux_build=$2 source_dir=$3
exe=$win_build/quillbox.exe
holder=$win_build/tests/hold_file.exe
run=$source_dir/cmake/wine_run.sh
for f in "$exe" "$holder" "$linux_build/quillbox" "$linux_build/make_demo_bbs"; do
  if [ ! -x "$f" ]; then echo "missing: $f (make windows and make build first)"; exit 1; fi
done
unset QUILLBOX_DRIVE_C
# The run log beside the BBS, not beside the program in the build.
export QUILLBOX_LOG='C:\BBS\QUILLBOX.LOG'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_code() {  # what, expected, actual
  if [ "$2" != "$3" ]; then fail "$1: exit code $3, expected $2"; else echo "ok: $1 (exit $3)"; fi
}

work=$(mktemp -d "$win_build/end_to_end.XXXXXX")
trap '[ -n "${QBX_KEEP_E2E:-}" ] || rm -rf "$work"' EXIT

# --version, which also makes the wine prefix when there is none.
version=$("$run" "$exe" --version </dev/null 2>"$work/err")
expect_code "--version" 0 $?
[ "$version" = "$("$linux_build/quillbox" --version)" ] || fail "--version: '$version'"

prefix=${QBX_WINEPREFIX:-$win_build/wine-prefix}
drive=$prefix/drive_c
"$linux_build/make_demo_bbs" "$work/demo" >/dev/null || { fail "make_demo_bbs"; exit 1; }
cp -a "$work/demo" "$work/linux"
rm -rf "$drive/BBS" "$drive/FILES" "$drive/EMPTY"
cp -a "$work/demo/BBS" "$work/demo/FILES" "$drive/"
mkdir -p "$drive/EMPTY"

# The same BBS, one run of each build.
(cd "$work/linux/BBS" && QUILLBOX_DRIVE_C=$work/linux QUILLBOX_LOG=$work/linux.log "$linux_build/quillbox" /A </dev/null >"$work/linux.out" 2>&1)
expect_code "Linux /A" 0 $?
(cd "$drive/BBS" && "$run" "$exe" /A </dev/null >"$work/wine.out" 2>&1)
code=$?
expect_code "quillbox.exe /A" 0 $code
[ $code -eq 0 ] || cat "$work/wine.out"
compare_lists() {  # what
  local same=1
  cmp -s "$work/linux/BBS/QBX.CF" "$drive/BBS/QBX.CF" || { fail "$1: QBX.CF differs"; same=0; }
  for list in "$work"/linux/FILES/*/FILES.BBS; do
    area=$(basename "$(dirname "$list")")
    cmp -s "$list" "$drive/FILES/$area/FILES.BBS" || { fail "$1: FILES/$area/FILES.BBS differs"; same=0; }
  done
  [ $same -eq 1 ] && echo "ok: $1: QBX.CF and every FILES.BBS as the Linux build's"
}
compare_lists "demo BBS"

(cd "$drive/BBS" && "$run" "$exe" /NOSUCHOPTION </dev/null >"$work/usage.out" 2>&1)
expect_code "usage error" 64 $?
(cd "$drive/EMPTY" && "$run" "$exe" /A </dev/null >"$work/noconfig.out" 2>&1)
expect_code "no configuration" 1 $?

# An area whose file list is unusable: its list is not written, the old one stays,
# nothing is left beside it, the other areas are written, and the run says so (3).
cp -a "$drive/FILES/GAMES/FILES.BBS" "$work/games.old"
cp -a "$drive/BBS/DIRS/GAMES.SL2" "$work/games.sl2"
head -c 5 "$work/games.sl2" >"$drive/BBS/DIRS/GAMES.SL2"
echo "changed" >>"$drive/FILES/GAMES/FILES.BBS"
cp -a "$drive/FILES/GAMES/FILES.BBS" "$work/games.old"
(cd "$drive/BBS" && "$run" "$exe" /A </dev/null >"$work/failing.out" 2>&1)
expect_code "an area that cannot be written" 3 $?
cmp -s "$work/games.old" "$drive/FILES/GAMES/FILES.BBS" || fail "the old GAMES list was not kept"
ls -A "$drive/FILES/GAMES" | grep -q '\.qbx' && fail "a temporary was left in FILES/GAMES"
cmp -s "$work/linux/FILES/UTILS/FILES.BBS" "$drive/FILES/UTILS/FILES.BBS" || fail "UTILS not written"
cp -a "$work/games.sl2" "$drive/BBS/DIRS/GAMES.SL2"

# A list's target held open by another program that does not let it be deleted (a node,
# a virus scanner): waited for, and put in place once the holder lets go.
echo "changed" >>"$drive/FILES/UTILS/FILES.BBS"
rm -f "$drive/held"
"$run" "$holder" 'C:\FILES\UTILS\FILES.BBS' open 'C:\held' </dev/null >"$work/holder.out" 2>&1 &
holder_pid=$!
for _ in $(seq 1 200); do [ -e "$drive/held" ] && break; sleep 0.1; done
[ -e "$drive/held" ] || fail "the holder did not start"
(cd "$drive/BBS" && "$run" "$exe" /A </dev/null >"$work/held.out" 2>&1) &
run_pid=$!
sleep 3
ls -A "$drive/FILES/UTILS" | grep -q '\.qbx' || echo "note: no temporary waiting beside the held list"
rm -f "$drive/held"
wait $holder_pid
wait $run_pid
code=$?
expect_code "a held list, let go" 0 $code
[ $code -eq 0 ] || cat "$work/held.out"
compare_lists "after the held list"
ls -A "$drive/FILES/UTILS" | grep -q '\.qbx' && fail "a temporary was left in FILES/UTILS"

rm -rf "$drive/BBS" "$drive/FILES" "$drive/EMPTY"
if [ $failures -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "every check passed"
