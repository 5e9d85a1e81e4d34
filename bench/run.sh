#!/usr/bin/env bash
# Runs Scorewright and Tonepress as whole processes on listings that the chain takes end to end:
# a typical song and songs of 16 tracks of up to 65,535 notes, the most the format holds. Beside
# each program, `awk` scans the fields of the same file. Every run is checked: the song text holds
# every note of the listing, and the Organya file is 114 + 8 x notes bytes.
#
#   bash bench/run.sh                  # BENCH_RUNS=N runs each (default 5): median times, largest RSS
#   SCOREWRIGHT=path TONEPRESS=path bash bench/run.sh    # other builds of the programs
#
# Builds in BENCH_BUILD (default build/bench, Release); inputs and outputs live in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
runs=${BENCH_RUNS:-5}
build=${BENCH_BUILD:-build/bench}

targets=(gen_inputs measure)
[ -n "${SCOREWRIGHT:-}" ] || targets+=(Scorewright)
[ -n "${TONEPRESS:-}" ] || targets+=(Tonepress)
log=$(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF -DORG_BENCH=ON 2>&1 &&
      cmake --build "$build" -j2 --target "${targets[@]}" 2>&1) || { echo "$log" >&2; exit 1; }
sw=$(realpath "${SCOREWRIGHT:-$build/converter/Scorewright}")
tp=$(realpath "${TONEPRESS:-$build/compiler/Tonepress}")
gen=$build/bench/gen_inputs
measure=$build/bench/measure
work=$(mktemp -d "${TMPDIR:-/tmp}/organya-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

listingAwk='$3 == "non" {n++} END {print n + 0}'
songAwk='BEGIN {FS = ":"} NF > 1 && $1 != "R " {n++} END {print n + 0}'

# sample <key> <command...>: one measured run; keeps its wall time, CPU time (us) and peak RSS (KiB).
sample() {
    local key=$1 wall rss status cpu
    shift
    read -r wall rss status cpu <<<"$("$measure" --out "$work/stdout" "$@")"
    [ "$status" = 0 ] || { echo "error: '$*' ended with status $status" >&2; exit 1; }
    echo "$wall $cpu $rss" >>"$work/$key"
}

expect() { [ "$2" = "$3" ] || { echo "error: $1 is $3, expected $2" >&2; exit 1; }; }

# stats <key>: median wall time, median CPU time, largest peak RSS.
stats() {
    for column in 1 2; do
        cut -d ' ' -f $column "$work/$1" | sort -n | awk '{v[NR] = $1} END {printf "%s ", v[int((NR + 1) / 2)]}'
    done
    cut -d ' ' -f 3 "$work/$1" | sort -n | tail -n 1
}

# bench <MIDI tracks> <note pairs per track>: one warm-up round, then BENCH_RUNS rounds of both
# programs and both scans; prints one figures line per program.
bench() {
    local key=$1x$2 notes=$(($1 * $2)) round tag
    "$gen" listing "$notes" "$work/$key.txt" --tracks "$1"
    for ((round = 0; round <= runs; round++)); do
        tag=$key
        [ "$round" != 0 ] || tag=warm
        rm -f "$work/$key.song" "$work/$key.org"
        sample "sw.$tag" "$sw" "$work/$key.txt"
        sample "swawk.$tag" awk "$listingAwk" "$work/$key.txt"
        expect "the note count of the listing" "$notes" "$(cat "$work/stdout")"
        sample "tp.$tag" "$tp" "$work/$key.song" x
        sample "tpawk.$tag" awk "$songAwk" "$work/$key.song"
        expect "the note count of the song text" "$notes" "$(cat "$work/stdout")"
        expect "the size of the Organya file" $((114 + 8 * notes)) "$(wc -c <"$work/$key.org")"
    done
    echo "sw $1 $2 $(wc -c <"$work/$key.txt") $(stats "sw.$key") $(stats "swawk.$key")"
    echo "tp $1 $2 $(wc -c <"$work/$key.song") $(stats "tp.$key") $(stats "tpawk.$key")"
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
     "awk = $(basename "$(readlink -f "$(command -v awk)")"), commit $(git rev-parse --short HEAD)."\
     "Median of $runs runs; peak RSS: the largest."
[ -z "${SCOREWRIGHT:-}${TONEPRESS:-}" ] || echo "Programs: $sw, $tp."
{ bench 4 1250; bench 16 655; bench 16 6553; bench 16 65535; } >"$work/figures"
awk '
    function verdict(ok) { return ok ? "met" : "NOT MET" }
    {
        p = $1; n = ++rows[p]; limit = 2 * $4 + 16 * 1048576
        row[p, n] = sprintf("| %d x %d | %.1f | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f |", $2, $3, $4 / 1e6,
                            $5 / 1e3, $6 / 1e3, $8 / 1e3, $5 / $8, $7 / 1024, limit / 1048576)
        wall[p, n] = $5; ratio[p, n] = $5 / $8
        if ($7 * 1024 / limit > memory[p]) memory[p] = $7 * 1024 / limit
    }
    END {
        name["sw"] = "Scorewright: listing to song text"; name["tp"] = "Tonepress: song text to Organya file"
        for (k = 1; k <= 2; k++) {
            p = k == 1 ? "sw" : "tp"
            printf "\n### %s\n\n", name[p]
            print "| song: tracks x notes | input MB | ms | CPU ms | awk ms | ms / awk ms | peak RSS MiB | RSS limit MiB |"
            print "|---|---:|---:|---:|---:|---:|---:|---:|"
            for (n = 1; n <= rows[p]; n++) print row[p, n]
        }
        print "\n### Targets\n\n| target | Scorewright | Tonepress |\n|---|---|---|"
        for (k = 1; k <= 4; k++) {
            line = k == 1 ? "| typical song (4 x 1250, 10^4 events) under 10 ms" : k == 2 ? "| largest song (16 x 65535) at most 1.0 x awk" \
                 : k == 3 ? "| growth per tenfold at most 12x" : "| peak RSS at most 2 x input + 16 MiB"
            for (m = 1; m <= 2; m++) {
                p = m == 1 ? "sw" : "tp"
                g1 = wall[p, 3] / wall[p, 2]; g2 = wall[p, 4] / wall[p, 3]
                if (k == 1) cell = sprintf("%.1f ms: %s", wall[p, 1] / 1e3, verdict(wall[p, 1] < 10000))
                if (k == 2) cell = sprintf("%.2f x: %s", ratio[p, 4], verdict(ratio[p, 4] <= 1))
                if (k == 3) cell = sprintf("%.1fx, %.1fx: %s", g1, g2, verdict(g1 <= 12 && g2 <= 12))
                if (k == 4) cell = sprintf("%.0f%% of it: %s", 100 * memory[p], verdict(memory[p] <= 1))
                line = line " | " cell
            }
            print line " |"
        }
    }' "$work/figures"
