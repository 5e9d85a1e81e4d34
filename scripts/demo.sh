#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds the two programs, and runs the main job on
# the bundled example: the MIDI file examples/tune.mid arranged into a song text and compiled
# into an Organya file. Everything it writes goes under build/demo; examples/ is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/demo --target Scorewright Tonepress >/dev/null
bin=$PWD/build/demo/bin
mkdir -p "$bin"
cp build/demo/converter/Scorewright build/demo/compiler/Tonepress "$bin/"
out=build/demo/example
mkdir -p "$out"

echo "Scorewright examples/tune.mid -o $out/tune.song"
"$bin/Scorewright" -o "$out/tune.song" examples/tune.mid </dev/null
echo "Tonepress -o $out/tune.org $out/tune.song"
"$bin/Tonepress" -o "$out/tune.org" "$out/tune.song" </dev/null

# The event listing path: the same MIDI file as a listing, converted by the listing rules.
"$bin/Scorewright" --listing examples/tune.mid > "$out/tune.listing.txt" </dev/null

echo
echo "Programs:"
echo "  $bin/Scorewright"
echo "  $bin/Tonepress"
echo "Files:"
echo "  MIDI file:     examples/tune.mid"
echo "  song text:     $out/tune.song"
echo "  Organya file:  $out/tune.org ($(wc -c < "$out/tune.org") bytes)"
echo "  event listing: $out/tune.listing.txt"
echo
echo "To run the programs by name in this shell:  export PATH=\"$bin:\$PATH\""
