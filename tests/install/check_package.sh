#!/usr/bin/env bash
# `make install` honours PREFIX and DESTDIR; `make package` makes a Debian package with
# the program, the compressed manual page, the README, the copyright file and the
# changelog, its version the project's and its dependencies computed, that lintian
# passes without an error, a warning or a hardening tag; as root, the package installs
# with dpkg, the program runs, and the package removes cleanly. Nothing is left
# installed.
# Usage: check_package.sh (from anywhere; it uses the source tree it is in and ./build)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$src/tests/install/lib.sh"
cd "$src"

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

make --no-print-directory install PREFIX=/opt/qbx DESTDIR="$work/stage" >"$work/make.out" 2>&1 ||
    fail "make install: $(cat "$work/make.out")"
expect_files "$work/stage" "opt/qbx/bin/quillbox
opt/qbx/share/doc/quillbox/README.md
opt/qbx/share/doc/quillbox/examples/quillbox.service
opt/qbx/share/doc/quillbox/examples/quillbox.timer
opt/qbx/share/man/man1/quillbox.1"
make --no-print-directory install DESTDIR="$work/default" >"$work/make.out" 2>&1 ||
    fail "make install: $(cat "$work/make.out")"
expect_files "$work/default" "usr/local/bin/quillbox
usr/local/share/doc/quillbox/README.md
usr/local/share/doc/quillbox/examples/quillbox.service
usr/local/share/doc/quillbox/examples/quillbox.timer
usr/local/share/man/man1/quillbox.1"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/CMakeCache.txt"
rm -f build/quillbox_*.deb
make --no-print-directory package >"$work/package.out" 2>&1 || fail "make package: $(cat "$work/package.out")"
debs=(build/quillbox_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "make package made no build/quillbox_${version}_*.deb"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillbox ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's is $version"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
maintainer=$(field Maintainer)
grep -qE '^[^<]+ <[^>]+@[^>]+>$' <<<"$maintainer" || fail "Maintainer: $maintainer"
depends=", $(field Depends)"
for lib in libc6 libstdc++6; do
    [[ $depends == *", $lib (>= "* ]] || fail "Depends lacks $lib: $(field Depends)"
done
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description: $(field Description)"

dpkg-deb -x "$deb" "$work/unpacked"
expect_files "$work/unpacked" "usr/bin/quillbox
usr/share/doc/quillbox/README.md
usr/share/doc/quillbox/changelog.gz
usr/share/doc/quillbox/copyright
usr/share/doc/quillbox/examples/quillbox.service
usr/share/doc/quillbox/examples/quillbox.timer
usr/share/lintian/overrides/quillbox
usr/share/man/man1/quillbox.1.gz"
check_examples "$work/unpacked/usr/share/doc/quillbox/examples"
# The changelog's latest entry is this version, signed by the package's maintainer,
# and the copyright file names the same contact.
changelog=$(gzip -dc "$work/unpacked/usr/share/doc/quillbox/changelog.gz")
[ "$(head -1 <<<"$changelog")" = "quillbox ($version) unstable; urgency=medium" ] ||
    fail "the changelog begins: $(head -1 <<<"$changelog")"
grep -q "^ -- $maintainer  " <<<"$changelog" || fail "the changelog's entry is not signed by $maintainer"
grep -qx "Upstream-Contact: $maintainer" "$work/unpacked/usr/share/doc/quillbox/copyright" ||
    fail "the copyright file does not name $maintainer"

# Lintian: no error, no warning, and none of its hardening tags at any level.
command -v lintian >/dev/null || fail "lintian not found (Debian package lintian)"
rc=0
lintian -I -E --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 || rc=$?
# 1 is a tag of an error; 2 and above, lintian itself failed.
[ $rc -le 1 ] || fail "lintian failed ($rc): $(cat "$work/lintian.out")"
tags=$(grep -E '^(E|W): |^.: [^ ]+: hardening-' "$work/lintian.out" || true)
[ -z "$tags" ] || fail "lintian on $deb:
$tags"
gzip -dc "$work/unpacked/usr/share/man/man1/quillbox.1.gz" | cmp - man/quillbox.1 ||
    fail "the packaged manual page is not the compressed man/quillbox.1"
dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qvx 'root/root' && fail "files in the package not owned by root"

if [ "$(id -u)" -ne 0 ]; then
    echo "package: ok (dpkg -i and -r need root: not tried)"
    exit 0
fi
status() { dpkg-query -W -f='${db:Status-Status}' quillbox 2>/dev/null || true; }
case $(status) in
    "" | not-installed) ;;
    *)
        echo "package: ok (a quillbox package is on this machine, $(status): dpkg -i and -r not tried)"
        exit 0
        ;;
esac

# The program writes its log beside itself when that directory is writable; today's
# build may not honour QUILLBOX_LOG, so a log it leaves in /usr/bin is removed too.
stray_log=
[ -e /usr/bin/Quillbox.Log ] || stray_log=/usr/bin/Quillbox.Log
cleanup() {
    case $(status) in
        "" | not-installed) ;;
        *) dpkg -r quillbox >/dev/null 2>&1 || true ;;
    esac
    [ -z "$stray_log" ] || rm -f "$stray_log"
    rm -rf "$work"
}
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.out")"
[ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' quillbox)" = "installed $version" ] ||
    fail "after dpkg -i: $(dpkg-query -W -f='${db:Status-Status} ${Version}' quillbox)"
[ "$(command -v quillbox)" = /usr/bin/quillbox ] || fail "quillbox is not /usr/bin/quillbox on PATH"
check_runs /usr/bin/quillbox "$work/run" "$work/Quillbox.Log" "$version"
if command -v man >/dev/null; then
    [ "$(man -w quillbox 2>/dev/null)" = /usr/share/man/man1/quillbox.1.gz ] ||
        fail "man -w quillbox: $(man -w quillbox 2>&1)"
fi
dpkg -r quillbox >"$work/dpkg.out" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.out")"
for f in /usr/bin/quillbox /usr/share/man/man1/quillbox.1.gz /usr/share/doc/quillbox; do
    [ ! -e "$f" ] || fail "$f is still there after dpkg -r"
done
case $(status) in
    "" | not-installed) ;;
    *) fail "after dpkg -r the package is $(status)" ;;
esac
echo "package: ok ($deb installed, run and removed)"
