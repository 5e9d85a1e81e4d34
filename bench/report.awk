# The tables of bench/run.sh, from its figures lines (times in microseconds, peak RSS in KiB):
#   song <name> <notes> <1 for one of the largest> <1 when midi2abc converts it> then wall, CPU
#        and RSS of Scorewright, Tonepress, the process floor and (when it converts it) midi2abc
#   sw|tp <MIDI tracks> <note pairs per track> <input bytes> then wall, CPU and RSS of the program
#        and of the whole-file floor on the same input

function verdict(ok) { return ok ? "met" : "NOT MET" }

# median(values, n): the middle value (the lower middle for an even count) of values[1..n].
function median(values, n,    i, j, v, sorted) {
    for (i = 1; i <= n; i++) {
        v = values[i]
        for (j = i - 1; j >= 1 && sorted[j] > v; j--) sorted[j + 1] = sorted[j]
        sorted[j + 1] = v
    }
    return sorted[int((n + 1) / 2)]
}

function ms(micros) { return sprintf("%.1f", micros / 1e3) }

$1 == "song" {
    songs++
    corpus += $6 + $9; floors += 2 * $12
    corpusCpu += $7 + $10; floorsCpu += 2 * $13
    if ($5 == 0) unread = unread " " $2
    else { abcSongs++; abcAlone += $15; swAlone += $6; abcFloors += $12 }
    if ($4 == 1) {
        big++; ratio[big] = $6 / $15; cpuRatio[big] = $7 / $16
        if (ratio[big] > worst) worst = ratio[big]
        row[big] = sprintf("| %s | %d | %s | %s | %.2f | %.2f | %s | %s |", $2, $3, ms($6), ms($15), ratio[big],
                           cpuRatio[big], ms($9), ms($12))
    }
}

$1 == "sw" || $1 == "tp" {
    p = $1; n = ++rows[p]; limit = 2 * $4 + 16 * 1048576
    legal[p, n] = sprintf("| %d x %d | %.1f | %s | %s | %s | %.2f | %.2f | %.1f | %.1f |", $2, $3, $4 / 1e6, ms($5),
                          ms($6), ms($8), $5 / $8, $6 / $9, $7 / 1024, limit / 1048576)
    wall[p, n] = $5; floorRatio[p, n] = $5 / $8
    if ($7 * 1024 / limit > memory[p]) memory[p] = $7 * 1024 / limit
}

END {
    print "\n### Real songs: the " big " largest, Scorewright -q song.mid beside midi2abc -f song.mid -o song.abc\n"
    print "| song | notes | Scorewright ms | midi2abc ms | ratio | CPU ratio | Tonepress ms | process floor ms |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= big; i++) print row[i]
    middle = median(ratio, big)
    printf "\nMedian ratio %.2f (CPU time %.2f). The corpus, %d songs arranged and compiled: %s ms, against %s ms " \
           "for two process floors per song: %.2f x (CPU time %.2f x).\n", middle, median(cpuRatio, big), songs,
           ms(corpus), ms(floors), corpus / floors, corpusCpu / floorsCpu
    if (unread != "") print "midi2abc stops with an error on" unread "; it runs only on the other songs."
    if (abcSongs > 0)
        printf "For scale, on the %d songs midi2abc converts, one process per song: midi2abc alone takes %s ms, %.2f x " \
               "one process floor per song, and Scorewright alone %.2f x.\n", abcSongs, ms(abcAlone),
               abcAlone / abcFloors, swAlone / abcFloors

    name["sw"] = "Scorewright: generated listing to song text"; name["tp"] = "Tonepress: song text to Organya file"
    for (k = 1; k <= 2; k++) {
        p = k == 1 ? "sw" : "tp"
        printf "\n### %s\n\n", name[p]
        print "| tracks x notes | input MB | ms | CPU ms | floor ms | / floor | CPU / floor | peak RSS MiB | RSS limit MiB |"
        print "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
        for (n = 1; n <= rows[p]; n++) print legal[p, n]
    }

    print "\n### Targets (median wall times)\n\n| target | figure | |\n|---|---|---|"
    printf "| Scorewright on each of the %d largest songs at most 1.0 x midi2abc (aim 0.5 x) | %.2f x worst, %.2f x median | %s |\n",
           big, worst, middle, verdict(big > 0 && worst <= 1)
    printf "| corpus (%d songs, arranged and compiled) at most 1.5 x two process floors per song | %.2f x | %s |\n",
           songs, corpus / floors, verdict(corpus / floors <= 1.5)
    for (k = 1; k <= 2; k++) {
        p = k == 1 ? "sw" : "tp"; who = k == 1 ? "Scorewright" : "Tonepress"
        g1 = wall[p, 3] / wall[p, 2]; g2 = wall[p, 4] / wall[p, 3]
        printf "| %s, largest legal input (16 x 65535) at most 1.5 x whole-file floor | %.2f x | %s |\n", who,
               floorRatio[p, 4], verdict(floorRatio[p, 4] <= 1.5)
        printf "| %s, growth per tenfold at most 12 x | %.1f x, %.1f x | %s |\n", who, g1, g2, verdict(g1 <= 12 && g2 <= 12)
        printf "| %s, peak RSS at most 2 x input + 16 MiB | %.0f%% of it | %s |\n", who, 100 * memory[p],
               verdict(memory[p] <= 1)
        printf "| %s, typical song (4 x 1250, 10^4 events) under 10 ms | %s ms | %s |\n", who, ms(wall[p, 1]),
               verdict(wall[p, 1] < 10000)
    }
}
