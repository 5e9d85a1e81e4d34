#!/usr/bin/env bash
# Long fuzzing on demand: runs each harness in turn (at low priority, one at a time) for
# FUZZ_SECONDS seconds (default 3600), then merges the inputs that reached new code into
# fuzz/corpus/<harness>, so commit that folder afterwards.
#   bash scripts/fuzz-long.sh                 all harnesses
#   FUZZ_SECONDS=14400 bash scripts/fuzz-long.sh song smf
# A finding stops the run; the input is in build/fuzz-long/<harness>/artifacts/. Minimise it
# with `<harness> -minimize_crash=1 -runs=100000 <input>` and add the result to
# fuzz/corpus/<harness>/ together with the fix: the test suite replays every corpus input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-3600}
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(song listing smf arrange)
build=build/fuzz
# A quarantine far larger than one input's allocations only costs speed: freed memory is still
# held back long enough to catch a use after free within the same input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DORG_FUZZ=ON -DORG_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers
work=build/fuzz-long
for harness in "${harnesses[@]}"; do
    exe=$build/fuzz/fuzz_$harness
    mkdir -p "$work/$harness/new" "$work/$harness/artifacts" "fuzz/corpus/$harness"
    log=$work/$harness/fuzz-$(date -u +%Y%m%dT%H%M%S).log
    # Song texts beyond 2 KB reach no code that shorter ones miss (the kept corpus cut to 2048
    # bytes covers every edge it covers whole), and cost the fuzzer in proportion to their length.
    limits=()
    if [ "$harness" = song ]; then limits=(-max_len=2048); fi
    echo "fuzz_$harness: fuzzing for ${seconds}s, log in $log"
    nice -n 10 "$exe" -rss_limit_mb=2048 -timeout=10 "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
         -artifact_prefix="$work/$harness/artifacts/" "$work/$harness/new" "fuzz/corpus/$harness" 2>"$log" || {
        tail -n 60 "$log"
        echo "fuzz_$harness: finding saved in $work/$harness/artifacts/"
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/fuzz_$harness: /"
    nice -n 10 "$exe" -rss_limit_mb=2048 -timeout=10 -merge=1 "fuzz/corpus/$harness" "$work/$harness/new" \
         2>>"$log"
    echo "fuzz_$harness: corpus now $(ls "fuzz/corpus/$harness" | wc -l) inputs"
done
