#!/usr/bin/env bash
# Short fuzzing pass for the test command: builds the libFuzzer harnesses with clang in
# build/fuzz, then fuzzes each harness for a bounded time (FUZZ_SECONDS, default 20) starting
# from the corpus kept in fuzz/corpus.
# New inputs go to a scratch folder under build/fuzz; the corpus in the repository is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: skipped, clang++ not found (install clang and libclang-rt-14-dev)"
    exit 0
fi
build=build/fuzz
# A quarantine far larger than one input's allocations only costs speed: freed memory is still
# held back long enough to catch a use after free within the same input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DORG_FUZZ=ON -DORG_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers
scratch=$build/run
rm -rf "$scratch"
for harness in song listing smf arrange; do
    exe=$build/fuzz/fuzz_$harness
    mkdir -p "$scratch/$harness/new" "$scratch/$harness/artifacts"
    common=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$scratch/$harness/artifacts/")
    # Song texts beyond 2 KB reach no code that shorter ones miss (the kept corpus cut to 2048
    # bytes covers every edge it covers whole), and cost the fuzzer in proportion to their length.
    if [ "$harness" = song ]; then common+=(-max_len=2048); fi
    echo "fuzz_$harness: fuzzing for ${seconds}s"
    "$exe" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
           "$scratch/$harness/new" "fuzz/corpus/$harness" 2>"$scratch/$harness/fuzz.log" || {
        tail -n 60 "$scratch/$harness/fuzz.log"
        echo "fuzz_$harness: finding saved in $scratch/$harness/artifacts/"
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "$scratch/$harness/fuzz.log" | sed "s/^/fuzz_$harness: /"
done
echo "fuzz: every harness ran without a finding"
