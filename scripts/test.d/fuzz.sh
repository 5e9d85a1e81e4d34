#!/usr/bin/env bash
# Short fuzzing pass for the test command: builds the libFuzzer harnesses with clang in
# build/fuzz, replays every minimised regression input, then fuzzes each harness for a
# bounded time (FUZZ_SECONDS, default 20) starting from the corpus kept in fuzz/corpus.
# New inputs go to a scratch folder under build/fuzz; the corpus in the repository is only read.
set -euo pipefail
cd "$(dirname "$0")/../.."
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
found=0
for harness in song listing smf arrange; do
    exe=$build/fuzz/fuzz_$harness
    if [ ! -x "$exe" ]; then
        echo "fuzz_$harness: not built (its library is not in this tree yet)"
        continue
    fi
    found=$((found + 1))
    mkdir -p "$scratch/$harness/new" "$scratch/$harness/artifacts"
    common=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$scratch/$harness/artifacts/")
    if [ -n "$(ls -A "fuzz/regressions/$harness" 2>/dev/null)" ]; then
        "$exe" "${common[@]}" -runs=0 "fuzz/regressions/$harness" 2>"$scratch/$harness/replay.log" || {
            tail -n 40 "$scratch/$harness/replay.log"
            echo "fuzz_$harness: a regression input fails again"
            exit 1
        }
    fi
    echo "fuzz_$harness: fuzzing for ${seconds}s"
    "$exe" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
           "$scratch/$harness/new" "fuzz/corpus/$harness" 2>"$scratch/$harness/fuzz.log" || {
        tail -n 60 "$scratch/$harness/fuzz.log"
        echo "fuzz_$harness: finding saved in $scratch/$harness/artifacts/"
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "$scratch/$harness/fuzz.log" | sed "s/^/fuzz_$harness: /"
done
echo "fuzz: $found harness(es) ran without a finding"
