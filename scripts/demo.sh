#!/usr/bin/env bash
# Builds both programs and runs the whole chain on the bundled example:
# MIDI file -> event listing -> song text -> Organya file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF >/dev/null
cmake --build build/demo --target Scorewright Tonepress >/dev/null
out=build/demo/example
mkdir -p "$out"
cp examples/tune.mid "$out"/
scorewright=build/demo/converter/Scorewright
tonepress=build/demo/compiler/Tonepress

"$scorewright" --listing "$out/tune.mid" > "$out/tune.listing.txt" </dev/null
"$scorewright" "$out/tune.mid" </dev/null          # writes tune.song beside it
"$tonepress" "$out/tune.song" x </dev/null          # writes tune.org beside it
echo "MIDI file:          $out/tune.mid"
echo "Its event listing:  $out/tune.listing.txt"
echo "Song text:          $out/tune.song"
echo "Organya file:       $out/tune.org ($(wc -c < "$out/tune.org") bytes)"
