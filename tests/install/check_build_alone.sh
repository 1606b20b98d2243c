#!/usr/bin/env bash
# `make` alone needs only CMake, Make and g++: with neither Ninja nor clang on PATH and
# with GoogleTest and Google Benchmark out of reach, it builds the program with Unix
# Makefiles, says once that the tests are not built and builds none; `make test-fast`
# in such a build fails instead of passing with no test.
# Usage: check_build_alone.sh (from anywhere; builds in a scratch directory)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$src/tests/install/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PATH with every command of this machine but Ninja and clang.
mkdir "$work/path"
for dir in /usr/local/bin /usr/bin /bin; do
    for f in "$dir"/*; do
        name=${f##*/}
        real=$(readlink -f "$f")
        case "$name ${real##*/}" in
            *ninja* | *clang*) continue ;;
        esac
        [ -e "$work/path/$name" ] || ln -s "$f" "$work/path/$name"
    done
done
PATH=$work/path command -v ninja >/dev/null && fail "ninja is still on the scratch PATH"
PATH=$work/path command -v clang++ >/dev/null && fail "clang++ is still on the scratch PATH"

build=$work/build
args="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
run_make() {
    env -u CC -u CXX -u CMAKE_GENERATOR PATH="$work/path" \
        make --no-print-directory -C "$src" BUILD="$build" CMAKE_ARGS="$args" "$@"
}
run_make build >"$work/build.out" 2>&1 || fail "make without ninja, clang and GoogleTest: $(tail -30 "$work/build.out")"

[ "$(grep -c 'GoogleTest not found: the tests are not built' "$work/build.out")" = 1 ] ||
    fail "make did not say once that the tests are not built: $(head -20 "$work/build.out")"
grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$build/CMakeCache.txt" ||
    fail "the build was not made with Unix Makefiles: $(grep CMAKE_GENERATOR: "$build/CMakeCache.txt")"
grep -q 'set(CMAKE_CXX_COMPILER_ID "GNU")' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
    fail "the build did not use g++"
built_tests=$(find "$build" -type f \( -name 'test_*' -o -name micro_bench \) -perm -u+x)
[ -z "$built_tests" ] || fail "test programs were built without GoogleTest: $built_tests"
check_runs "$build/quillbox" "$work/run" "$work/Quillbox.Log" \
    "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

if run_make test-fast >"$work/test.out" 2>&1; then
    fail "make test-fast passed in a build that has no tests"
fi
echo "build alone: ok (Unix Makefiles, g++, no GoogleTest)"
