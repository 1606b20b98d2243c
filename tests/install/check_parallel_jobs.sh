#!/usr/bin/env bash
# The build's parallel jobs: one per core, at most one per 1.5 GB of the memory
# available (MemAvailable, or a cgroup limit's rest when that is less), at least one;
# `make` takes that unless JOBS is given.
# Usage: check_parallel_jobs.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$src/tests/install/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gb=1048576  # kB
# cores, MemAvailable in kB (- for none), cgroup memory.max (- for no cgroup), memory.current, expected
cases="
16 $((24 * gb)) - - 16
16 $((12 * gb)) - - 8
16 $((3 * gb / 2 * 3 - 1)) - - 2
4 $((100 * gb)) - - 4
8 $((1 * gb)) - - 1
8 - - - 8
8 $((64 * gb)) $((6 * gb * 1024)) $((3 * gb * 1024)) 2
8 $((64 * gb)) max $((3 * gb * 1024)) 8
8 $((4 * gb)) $((60 * gb * 1024)) 0 2
8 $((64 * gb)) $((1 * gb * 1024)) $((2 * gb * 1024)) 1
"
while read -r cores avail max current expected; do
    [ -n "$cores" ] || continue
    rm -rf "$work/cg" "$work/meminfo"
    if [ "$avail" != - ]; then printf 'MemTotal: 1 kB\nMemAvailable: %s kB\n' "$avail" >"$work/meminfo"; fi
    if [ "$max" != - ]; then
        mkdir "$work/cg"
        echo "$max" >"$work/cg/memory.max"
        echo "$current" >"$work/cg/memory.current"
    fi
    got=$(QBX_CORES=$cores QBX_MEMINFO=$work/meminfo QBX_CGROUP=$work/cg sh "$src/tools/parallel_jobs.sh")
    [ "$got" = "$expected" ] || fail "$cores cores, MemAvailable $avail kB, cgroup $max/$current: $got jobs, not $expected"
done <<<"$cases"

# make takes the count unless JOBS is given; on fixed figures, since the memory
# available changes while other programs run.
printf 'MemTotal: 1 kB\nMemAvailable: %s kB\n' $((6 * gb)) >"$work/meminfo"
rm -rf "$work/cg"
export QBX_CORES=16 QBX_MEMINFO=$work/meminfo QBX_CGROUP=$work/cg
jobs_of_make() {
    printf 'include %s/Makefile\nshow-jobs:\n\t@echo $(JOBS)\n' "$src" >"$work/show.mk"
    # Not the JOBS of a make this check runs under (its MAKEFLAGS pass it on).
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u JOBS ${JOBS_ENV:+JOBS=$JOBS_ENV} \
        make --no-print-directory -s -C "$src" -f "$work/show.mk" show-jobs "$@"
}
[ "$(jobs_of_make)" = "$(sh "$src/tools/parallel_jobs.sh")" ] || fail "make chose $(jobs_of_make) jobs"
[ "$(jobs_of_make JOBS=3)" = 3 ] || fail "make JOBS=3 chose $(jobs_of_make JOBS=3)"
[ "$(JOBS_ENV=5 jobs_of_make)" = 5 ] || fail "JOBS=5 make chose $(JOBS_ENV=5 jobs_of_make)"
echo "parallel jobs: ok"
