#!/usr/bin/env bash
# Remakes converter/ProgramDecays.h from held notes of every General MIDI program (measure.py).
#
#   bash bench/decay/make.sh          # TONEPRESS=path to take another build of Tonepress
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
/usr/bin/python3 bench/decay/measure.py "$tp" "$orgrender" converter/ProgramDecays.h
echo "converter/ProgramDecays.h written"
