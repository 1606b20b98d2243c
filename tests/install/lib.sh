# Helpers of the install checks (sourced).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# expect_files DIR EXPECTED: the files and links below DIR, one relative path a line,
# sorted, are exactly EXPECTED.
expect_files() {
    local actual
    actual=$(cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    [ "$actual" = "$2" ] || fail "files below $1:
$actual
expected:
$2"
}

# check_runs BINARY RUNDIR LOG VERSION: the installed program, started with no
# configuration to be found, ends with a message about it instead of crashing, and
# its log's start entry names VERSION. The log is looked for at LOG (QUILLBOX_LOG)
# and in the program's directory.
check_runs() {
    local binary=$1 rundir=$2 log=$3 version=$4 code=0 out
    [ -x "$binary" ] || fail "$binary is not an executable file"
    mkdir -p "$rundir"
    out=$(cd "$rundir" && env -i PATH=/usr/bin:/bin HOME="$rundir" TERM=dumb QUILLBOX_LOG="$log" \
        "$binary" </dev/null 2>&1) || code=$?
    case $code in
        0 | 1) ;;
        *) fail "$binary without a configuration ended with exit code $code: $out" ;;
    esac
    grep -qi 'config' <<<"$out" || fail "$binary without a configuration said: $out"
    local found=
    for f in "$log" "$(dirname "$binary")/Quillbox.Log"; do
        [ -f "$f" ] && grep -q " Quillbox $version started"$'\r'"\$" "$f" && found=$f
    done
    [ -n "$found" ] || fail "no log with the start entry \"Quillbox $version started\" at $log or beside $binary"
}

# check_examples DIR: the systemd service runs /D (which keeps QBX.CF as edited) of the
# program where the package installs it, quietly, and the timer starts that service.
check_examples() {
    local service=$1/quillbox.service timer=$1/quillbox.timer
    grep -qx 'ExecStart=/usr/bin/quillbox /D --quiet' "$service" ||
        fail "$service does not run /usr/bin/quillbox /D --quiet"
    grep -qx 'Type=oneshot' "$service" || fail "$service is not a oneshot service"
    grep -q '^OnCalendar=' "$timer" || fail "$timer has no OnCalendar="
    grep -qx 'WantedBy=timers.target' "$timer" || fail "$timer is not wanted by timers.target"
    # Where systemd is installed, it reads both without a complaint about their syntax.
    if command -v systemd-analyze >/dev/null; then
        local out
        out=$(cd "$1" && systemd-analyze verify ./quillbox.service ./quillbox.timer 2>&1 |
            grep -v -e 'is not executable' -e "Command 'man " || true)
        [ -z "$out" ] || fail "systemd-analyze verify: $out"
    fi
}
