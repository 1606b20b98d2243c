#!/usr/bin/env bash
# Runs every fuzz harness (or those named) for FUZZ_SECONDS each, side by side, from
# seeds written fresh by make_fuzz_seeds plus the corpus kept in BUILD/corpus/. Fails
# when any harness reports a finding: a crash, a sanitizer report, a leak or a hang
# (an input running longer than FUZZ_TIMEOUT seconds). The input that caused it is
# left in BUILD/findings/.
#   fuzz/run_fuzzers.sh BUILD [HARNESS...]
set -uo pipefail
build=${1:?usage: run_fuzzers.sh BUILD [HARNESS...]}
shift
# The harnesses change their current directory, so every path given them is absolute.
build=$(cd "$build" && pwd) || exit 1
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-30}
here=$(cd "$(dirname "$0")" && pwd)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(extraction area_list description_line command_file config)

declare -A max_len=([extraction]=40000 [area_list]=16384 [description_line]=300 [command_file]=4096
                    [config]=16384)

rm -rf "$build/seeds"
"$build/fuzz/make_fuzz_seeds" "$build/seeds" "${harnesses[@]}" >/dev/null || exit 1
mkdir -p "$build/findings" "$build/logs"

pids=()
for h in "${harnesses[@]}"; do
    mkdir -p "$build/corpus/$h"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -max_len="${max_len[$h]:-4096}" -dict="$here/dicts/$h.dict" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$h-" "$build/corpus/$h" "$build/seeds/$h" \
        >"$build/logs/$h.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
    h=${harnesses[$i]}
    if wait "${pids[$i]}"; then status=ok; else status=FINDING; failed=1; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$h.log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]*' "$build/logs/$h.log" | tail -1)
    echo "fuzz_$h: $status, ${runs:-?} runs, ${cov:-cov: ?} (log: $build/logs/$h.log)"
    if [ $status != ok ]; then
        grep -m1 -A30 -E 'ERROR|runtime error|qbx-fuzz|expected [0-9]+ bytes|terminate called' "$build/logs/$h.log" |
            head -40
        ls "$build/findings/$h-"* 2>/dev/null
    fi
done
exit $failed
