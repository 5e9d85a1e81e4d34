#!/usr/bin/env bash
# Builds both programs and runs the whole chain on the bundled examples:
#   event listing -> song text -> Organya file          (examples/tune.txt)
#   MIDI file -> event listing, song text -> Organya file (examples/tune.mid)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF >/dev/null
cmake --build build/demo --target Scorewright Tonepress >/dev/null
scorewright=build/demo/converter/Scorewright
tonepress=build/demo/compiler/Tonepress
out=build/demo/example
mkdir -p "$out/listing" "$out/midi"

cp examples/tune.txt "$out/listing/"
"$scorewright" "$out/listing/tune.txt" </dev/null         # writes tune.song beside it
"$tonepress" "$out/listing/tune.song" x </dev/null        # writes tune.org beside it

cp examples/tune.mid "$out/midi/"
"$scorewright" --listing "$out/midi/tune.mid" > "$out/midi/tune.listing.txt" </dev/null
"$scorewright" "$out/midi/tune.mid" </dev/null
"$tonepress" "$out/midi/tune.song" x </dev/null

echo "From the example listing:"
echo "  event listing:  $out/listing/tune.txt"
echo "  song text:      $out/listing/tune.song"
echo "  Organya file:   $out/listing/tune.org ($(wc -c < "$out/listing/tune.org") bytes)"
echo "From the example MIDI file:"
echo "  MIDI file:      $out/midi/tune.mid"
echo "  event listing:  $out/midi/tune.listing.txt"
echo "  song text:      $out/midi/tune.song"
echo "  Organya file:   $out/midi/tune.org ($(wc -c < "$out/midi/tune.org") bytes)"
