#!/usr/bin/env bash
# Remakes converter/ProgramWaves.h: renders every General MIDI program and drum through fluidsynth
# (FluidR3_GM) and every Organya wave and percussion sample through the decoder (orgrender, on
# song texts that Tonepress compiles), then chooses a wave per program and writes the measured
# levels (measure.py, choose.py). Check the result with bench/fidelity.sh before and after.
#
#   bash bench/wavetable/make.sh          # TONEPRESS=path to take another build of Tonepress
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C
build=${FIDELITY_BUILD:-build/fidelity}
tools=$PWD/../shared/tools
[ -d "$tools" ] || tools=/work/shared/tools
for p in fluidsynth fluid-soundfont-gm python3-numpy python3-mido; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
        { echo "error: the package $p is missing (bench/fidelity.sh installs it)" >&2; exit 1; }
done
if [ -z "${TONEPRESS:-}" ]; then
    log=$(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF 2>&1 &&
          cmake --build "$build" -j2 --target Tonepress 2>&1) || { echo "$log" >&2; exit 1; }
fi
tp=$(realpath "${TONEPRESS:-$build/compiler/Tonepress}")
orgrender=$("$tools/organya-render/build.sh")
work=$(mktemp -d "${TMPDIR:-/tmp}/organya-wavetable.XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 bench/wavetable/measure.py "$tp" "$orgrender" "$work/measurements.json"
/usr/bin/python3 bench/wavetable/choose.py "$work/measurements.json" converter/ProgramWaves.h
/usr/bin/python3 bench/wavetable/describe.py "$work/measurements.json" converter/ProgramWaves.h converter/WaveNames.h "$build/wave-table.md"
echo "converter/ProgramWaves.h, converter/WaveNames.h and $build/wave-table.md (the README's table of waves) written"
