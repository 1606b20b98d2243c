#!/usr/bin/env bash
# make test-web: the web site checked in headless Chromium (check_site.mjs) — today the
# site of render_web_fixture, which writes it through the web renderers together with
# the classic list of each of its areas.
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
[ -x "$build/render_web_fixture" ] || missing+=("$build/render_web_fixture (make builds it)")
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

out="$build/web-fixture"
"$build/render_web_fixture" "$out" >/dev/null
CHROMIUM=$chromium node "$here/check_site.mjs" --site "$out/site" --classic "$out/classic" \
    --links 'https://bbs.example.org/files/{area}/{name}?via=web&x=1'
