#!/usr/bin/env bash
# Builds everything twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test in both builds, builds the programs alone and runs the demo, cross-compiles both programs
# for Windows and runs them under Wine beside the Linux ones, and fuzzes each harness briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DORG_WERROR=ON -DORG_TESTS=ON -DORG_BENCH=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== plain build =="
run_build build/release -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build (address, undefined) =="
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORG_SANITIZE=ON
echo "== the two programs alone, configured by default on a machine without GoogleTest =="
cmake -S . -B build/programs -G Ninja -DORG_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build build/programs -j "$jobs"
echo "== the demo, which must leave the tracked examples as they are =="
bash scripts/demo.sh
if git rev-parse --git-dir >/dev/null 2>&1 && [ -n "$(git status --porcelain -- examples)" ]; then
    echo "the demo changed files in examples/" >&2
    exit 1
fi
echo "== Windows cross build, and the Windows programs run under Wine =="
bash scripts/windows.sh
bash scripts/wine-test.sh
echo "== fuzzing =="
bash scripts/fuzz.sh
echo "All tests passed."
