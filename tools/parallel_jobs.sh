#!/bin/sh
# Prints how many compilers a build may run at once: one per core, but no more than
# one per 1.5 GB of the memory available — the system's MemAvailable, or what the
# cgroup's memory limit still leaves, whichever is less — and at least one. A compiler
# of a test file takes about 500 MB and more at its peak, and the machine may be shared.
# QBX_CORES, QBX_MEMINFO and QBX_CGROUP stand in for nproc, /proc/meminfo and
# /sys/fs/cgroup (for the tests).
cores=${QBX_CORES:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
meminfo=${QBX_MEMINFO:-/proc/meminfo}
cgroup=${QBX_CGROUP:-/sys/fs/cgroup}

kb=$(awk '/^MemAvailable:/ { print $2; exit }' "$meminfo" 2>/dev/null)
if [ -r "$cgroup/memory.max" ] && [ -r "$cgroup/memory.current" ]; then
    max=$(cat "$cgroup/memory.max")
    current=$(cat "$cgroup/memory.current")
    if [ "$max" != max ]; then
        left=$(((max - current) / 1024))
        [ "$left" -ge 0 ] || left=0
        if [ -z "$kb" ] || [ "$left" -lt "$kb" ]; then kb=$left; fi
    fi
fi

jobs=$cores
if [ -n "$kb" ]; then
    by_memory=$((kb / 1572864))
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
echo "$jobs"
