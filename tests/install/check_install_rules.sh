#!/usr/bin/env bash
# cmake --install puts exactly the program, its manual page, its README and the systemd
# examples under the prefix (none of the test, demo or benchmark tools), the examples
# run the program where the package puts it, and the installed program runs.
# Usage: check_install_rules.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 src=$2 version=$3
. "$src/tests/install/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/quillbox-check

DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >"$work/install.out" ||
    fail "cmake --install: $(cat "$work/install.out")"
[ "$(cd "$work/stage" && find . -mindepth 1 -maxdepth 1)" = "./opt" ] ||
    fail "something was installed outside the prefix: $(cd "$work/stage" && find .)"
root=$work/stage$prefix
expect_files "$root" "bin/quillbox
share/doc/quillbox/README.md
share/doc/quillbox/examples/quillbox.service
share/doc/quillbox/examples/quillbox.timer
share/man/man1/quillbox.1"
cmp "$src/README.md" "$root/share/doc/quillbox/README.md" || fail "the installed README differs"
for f in quillbox.service quillbox.timer; do
    cmp "$src/examples/$f" "$root/share/doc/quillbox/examples/$f" || fail "the installed example $f differs"
done
check_examples "$root/share/doc/quillbox/examples"
cmp "$src/man/quillbox.1" "$root/share/man/man1/quillbox.1" || fail "the installed manual page differs"

check_runs "$root/bin/quillbox" "$work/run" "$work/Quillbox.Log" "$version"
echo "install rules: ok"
