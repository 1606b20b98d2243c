#!/usr/bin/env bash
# make test-web: web sites checked in headless Chromium (check_site.mjs) against the
# classic lists of their areas: the site `quillbox /D /WEB=DIR` writes for the demo BBS
# (with a header, a footer, /NEW and /URL) and for a BBS with 1,200 entries in one
# area, each beside the FILES.BBS the same run writes; and the site of
# render_web_fixture, whose areas hold the texts that need escaping, written through
# the renderers alone.
# Usage: run.sh BUILD [--if-present]
#   --if-present  a missing tool skips the check (with a line saying so) instead of
#                 failing it, and the npm packages are not installed
# The browser is $CHROMIUM, else chromium or chromium-browser on PATH.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD [--if-present]}" && pwd)
if_present=false
[ "${2:-}" = --if-present ] && if_present=true
here=$(cd "$(dirname "$0")" && pwd)

missing=()
command -v node >/dev/null || missing+=("node (Debian: nodejs)")
command -v npm >/dev/null || missing+=("npm (Debian: npm)")
command -v java >/dev/null || missing+=("java, for the Nu Html Checker (Debian: default-jre-headless)")
chromium=${CHROMIUM:-}
if [ -z "$chromium" ]; then
    chromium=$(command -v chromium || command -v chromium-browser || true)
fi
[ -n "$chromium" ] && [ -x "$chromium" ] ||
    missing+=("chromium (Debian: chromium; or CHROMIUM=/path/to/the/browser)")
for tool in quillbox make_demo_bbs make_workload render_web_fixture; do
    [ -x "$build/$tool" ] || missing+=("$build/$tool (make builds it)")
done
if [ ${#missing[@]} -eq 0 ] && [ ! -f "$here/node_modules/.package-lock.json" ] && $if_present; then
    missing+=("the npm packages of tests/web (make test-web installs them: npm ci)")
fi
if [ ${#missing[@]} -gt 0 ]; then
    if $if_present; then
        echo "test-web skipped: it needs ${missing[*]}"
        exit 0
    fi
    for m in "${missing[@]}"; do echo "test-web: missing $m" >&2; done
    exit 1
fi

# The packages as package-lock.json has them; their install scripts are not run (the
# checker's would fetch a Java of its own).
if [ ! -f "$here/node_modules/.package-lock.json" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund)
fi

out="$build/web-check"
rm -rf "$out"
mkdir -p "$out"
links='https://bbs.example.org/files/{area}/{name}?via=web&x=1'
check() {  # NAME SITE CLASSIC
    echo "== test-web: $1"
    CHROMIUM=$chromium node "$here/check_site.mjs" --site "$2" --classic "$3" --links "$links"
}
# quillbox /D /WEB on a BBS made by TOOL; its lists are the classic ones.
site_of() {  # TOOL ROOT ARGS...
    local tool=$1 root=$2
    shift 2
    "$build/$tool" "$root" "$@" >/dev/null
    (cd "$root/BBS" && env QUILLBOX_DRIVE_C="$root" QUILLBOX_LOG="$root/quillbox.log" "$build/quillbox" /D \
        "/WEB=$root/site" /NEW=36500 "/URL=$links" "/HEADER=$here/fixture/header.txt" \
        "/FOOTER=$here/fixture/footer.txt" /TITLE="Demo Board: file areas" </dev/null >"$root/quillbox.out")
}

site_of make_demo_bbs "$out/demo"
check "the demo BBS" "$out/demo/site" "$out/demo/FILES"
site_of make_workload "$out/big" --entries 1200
check "1,200 entries in one area" "$out/big/site" "$out/big/FILES"
"$build/render_web_fixture" "$out/fixture" >/dev/null
check "the renderers' fixture" "$out/fixture/site" "$out/fixture/classic"
