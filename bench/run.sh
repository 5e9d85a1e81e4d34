#!/usr/bin/env bash
# Measures both programs as whole processes on generated inputs of about 10^4, 10^5 and 10^6
# notes, side by side with two baselines on the same file: `wc -l` (reading the file) and `awk`
# counting the note lines (a plain field scan). Prints Markdown tables and the targets.
#
#   bash bench/run.sh            # the tables (BENCH_RUNS=5 runs each, median shown)
#   bash bench/run.sh --micro    # also build and run the Google Benchmark micro benchmarks
#   BENCH_ONLY="tonepress typical" bash bench/run.sh   # some tables only (scorewright, worst,
#                                                      # tonepress, typical)
#
# Builds in build/bench (Release); every input and output lives in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BENCH_RUNS:-5}
only=" ${BENCH_ONLY:-scorewright worst tonepress typical} "
want() { [[ $only == *" $1 "* ]]; }
micro=0
[ "${1:-}" = "--micro" ] && micro=1
build=build/bench
export LC_ALL=C

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORG_TESTS=OFF >/dev/null
targets=(gen_inputs measure)
[ -f converter/CMakeLists.txt ] && targets+=(Scorewright)
[ -f compiler/CMakeLists.txt ] && targets+=(Tonepress)
cmake --build "$build" --target "${targets[@]}" >/dev/null

gen=$build/bench/gen_inputs
measure=$build/bench/measure
scorewright=$build/converter/Scorewright
tonepress=$build/compiler/Tonepress

work=$(mktemp -d "${TMPDIR:-/tmp}/organya-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# sample <key> <command...>: one measured run; appends wall time (us), peak RSS (KiB) and CPU
# time (us, user + system).
sample() {
    local key=$1; shift
    local result wall rss status cpu
    result=$("$measure" --out "$work/stdout.$key" "$@")
    read -r wall rss status cpu <<<"$result"
    if [ "$status" != 0 ]; then
        echo "error: '$*' ended with status $status" >&2
        exit 1
    fi
    echo "$wall" >>"$work/wall.$key"
    echo "$rss" >>"$work/rss.$key"
    echo "$cpu" >>"$work/cpu.$key"
}

# median <key> [wall|cpu]
median() { sort -n "$work/${2:-wall}.$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
peak() { sort -n "$work/rss.$1" | tail -n 1; }
bytes() { wc -c <"$1" | tr -d ' '; }

# compare <key> <input file> <awk program> <program command...>: the program, wc -l and awk
# on the same file, round-robin so that a slow moment of the machine hits all three alike.
compare() {
    local key=$1 file=$2 awkProgram=$3; shift 3
    rm -f "$work"/wall."$key".* "$work"/rss."$key".* "$work"/cpu."$key".*
    sample "$key.warm" "$@"
    for ((r = 0; r < runs; r++)); do
        sample "$key.prog" "$@"
        sample "$key.wc" wc -l "$file"
        sample "$key.awk" awk "$awkProgram" "$file"
    done
}

# row <key> <label> <input file>: one Markdown table row; remembers the figures for the targets.
row() {
    local key=$1 label=$2 file=$3
    local size prog progCpu wcT awkT awkCpu rss
    size=$(bytes "$file"); prog=$(median "$key.prog"); progCpu=$(median "$key.prog" cpu)
    wcT=$(median "$key.wc"); awkT=$(median "$key.awk"); awkCpu=$(median "$key.awk" cpu)
    rss=$(peak "$key.prog")
    echo "$key $size $prog $awkT $rss $progCpu $awkCpu" >>"$work/figures"
    awk -v label="$label" -v size="$size" -v prog="$prog" -v progCpu="$progCpu" -v wcT="$wcT" -v awkT="$awkT" \
        -v awkCpu="$awkCpu" -v rss="$rss" 'BEGIN {
        mb = size / 1e6
        printf "| %s | %.1f | %.1f | %.0f | %.1f | %.1f | %.1f | %.1f | %.0f | %.1f | %.0f | %.1f | %.2f | %.2f |\n",
            label, mb, prog / 1e3, mb / (prog / 1e6), progCpu / 1e3, rss / 1024, (2 * size + 16 * 1048576) / 1048576,
            wcT / 1e3, mb / (wcT / 1e6), awkT / 1e3, mb / (awkT / 1e6), awkCpu / 1e3, prog / awkT, progCpu / awkCpu
    }'
}

header() {
    echo "| $1 | input MB | $2 ms | MB/s | CPU ms | peak RSS MiB | RSS limit MiB | wc -l ms | MB/s | awk ms | MB/s | awk CPU ms | $2/awk | CPU $2/awk |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
}

echo "## Benchmark: whole-process runs, median of $runs (wall time, and CPU time = user + system), peak RSS = largest of the runs"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
     "$(uname -sr), $(c++ --version | head -n 1), awk = $(readlink -f "$(command -v awk)" | xargs basename)."
echo "RSS limit = 2 x input + 16 MiB."
[ -x "$scorewright" ] || echo "(Scorewright is not built yet: its tables are skipped)"
[ -x "$tonepress" ] || echo "(Tonepress is not built yet: its tables are skipped)"

listingAwk='$3=="non"{n++} END{print n+0}'
songAwk='BEGIN{FS=":"} NF>1{n++} END{print n+0}'
sizes=(10000 100000 1000000)
songLines=(625 6250 62500)

if [ -x "$scorewright" ] && want scorewright; then
    echo
    echo "### Scorewright: MIDI event listing to song text (4 MIDI tracks, 8 channels, chords, rests)"
    echo
    header "note pairs" Scorewright
    for n in "${sizes[@]}"; do
        file=$work/listing$n.txt
        "$gen" listing "$n" "$file"
        compare "sw$n" "$file" "$listingAwk" "$scorewright" "$file"
        [ "$(cat "$work/stdout.sw$n.awk")" = "$n" ] || { echo "error: generator wrote a wrong count" >&2; exit 1; }
        [ -s "$work/listing$n.song" ] || { echo "error: Scorewright wrote no song text" >&2; exit 1; }
        row "sw$n" "$n" "$file"
    done
fi

if [ -x "$scorewright" ] && want worst; then
    echo
    echo "### Scorewright, worst case of note-off matching: N note-ons of one pitch, then N note-offs of another"
    echo
    header "note pairs" Scorewright
    for n in 5000 50000; do
        file=$work/unmatched$n.txt
        "$gen" unmatched "$n" "$file"
        compare "swu$n" "$file" "$listingAwk" "$scorewright" "$file"
        row "swu$n" "$n" "$file"
    done
fi

if [ -x "$tonepress" ] && want tonepress; then
    echo
    echo "### Tonepress: song text to Organya file (16 blocks, mixed case, rests)"
    echo
    header "note lines" Tonepress
    for i in 0 1 2; do
        for eol in crcrlf crlf; do
            n=$((16 * songLines[i]))
            file=$work/song$n$eol.song
            "$gen" song 16 "${songLines[i]}" "$file" --eol "$eol"
            compare "tp$n$eol" "$file" "$songAwk" "$tonepress" "$file" x
            [ "$(cat "$work/stdout.tp$n$eol.awk")" = "$n" ] || { echo "error: generator wrote a wrong count" >&2; exit 1; }
            [ -s "$work/song$n$eol.org" ] || { echo "error: Tonepress wrote no Organya file" >&2; exit 1; }
            label="16 x ${songLines[i]}, $( [ $eol = crcrlf ] && echo "CR CR LF" || echo "CR LF")"
            row "tp$n$eol" "$label" "$file"
        done
    done
fi

if [ -x "$scorewright" ] && [ -x "$tonepress" ] && want typical; then
    echo
    echo "### A typical song: 10^4 note events (5,000 pairs), listing to Organya file"
    echo
    "$gen" listing 5000 "$work/typical.txt"
    rm -f "$work"/wall.typ* "$work"/rss.typ* "$work"/cpu.typ*
    sample typ.warm "$scorewright" "$work/typical.txt"
    sample typ.warm "$tonepress" "$work/typical.song" x
    for ((r = 0; r < runs; r++)); do
        sample typ.sw "$scorewright" "$work/typical.txt"
        sample typ.tp "$tonepress" "$work/typical.song" x
    done
    echo "| step | input bytes | output bytes | ms | CPU ms | peak RSS MiB |"
    echo "|---|---:|---:|---:|---:|---:|"
    for step in "sw Scorewright typical.txt typical.song" "tp Tonepress typical.song typical.org"; do
        read -r key name in out <<<"$step"
        echo "typ.$key $(bytes "$work/$in") $(median "typ.$key") 0 $(peak "typ.$key") $(median "typ.$key" cpu) 0" \
            >>"$work/figures"
        awk -v name="$name" -v inBytes="$(bytes "$work/$in")" -v outBytes="$(bytes "$work/$out")" \
            -v t="$(median "typ.$key")" -v cpu="$(median "typ.$key" cpu)" -v rss="$(peak "typ.$key")" \
            'BEGIN { printf "| %s | %d | %d | %.2f | %.2f | %.1f |\n", name, inBytes, outBytes, t / 1e3, cpu / 1e3, rss / 1024 }'
    done
fi

# Targets, from the figures gathered above.
if [ -f "$work/figures" ]; then
    echo
    echo "### Targets"
    echo
    awk '
        function verdict(ok) { return ok ? "met" : "MISSED" }
        function eolName(e) { return e == "crcrlf" ? "CR CR LF" : "CR LF" }
        function ratioLine(what, k) {
            printf "- %s: %.2f x awk wall time (target <= 0.5): %s; CPU time %.2f x awk\n",
                what, prog[k] / awkT[k], verdict(prog[k] <= 0.5 * awkT[k]), progCpu[k] / awkCpu[k]
        }
        function growthLine(what, a, b, c) {
            g1 = prog[b] / prog[a]; g2 = prog[c] / prog[b]
            printf "- Growth, %s: 10^4 to 10^5 %.1fx, 10^5 to 10^6 %.1fx (target <= 12x per tenfold): %s;" \
                   " CPU time %.1fx, %.1fx\n",
                what, g1, g2, verdict(g1 <= 12 && g2 <= 12), progCpu[b] / progCpu[a], progCpu[c] / progCpu[b]
        }
        {
            size[$1] = $2; prog[$1] = $3; awkT[$1] = $4; rss[$1] = $5 * 1024; progCpu[$1] = $6; awkCpu[$1] = $7
        }
        END {
            if ("sw1000000" in prog) ratioLine("Scorewright, 10^6 note pairs", "sw1000000")
            split("crcrlf crlf", eols, " ")
            for (e = 1; e <= 2; e++) {
                k = "tp1000000" eols[e]
                if (k in prog) ratioLine("Tonepress, 16 x 62,500 note lines, " eolName(eols[e]), k)
            }
            if ("sw10000" in prog) growthLine("Scorewright", "sw10000", "sw100000", "sw1000000")
            for (e = 1; e <= 2; e++) {
                if (("tp10000" eols[e]) in prog)
                    growthLine("Tonepress " eolName(eols[e]), "tp10000" eols[e], "tp100000" eols[e], "tp1000000" eols[e])
            }
            if ("swu5000" in prog) {
                g1 = prog["swu50000"] / prog["swu5000"]
                printf "- Growth, Scorewright worst case of note-off matching: 5,000 to 50,000 pairs %.1fx" \
                       " (target <= 12x): %s; CPU time %.1fx\n", g1, verdict(g1 <= 12), progCpu["swu50000"] / progCpu["swu5000"]
            }
            split("sw tp", programs, " ")
            for (p = 1; p <= 2; p++) {
                worst = -1; worstKey = ""
                for (k in rss) {
                    if (index(k, programs[p]) != 1) continue
                    share = rss[k] / (2 * size[k] + 16 * 1048576)
                    if (share > worst) { worst = share; worstKey = k }
                }
                if (worstKey != "")
                    printf "- Peak memory of %s <= 2 x input + 16 MiB: at most %.0f%% of the limit (%s): %s\n",
                        programs[p] == "sw" ? "Scorewright" : "Tonepress", 100 * worst, worstKey, verdict(worst <= 1)
            }
            if ("typ.sw" in prog)
                printf "- Typical song, 10^4 events: Scorewright %.2f ms, Tonepress %.2f ms (target < 10 ms each): %s;" \
                       " CPU time %.2f ms, %.2f ms\n",
                    prog["typ.sw"] / 1e3, prog["typ.tp"] / 1e3, verdict(prog["typ.sw"] < 10000 && prog["typ.tp"] < 10000),
                    progCpu["typ.sw"] / 1e3, progCpu["typ.tp"] / 1e3
        }' "$work/figures"
fi

echo
echo "Rerun: bash bench/run.sh"

if [ "$micro" = 1 ]; then
    for target in micro_converter micro_compiler; do
        if cmake --build "$build" --target "$target" >/dev/null 2>&1; then
            echo
            echo "== $target =="
            "$build/bench/$target" --benchmark_min_time=0.2
        else
            echo "($target is not available: needs Google Benchmark and its core library)"
        fi
    done
fi
