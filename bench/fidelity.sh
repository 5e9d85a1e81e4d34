#!/usr/bin/env bash
# How close arrangements sound to their MIDI songs, both ways they are made: the default output as
# the game plays it, and the --target editor output as the editors play it. Arranges each song
# with Scorewright, compiles it with Tonepress, checks every .org with orgrender (no unreachable
# event, bad pitch or bad instrument; the default output also with --game: no track over 4096
# events, no notes on tracks 15-16, no sample number the game replaces, a header the game takes)
# and compares the first 60 s of each with the General MIDI rendering through audio_compare.py
# (with --game for the default output), beside its ceiling (the song through a second sound
# font). A measurement, not a test: it needs fluidsynth, sound fonts and real songs.
#
#   bash bench/fidelity.sh              # the song set of bench/fidelity/songs.txt (fetched once)
#   bash bench/fidelity.sh MIDI_DIR     # every *.mid / *.midi in MIDI_DIR
#   SCOREWRIGHT=path TONEPRESS=path bash bench/fidelity.sh    # other builds of the programs
#
# FIDELITY_BUILD (default build/fidelity, Release) is where the programs are built;
# FIDELITY_CACHE (default ~/.cache/organya-fidelity) keeps the unpacked packages, the songs and
# the ceilings measured;
# FIDELITY_SECONDS (default 60) is how much of each song is compared; FIDELITY_KEEP=DIR keeps the
# .song and .org files written there (org/ the default output, editor/ the editors' output).
# Exits 1 when a song fails to arrange, compile or check.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
root=$PWD
build=${FIDELITY_BUILD:-build/fidelity}
cache=${FIDELITY_CACHE:-$HOME/.cache/organya-fidelity}
seconds=${FIDELITY_SECONDS:-60}
tools=$root/../shared/tools
[ -d "$tools" ] || tools=/work/shared/tools
python=/usr/bin/python3

asRoot() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# The synthesizer, the two sound fonts and Python's numpy and mido, installed when missing.
needPackages() {
    local missing=()
    for p in fluidsynth fluid-soundfont-gm timgm6mb-soundfont python3-numpy python3-mido; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} = 0 ] && return
    echo "installing ${missing[*]}" >&2
    asRoot apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}" >&2
}

source "$root/bench/songs.sh"

needPackages
midiDir=${1:-}
[ -n "$midiDir" ] || midiDir=$(fetchSongs "$cache")
[ -d "$midiDir" ] || { echo "error: no folder $midiDir" >&2; exit 1; }

targets=()
[ -n "${SCOREWRIGHT:-}" ] || targets+=(Scorewright)
[ -n "${TONEPRESS:-}" ] || targets+=(Tonepress)
if [ ${#targets[@]} -gt 0 ]; then
    log=$(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF 2>&1 &&
          cmake --build "$build" -j2 --target "${targets[@]}" 2>&1) || { echo "$log" >&2; exit 1; }
fi
sw=$(realpath "${SCOREWRIGHT:-$build/converter/Scorewright}")
tp=$(realpath "${TONEPRESS:-$build/compiler/Tonepress}")
orgrender=$("$tools/organya-render/build.sh")

work=${FIDELITY_KEEP:-}
if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/organya-fidelity.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/mid" "$work/org" "$work/editor/mid" "$work/editor/org"

failed=0
# One song arranged into folder DIR (its summary kept for the notes placed) with the options
# given, compiled and checked by orgrender with the options of CHECK.
arrangeOne() {
    local dir=$1 base=$2 check=$3
    shift 3
    if ! "$sw" --arrange "$@" -o "$dir/mid/$base.song" "$work/mid/$base.mid" >"$dir/mid/$base.summary" \
            2>"$dir/mid/$base.err" || [ ! -f "$dir/mid/$base.song" ]; then
        echo "FAILED: Scorewright --arrange $* $base.mid: $(head -c 300 "$dir/mid/$base.err")" >&2
        failed=1; return
    fi
    if ! "$tp" "$dir/mid/$base.song" compile >"$dir/mid/$base.tp" 2>&1 || [ ! -f "$dir/mid/$base.org" ]; then
        echo "FAILED: Tonepress $dir/mid/$base.song: $(head -c 300 "$dir/mid/$base.tp")" >&2
        failed=1; return
    fi
    mv "$dir/mid/$base.org" "$dir/org/$base.org"
    local line
    line=$("$orgrender" $check "$dir/org/$base.org" 2>&1) || true
    if ! grep -q " ok .*unreachable=0 badpitch=0 badinstr=0" <<<"$line" ||
       { [ -n "$check" ] && ! grep -q "over4096=0 silentdrums=0 slotdrums=0 gamehead=0" <<<"$line"; }; then
        echo "FAILED: orgrender $check $dir/org/$base.org: $line" >&2
        failed=1
    fi
}

for mid in "$midiDir"/*.mid "$midiDir"/*.midi; do
    [ -f "$mid" ] || continue
    base=$(basename "$mid")
    base=${base%.*}
    cp "$mid" "$work/mid/$base.mid"
    cp "$mid" "$work/editor/mid/$base.mid"
    arrangeOne "$work" "$base" --game
    arrangeOne "$work/editor" "$base" "" --target editor
done

# The ceiling depends only on the song: measured once per song and length, then kept in the cache.
ceilings=$cache/ceilings
mkdir -p "$ceilings"
fresh=()
known=()
for org in "$work/org"/*.org; do
    [ -f "$org" ] || continue
    mid=$work/mid/$(basename "${org%.org}").mid
    if [ -f "$ceilings/$(md5sum <"$mid" | cut -c1-32)-$seconds" ]; then known+=("$mid" "$org"); else fresh+=("$mid" "$org"); fi
done
: >"$work/compare.txt"
compare() { "$python" "$tools/audio_compare.py" --seconds "$seconds" --orgrender "$orgrender" "$@" >>"$work/compare.txt" || true; }
[ ${#fresh[@]} = 0 ] || compare --game --ceiling "${fresh[@]}"
[ ${#known[@]} = 0 ] || compare --game "${known[@]}"
echo "Default output, as the game plays it (audio_compare.py --game):"
"$python" "$root/bench/fidelity/table.py" "$work/mid" "$work/compare.txt" "$ceilings" "$seconds" || failed=1
"$python" "$tools/audio_compare.py" --seconds "$seconds" --orgrender "$orgrender" \
    --pairs "$work/editor/mid" "$work/editor/org" >"$work/editor/compare.txt" || true
echo
echo "--target editor output, as the editors play it:"
"$python" "$root/bench/fidelity/table.py" "$work/editor/mid" "$work/editor/compare.txt" "$ceilings" "$seconds" || failed=1
if [ "$failed" != 0 ]; then
    echo "FAILED: see the lines above" >&2
    exit 1
fi
