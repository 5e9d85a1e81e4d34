#!/usr/bin/env bash
# Measures Scorewright and Tonepress as whole processes, on what users run them on first.
#
# Real songs: the songs of bench/fidelity/songs.txt and the BENCH_LARGEST (default 10) largest MIDI
# files of their packages by note count, fetched by bench/songs.sh. Each song is arranged
# (Scorewright -q song.mid) and compiled (Tonepress song.song x) in the same rounds as two
# references run on it: midi2abc -f song.mid -o song.abc (Debian package abcmidi, installed when
# missing), a C program that turns a MIDI file into an ABC score, and the process floor, a program
# that does nothing (bench/noop.c).
#
# Generated inputs, for scale: listings of 4 x 1,250 note pairs (a typical song, 10^4 events) and
# of 16 x 655, 6,553 and 65,535 (16 tracks of 65,535 notes, the most the format holds). Scorewright
# runs on each listing and Tonepress on the song text it writes, each beside the whole-file floor
# (bench/wholefile.c): reading the same file whole into one buffer, touching every byte and writing
# as many bytes. Every run is checked: the song text holds every note, the Organya file is
# 114 + 8 x notes bytes.
#
#   bash bench/run.sh                  # BENCH_RUNS=N rounds (default 5): median times, largest RSS
#   SCOREWRIGHT=path TONEPRESS=path bash bench/run.sh    # other builds of the programs
#
# Builds in BENCH_BUILD (default build/bench, Release); songs are kept in BENCH_CACHE (default
# ~/.cache/organya-fidelity, shared with bench/fidelity.sh); inputs and outputs live in a
# temporary folder. Rounds interleave the programs and their references, so that a change of load
# on the machine hits them alike; one warm-up round comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
runs=${BENCH_RUNS:-5}
largest=${BENCH_LARGEST:-10}
build=${BENCH_BUILD:-build/bench}
cache=${BENCH_CACHE:-$HOME/.cache/organya-fidelity}
source bench/songs.sh

if ! command -v midi2abc >/dev/null; then
    echo "installing abcmidi" >&2
    if [ "$(id -u)" = 0 ]; then asRoot=; else asRoot=sudo; fi
    $asRoot apt-get -o DPkg::Lock::Timeout=600 install -y abcmidi >&2
fi

targets=(gen_inputs measure noop wholefile)
[ -n "${SCOREWRIGHT:-}" ] || targets+=(Scorewright)
[ -n "${TONEPRESS:-}" ] || targets+=(Tonepress)
log=$(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF -DORG_BENCH=ON 2>&1 &&
      cmake --build "$build" -j2 --target "${targets[@]}" 2>&1) || { echo "$log" >&2; exit 1; }
sw=$(realpath "${SCOREWRIGHT:-$build/converter/Scorewright}")
tp=$(realpath "${TONEPRESS:-$build/compiler/Tonepress}")
gen=$build/bench/gen_inputs
measure=$build/bench/measure
noop=$build/bench/noop
wholefile=$build/bench/wholefile
work=$(mktemp -d "${TMPDIR:-/tmp}/organya-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'echo "error: bench/run.sh stopped at line $LINENO" >&2' ERR
mkdir -p "$work/times" "$work/mid"

# sample <key> <command...>: one measured run; keeps its wall time, CPU time (us) and peak RSS (KiB).
sample() {
    local key=$1 wall rss status cpu
    shift
    read -r wall rss status cpu <<<"$("$measure" --out "$work/stdout" "$@")"
    [ "$status" = 0 ] || { echo "error: '$*' ended with status $status" >&2; exit 1; }
    echo "$wall $cpu $rss" >>"$work/times/$key"
}

expect() { [ "$2" = "$3" ] || { echo "error: $1 is $3, expected $2" >&2; exit 1; }; }

# stats <key>: median wall time, median CPU time, largest peak RSS.
stats() {
    for column in 1 2; do
        cut -d ' ' -f $column "$work/times/$1" | sort -n | awk '{v[NR] = $1} END {printf "%s ", v[int((NR + 1) / 2)]}'
    done
    cut -d ' ' -f 3 "$work/times/$1" | sort -n | tail -n 1
}

# noteCount <MIDI file>: its notes (note-ons of a velocity above 0); fails when Scorewright cannot
# read the file.
noteCount() { "$sw" --listing "$1" 2>/dev/null | awk '$3 == "non" && $5 > 0 {n++} END {print n + 0}'; }

# abcReads <MIDI file>: whether midi2abc converts it (it stops on some files: "note too short").
abcReads() { midi2abc -f "$1" -o "$work/probe.abc" >/dev/null 2>&1; }

# addSong <MIDI file> <notes> <1 for one of the largest>: puts a song into the set once, however
# many names it has; writes the song list "name notes largest abc", abc 1 when midi2abc converts it.
addSong() {
    local sum name abc=0
    sum=$(md5sum <"$1" | cut -c1-32)
    grep -qx "$sum" "$work/sums" 2>/dev/null && return
    echo "$sum" >>"$work/sums"
    name=$(basename "${1%.*}")
    cp "$1" "$work/mid/$name.mid"
    ! abcReads "$1" || abc=1
    echo "$name $2 $3 $abc" >>"$work/songs"
}

# songSet: the largest songs of the packages that midi2abc converts, then the songs of songs.txt
# not among them.
songSet() {
    local packages file notes
    listedSongs "$cache" >"$work/listed" || exit 1
    packages=$(fetchPackageSongs "$cache") || exit 1
    for file in "$packages"/*.mid "$packages"/*.midi; do
        [ -f "$file" ] || continue
        notes=$(noteCount "$file") || { echo "note: Scorewright cannot read $file; left out" >&2; continue; }
        abcReads "$file" || continue
        echo "$notes $file"
    done | sort -k1,1nr | awk -v n="$largest" 'NR <= n' >"$work/largest"
    while read -r notes file; do addSong "$file" "$notes" 1; done <"$work/largest"
    while IFS= read -r file; do
        notes=$(noteCount "$file") || { echo "error: Scorewright cannot read $file" >&2; exit 1; }
        addSong "$file" "$notes" 0
    done <"$work/listed"
}

# songRounds: one warm-up round, then BENCH_RUNS rounds over every song of the set; prints one
# figures line per song.
songRounds() {
    local round name notes big abc tag mid
    for ((round = 0; round <= runs; round++)); do
        while read -r name notes big abc; do
            tag=$name
            [ "$round" != 0 ] || tag=warm
            mid=$work/mid/$name
            rm -f "$mid.abc" "$mid.song" "$mid.org"
            sample "noop.$tag" "$noop"
            [ "$abc" = 0 ] || sample "abc.$tag" midi2abc -f "$mid.mid" -o "$mid.abc"
            sample "sw.$tag" "$sw" -q "$mid.mid"
            sample "tp.$tag" "$tp" "$mid.song" x
            [ -s "$mid.song" ] && [ -s "$mid.org" ] && { [ "$abc" = 0 ] || [ -s "$mid.abc" ]; } ||
                { echo "error: $name.mid left no .song, .org or .abc file" >&2; exit 1; }
        done <"$work/songs"
    done
    while read -r name notes big abc; do
        echo "song $name $notes $big $abc $(stats "sw.$name") $(stats "tp.$name") $(stats "noop.$name")" \
             "$([ "$abc" = 0 ] || stats "abc.$name")"
    done <"$work/songs"
}

songAwk='BEGIN {FS = ":"} NF > 1 && $1 != "R " {n++} END {print n + 0}'

# bench <MIDI tracks> <note pairs per track>: one warm-up round, then BENCH_RUNS rounds of both
# programs, each beside the whole-file floor on its input; prints one figures line per program.
bench() {
    local key=$1x$2 notes=$(($1 * $2)) round tag
    "$gen" listing "$notes" "$work/$key.txt" --tracks "$1"
    for ((round = 0; round <= runs; round++)); do
        tag=$key
        [ "$round" != 0 ] || tag=warm
        rm -f "$work/$key.song" "$work/$key.org"
        sample "sw.$tag" "$sw" "$work/$key.txt"
        rm -f "$work/floor.out"
        sample "swfloor.$tag" "$wholefile" "$work/$key.txt" "$work/floor.out"
        sample "tp.$tag" "$tp" "$work/$key.song" x
        rm -f "$work/floor.out"
        sample "tpfloor.$tag" "$wholefile" "$work/$key.song" "$work/floor.out"
        expect "the size of the Organya file" $((114 + 8 * notes)) "$(wc -c <"$work/$key.org")"
    done
    expect "the note count of the song text" "$notes" "$(awk "$songAwk" "$work/$key.song")"
    echo "sw $1 $2 $(wc -c <"$work/$key.txt") $(stats "sw.$key") $(stats "swfloor.$key")"
    echo "tp $1 $2 $(wc -c <"$work/$key.song") $(stats "tp.$key") $(stats "tpfloor.$key")"
    rm -f "$work/$key.txt" "$work/$key.song" "$work/$key.org" "$work/floor.out"
}

songSet
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
     "load $(cut -d ' ' -f 1-3 /proc/loadavg), commit $(git rev-parse --short HEAD)."\
     "$(wc -l <"$work/songs") songs; median of $runs rounds; peak RSS: the largest."
[ -z "${SCOREWRIGHT:-}${TONEPRESS:-}" ] || echo "Programs: $sw, $tp."
{ songRounds; bench 4 1250; bench 16 655; bench 16 6553; bench 16 65535; } >"$work/figures"
awk -f bench/report.awk "$work/figures"
