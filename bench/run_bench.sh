#!/usr/bin/env bash
# The batch mode's benchmark: `quillbox /D` against a plain `find` listing of the same
# directory and against the system-call floor (bench/syscall_floor.cpp: the same reads,
# lookups and writes with nothing else), the first run into a directory without a
# FILES.BBS, a degenerate tree, the block store without expanded memory, the progress
# screen in a terminal, and /CA, the index rebuild and /D for many areas. Every
# command of a set runs once per round, the rounds interleaved, and each figure is the
# median of the rounds. Timing comes from hyperfine when it is installed, else from
# /usr/bin/time; peak memory always from /usr/bin/time.
#
# usage: bench/run_bench.sh BUILD_DIR [--large] [--runs R] [--work DIR] [--timer time|hyperfine]
set -euo pipefail

BUILD=${1:?usage: run_bench.sh BUILD_DIR [--large] [--runs R] [--work DIR] [--timer time|hyperfine]}
shift
BUILD=$(cd "$BUILD" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
LARGE=0
RUNS=5
WORK="$BUILD/bench-work"
TIMER=auto
while [ $# -gt 0 ]; do
    case "$1" in
        --large) LARGE=1 ;;
        --runs) RUNS=$2; shift ;;
        --work) WORK=$2; shift ;;
        --timer) TIMER=$2; shift ;;
        *) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [ "$TIMER" = auto ]; then
    if command -v hyperfine >/dev/null 2>&1; then TIMER=hyperfine; else TIMER=time; fi
fi
[ -x /usr/bin/time ] || { echo "run_bench.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 2; }
command -v tmux >/dev/null 2>&1 || { echo "run_bench.sh: tmux is needed" >&2; exit 2; }
[ "$RUNS" -ge 1 ] 2>/dev/null || { echo "run_bench.sh: --runs takes a number" >&2; exit 2; }

QBX="$BUILD/quillbox"
GEN="$BUILD/make_workload"
FLOOR="$BUILD/syscall_floor"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
PROGRAM="$WORK/quillbox"       # a copy, so that its run log stays in the work directory
cp "$QBX" "$PROGRAM"
# The Windows build under wine, where both are there (make windows; QBX_WINDOWS_BUILD
# names another build directory): one more row, /D on the same workload.
WINDOWS_BUILD=${QBX_WINDOWS_BUILD:-$(dirname "$BUILD")/build-windows}
WINE_PROGRAM=""
if [ -x "$WINDOWS_BUILD/quillbox.exe" ] && { command -v wine64 || command -v wine; } >/dev/null 2>&1; then
    WINE_PROGRAM="$WORK/quillbox.exe"
    cp "$WINDOWS_BUILD/quillbox.exe" "$WINE_PROGRAM"
fi
RESULTS="$WORK/results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

log() { printf '%s\n' "$*" >&2; }

# A workload is made once and kept while its parameters and the generator stay the same.
workload() {  # NAME ARGS... -> prints the BBS root
    local name=$1; shift
    local root="$WORK/$name" stamp
    stamp="$(sha1sum "$GEN" | cut -c1-40) $*"
    if [ ! -f "$root.stamp" ] || [ "$(cat "$root.stamp")" != "$stamp" ]; then
        log "== writing workload $name ($*)"
        rm -f "$root.stamp"
        "$GEN" "$root" "$@" >/dev/null
        printf '%s' "$stamp" >"$root.stamp"
    fi
    printf '%s\n' "$root"
}

area_dir() {  # ROOT -> the files directory of its first area
    local d
    for d in "$1"/FILES/*/; do printf '%s\n' "${d%/}"; return; done
}

area_list() {  # ROOT EXTENSION -> the file list (SL2) or descriptions (EDF) of its first area
    local name
    name=$(basename "$(area_dir "$1")")
    printf '%s\n' "$1/BBS/DIRS/$name.$2"
}

# ---- the commands -------------------------------------------------------------------
# Each command has an id, a kind that tells how to run it, and up to three arguments.
declare -a CMD_ID=() CMD_KIND=() CMD_A=() CMD_B=() CMD_C=()
add() { CMD_ID+=("$1"); CMD_KIND+=("$2"); CMD_A+=("${3:-}"); CMD_B+=("${4:-}"); CMD_C+=("${5:-}"); }

# One run of a command; writes "wall user sys maxrss_kb" to the file given.
run_plain() {  # OUT SETUP DIR ENV... -- CMD...
    local out=$1 setup=$2 dir=$3; shift 3
    local envs=()
    while [ "$1" != "--" ]; do envs+=("$1"); shift; done
    shift
    [ -z "$setup" ] || (cd "$dir" && eval "$setup")
    if [ "$TIMER" = hyperfine ] && [ "${MEMORY_PASS:-0}" = 0 ]; then
        local json="$out.json" quoted="" prep=""
        printf -v quoted '%q ' env -i PATH=/usr/bin:/bin "${envs[@]}" "$@"
        [ -z "$setup" ] || prep="cd $(printf %q "$dir") && $setup"
        if ! (cd "$dir" && hyperfine --style none --runs 1 --shell=bash ${prep:+--prepare "$prep"} \
            --export-json "$json" -- "$quoted </dev/null >$(printf %q "$out.stdout")" >"$out.hyperfine" 2>&1); then
            log "run_bench.sh: in $dir, '$*' failed; see $out.hyperfine"
            exit 1
        fi
        # hyperfine's setup ran once more in --prepare; the one above is harmless.
        local mean user sys
        mean=$(sed -n 's/.*"mean": *\([0-9.eE+-]*\).*/\1/p' "$json" | head -1)
        user=$(sed -n 's/.*"user": *\([0-9.eE+-]*\).*/\1/p' "$json" | head -1)
        sys=$(sed -n 's/.*"system": *\([0-9.eE+-]*\).*/\1/p' "$json" | head -1)
        printf '%s %s %s -\n' "$mean" "$user" "$sys" >"$out"
    else
        local start end
        start=$EPOCHREALTIME
        if ! (cd "$dir" && env -i PATH=/usr/bin:/bin "${envs[@]}" /usr/bin/time -f '%U %S %M' -o "$out.time" \
            "$@" </dev/null >"$out.stdout"); then
            log "run_bench.sh: in $dir, '$*' failed (exit status and time in $out.time)"
            exit 1
        fi
        end=$EPOCHREALTIME
        printf '%s %s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')" \
            "$(cat "$out.time")" >"$out"
    fi
}

# The progress screen: the program runs in an 80 x 25 tmux terminal, timed inside it.
run_tmux() {  # OUT DIR DRIVE
    local out=$1 dir=$2 drive=$3
    local sock="qbxbench$$"
    local inner
    printf -v inner 'cd %q && env -i PATH=/usr/bin:/bin TERM=tmux-256color QUILLBOX_DRIVE_C=%q /usr/bin/time -f %q -o %q %q /D; tmux -L %q capture-pane -p >%q; tmux -L %q wait-for -S done' \
        "$dir" "$drive" '%e %U %S %M' "$out.time" "$PROGRAM" "$sock" "$out.screen" "$sock"
    local start end
    start=$EPOCHREALTIME
    tmux -L "$sock" -f "$HERE/tmux.conf" new-session -d -x 80 -y 25 "$inner"
    tmux -L "$sock" wait-for done
    end=$EPOCHREALTIME
    tmux -L "$sock" kill-server 2>/dev/null || true
    if ! grep -q 'Done :' "$out.screen"; then
        log "run_bench.sh: the progress screen was not drawn in tmux; see $out.screen"
        exit 1
    fi
    # The program's own wall time from inside the terminal; the outer one adds tmux's start.
    awk '{ printf "%s %s %s %s\n", $1, $2, $3, $4 }' "$out.time" >"$out"
    : "$start" "$end"
}

# Every list written is checked against the others of its workload and against the
# checksums that the build before the optimisations recorded.
record_output() {  # ROOT
    local list
    list="$(area_dir "$1")/FILES.BBS"
    printf '%s %s\n' "$(basename "$1")" "$(sha256sum "$list" | cut -c1-64)" >>"$RESULTS/checksums"
}

check_outputs() {
    local name sum count expected status=0
    while read -r name sum; do
        count=$(awk -v n="$name" '$1 == n { print $2 }' "$RESULTS/checksums" | sort -u | wc -l)
        if [ "$count" != 1 ]; then
            log "FILES.BBS of $name differs between runs"; status=1
        fi
        expected=$(awk -v n="$name" '$1 == n { print $2 }' "$HERE/expected_files_bbs.sha256" 2>/dev/null || true)
        if [ -n "$expected" ] && [ "$expected" != "$sum" ]; then
            log "FILES.BBS of $name is not the one the unoptimised build wrote"; status=1
        elif [ -n "$expected" ]; then
            log "FILES.BBS of $name: identical to the recorded checksum"
        fi
    done < <(sort -u -k1,1 "$RESULTS/checksums")
    return $status
}

run_one() {  # INDEX OUT
    local i=$1 out=$2
    local kind=${CMD_KIND[$i]} a=${CMD_A[$i]} b=${CMD_B[$i]} c=${CMD_C[$i]}
    case "$kind" in
        find) run_plain "$out" "" "$a" -- find "$a" -maxdepth 1 -type f -printf '%-12f %8s %TD %f\n' ;;
        floor) run_plain "$out" "" "$a" -- "$FLOOR" "$(area_list "$a" SL2)" "$(area_list "$a" EDF)" \
                   "$(area_dir "$a")" "$WORK/floor-$(basename "$a").out" ;;
        qbx) run_plain "$out" "" "$a/BBS" "QUILLBOX_DRIVE_C=$a" $b -- "$PROGRAM" /D
             record_output "$a" ;;
        # Drive C: by the path wine gives the host's root (Z:), in the Windows build's prefix.
        wine) run_plain "$out" "" "$a/BBS" "QUILLBOX_DRIVE_C=Z:$a" "QBX_WINEPREFIX=$WINDOWS_BUILD/wine-prefix" \
                  "HOME=$HOME" -- "$HERE/../cmake/wine_run.sh" "$WINE_PROGRAM" /D
              record_output "$a" ;;
        # Wine's own start-up: the same runner, a program that only prints its version.
        wine-start) run_plain "$out" "" "$a/BBS" "QUILLBOX_DRIVE_C=Z:$a" "QBX_WINEPREFIX=$WINDOWS_BUILD/wine-prefix" \
                        "HOME=$HOME" -- "$HERE/../cmake/wine_run.sh" "$WINE_PROGRAM" --version ;;
        first) run_plain "$out" "rm -f $(printf %q "$(area_dir "$a")/FILES.BBS")" "$a/BBS" "QUILLBOX_DRIVE_C=$a" \
                   -- "$PROGRAM" /D
               record_output "$a" ;;
        tmux) run_tmux "$out" "$a/BBS" "$a"
              record_output "$a" ;;
        # Another layout, or a master list too: its lists are not the recorded ones.
        styled) run_plain "$out" "" "$a/BBS" "QUILLBOX_DRIVE_C=$a" -- "$PROGRAM" /D $c ;;
        webfresh) run_plain "$out" "rm -rf $(printf %q "$b")" "$a/BBS" "QUILLBOX_DRIVE_C=$a" -- "$PROGRAM" /D "/WEB=$b" ;;
        ca) run_plain "$out" "" "$a/BBS" "QUILLBOX_DRIVE_C=$a" -- "$PROGRAM" /CA ;;
        # The start-up rebuilds the index; a command file of no areas gives /D nothing more.
        rebuild) run_plain "$out" "rm -f DATA/FILEDIR.SQX && : >QBX.CF" "$a/BBS" "QUILLBOX_DRIVE_C=$a" -- "$PROGRAM" /D ;;
        *) log "unknown kind $kind"; exit 1 ;;
    esac
}

# ---- the workloads ------------------------------------------------------------------
SIZES=(10000 100000)
[ "$LARGE" = 1 ] && SIZES+=(1000000)
for n in "${SIZES[@]}"; do
    bal=$(workload "bal-$n" --entries "$n")
    left=$(workload "left-$n" --entries "$n" --left-chain)
    add "find-$n" find "$(area_dir "$bal")"
    add "floor-$n" floor "$bal"
    add "d-$n" qbx "$bal" ""
    if [ -n "$WINE_PROGRAM" ] && [ "$n" -eq 10000 ]; then
        add "wine-$n" wine "$bal"
        add "winestart-$n" wine-start "$bal"
    fi
    add "first-$n" first "$bal"
    add "left-$n" qbx "$left" ""
    if [ "$n" -ge 100000 ]; then
        add "ems0-$n" qbx "$bal" "QUILLBOX_EMS_PAGES=0"
        add "tmux-$n" tmux "$bal"
        for style in BAR PLAIN DATED; do add "$style-$n" styled "$bal" "" "/STYLE=$style"; done
        add "all-$n" styled "$bal" "" "/ALL=$WORK/all-$n.txt"
        # The site written by the round before (every page unchanged), and into a DIR
        # emptied first.
        add "web-$n" styled "$bal" "" "/WEB=$WORK/web-$n"
        add "webfresh-$n" webfresh "$bal" "$WORK/webfresh-$n"
    fi
done
for m in 2000 20000; do
    areas=$(workload "areas-$m" --areas "$m" --entries 0)
    add "ca-$m" ca "$areas"
    add "rebuild-$m" rebuild "$areas"
done
# /D over many areas of empty lists: a lookup of an area per entry of QBX.CF.
dareas=$(workload "dareas-2000" --areas 2000 --entries 0)
add "d-areas-2000" qbx "$dareas" ""

# ---- the runs -----------------------------------------------------------------------
log "== timer: $TIMER; $RUNS rounds after one warm-up round; results in $RESULTS"
for round in $(seq 0 "$RUNS"); do
    log "== round $round of $RUNS"
    for i in "${!CMD_ID[@]}"; do
        run_one "$i" "$RESULTS/${CMD_ID[$i]}.$round"
    done
done
if [ "$TIMER" = hyperfine ]; then
    # Peak memory is not timing: one more pass under /usr/bin/time gives it.
    MEMORY_PASS=1
    for i in "${!CMD_ID[@]}"; do
        [ "${CMD_KIND[$i]}" = tmux ] && continue
        run_one "$i" "$RESULTS/${CMD_ID[$i]}.mem"
        awk '{ print $4 }' "$RESULTS/${CMD_ID[$i]}.mem" >"$RESULTS/${CMD_ID[$i]}.maxrss"
    done
fi

# Median of column COL over the timed rounds of an id (round 0 is the warm-up).
median() {  # ID COL
    local f vals=()
    for round in $(seq 1 "$RUNS"); do
        f="$RESULTS/$1.$round"
        vals+=("$(awk -v c="$2" '{ print $c }' "$f")")
    done
    printf '%s\n' "${vals[@]}" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
cpu() { awk -v u="$(median "$1" 2)" -v s="$(median "$1" 3)" 'BEGIN { printf "%.3f", u + s }'; }
peak() {
    if [ -f "$RESULTS/$1.maxrss" ]; then awk '{ printf "%.1f", $1 / 1024 }' "$RESULTS/$1.maxrss"
    else awk -v k="$(median "$1" 4)" 'BEGIN { printf "%.1f", k / 1024 }'; fi
}
ratio() { awk -v a="$(median "$1" 1)" -v b="$(median "$2" 1)" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The same with the median of a third command taken off the first: a run's own start-up.
ratio_less() { awk -v a="$(median "$1" 1)" -v s="$(median "$3" 1)" -v b="$(median "$2" 1)" 'BEGIN { if (b > 0) printf "%.2f", (a - s) / b; else print "-" }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "met" : "MISSED" }'; }

{
    printf '%-34s %9s %9s %8s  %-26s %6s %7s %s\n' figure "wall s" "cpu s" "peak MB" "ratio" "" target ""
    row() {  # LABEL ID RATIO_TEXT RATIO TARGET
        printf '%-34s %9.3f %9s %8s  %-26s %6s %7s %s\n' "$1" "$(median "$2" 1)" "$(cpu "$2")" "$(peak "$2")" \
            "$3" "$4" "$5" "${5:+$(verdict "$4" "${5#<=}")}"
    }
    also() {  # RATIO_TEXT RATIO TARGET: one more ratio of the row above
        printf '%-34s %9s %9s %8s  %-26s %6s %7s %s\n' "" "" "" "" "$1" "$2" "$3" "${3:+$(verdict "$2" "${3#<=}")}"
    }
    for n in "${SIZES[@]}"; do
        target=""
        floor_target=""
        if [ "$n" -ge 100000 ]; then target="<=1.5"; floor_target="<=1.15"; fi
        row "find listing, N=$n" "find-$n" "" "" ""
        row "system-call floor, N=$n" "floor-$n" "" "" ""
        row "quillbox /D, N=$n" "d-$n" "/D over find" "$(ratio "d-$n" "find-$n")" "$target"
        also "/D over the floor" "$(ratio "d-$n" "floor-$n")" "$floor_target"
        if [ -n "$WINE_PROGRAM" ] && [ "$n" -eq 10000 ]; then
            row "quillbox.exe /D under wine, N=$n" "wine-$n" "wine over the Linux /D" "$(ratio "wine-$n" "d-$n")" "<=3"
            also "less wine's start-up" "$(ratio_less "wine-$n" "d-$n" "winestart-$n")" "<=3"
            row "quillbox.exe --version under wine" "winestart-$n" "" "" ""
        fi
        row "/D, first run (no FILES.BBS)" "first-$n" "first run over later runs" "$(ratio "first-$n" "d-$n")" ""
        row "/D left chain, N=$n" "left-$n" "left chain over balanced" "$(ratio "left-$n" "d-$n")" "<=1.2"
        if [ "$n" -ge 100000 ]; then
            row "/D EMS_PAGES=0, N=$n" "ems0-$n" "TEMPF.\$\$\$ over EMS" "$(ratio "ems0-$n" "d-$n")" "<=2"
            row "/D progress screen (tmux), N=$n" "tmux-$n" "terminal over line mode" "$(ratio "tmux-$n" "d-$n")" "<=1.1"
            for style in BAR PLAIN DATED; do
                row "/D /STYLE=$style, N=$n" "$style-$n" "over the classic /D" "$(ratio "$style-$n" "d-$n")" "<=1.1"
            done
            row "/D /ALL (master list), N=$n" "all-$n" "over the classic /D" "$(ratio "all-$n" "d-$n")" "<=1.1"
            row "/D /WEB, site unchanged, N=$n" "web-$n" "over the classic /D" "$(ratio "web-$n" "d-$n")" "<=1.5"
            row "/D /WEB into an empty DIR" "webfresh-$n" "over the classic /D" "$(ratio "webfresh-$n" "d-$n")" "<=1.5"
            printf '%-34s %s MB unchanged, %s MB into an empty DIR (target <=16)\n' "peak memory of /D /WEB" \
                "$(peak "web-$n")" "$(peak "webfresh-$n")"
        fi
    done
    row "/CA, 2000 areas" "ca-2000" "" "" ""
    row "/CA, 20000 areas" "ca-20000" "20000 over 2000 areas" "$(ratio ca-20000 ca-2000)" "<=12"
    row "index rebuild, 2000 areas" "rebuild-2000" "" "" ""
    row "index rebuild, 20000 areas" "rebuild-20000" "20000 over 2000 areas" "$(ratio rebuild-20000 rebuild-2000)" "<=12"
    row "/D, 2000 areas" "d-areas-2000" "" "" ""
    if [ "$LARGE" = 1 ]; then
        printf '%-34s %s MB at N=1000000 (target <=16, flat in N: %s MB at N=100000)\n' "peak memory of /D" \
            "$(peak d-1000000)" "$(peak d-100000)"
        printf '%-34s %s MB at N=1000000 (target <=16, flat in N: %s MB at N=100000)\n' "peak memory of a first /D" \
            "$(peak first-1000000)" "$(peak first-100000)"
    fi
    printf '\nmedians of %s rounds (timer: %s); %s, %s cores, %s\n' "$RUNS" "$TIMER" \
        "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(nproc)" "$(uname -sr)"
} | tee "$WORK/table.txt"
sort -u "$RESULTS/checksums" >"$WORK/checksums.txt"
check_outputs
