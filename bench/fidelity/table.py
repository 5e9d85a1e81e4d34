#!/usr/bin/python3
"""The table of bench/fidelity.sh: per song, the notes the arrangement placed (from Scorewright's
summary), chroma, onset and timbre against the MIDI rendering, their ceilings, and each figure
over its ceiling; then the means, and the mean figures over the mean ceilings.

Usage: table.py SONG_DIR COMPARE_OUTPUT CEILING_DIR SECONDS
SONG_DIR holds NAME.mid and NAME.summary (Scorewright's standard output) per song; COMPARE_OUTPUT
is what audio_compare.py printed, with or without --ceiling. CEILING_DIR keeps the ceiling of each
song (a file named by the MD5 of the MIDI file and SECONDS): those printed are kept there, those
not printed are taken from there. Exits 1 when a song has no summary figure, no comparison or no
ceiling.
"""
import hashlib
import os
import re
import sys

# "Placed 2621 of 2621 notes (...)" or "tune.mid -> tune.song: 26988 of 27003 notes placed (99.9%)"
PLACED = re.compile(r"(\d+) of (\d+) notes")
COMPARED = re.compile(
    r"^(?P<name>.+)\.org: chroma (?P<c>[-\d.]+) onset (?P<o>[-\d.]+) timbre (?P<t>[-\d.]+)"
    r"(\s+ceiling chroma (?P<cc>[-\d.]+) onset (?P<co>[-\d.]+) timbre (?P<ct>[-\d.]+))?")


def placed(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = PLACED.search(line)
            if m:
                return int(m.group(1)), int(m.group(2))
    return None


def comparisons(path):
    rows, problems = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = COMPARED.match(line.strip())
            if m:
                g = m.groupdict()
                keys = ("c", "o", "t", "cc", "co", "ct") if g["cc"] is not None else ("c", "o", "t")
                rows[g["name"]] = tuple(float(g[k]) for k in keys)
            elif "skipped" in line:
                problems.append(line.strip())
    return rows, problems


def with_ceiling(row, mid, folder, seconds):
    """row with its ceiling: stored in folder when measured, read from it when not."""
    with open(mid, "rb") as f:
        path = os.path.join(folder, "%s-%s" % (hashlib.md5(f.read()).hexdigest(), seconds))
    if len(row) == 6:
        with open(path + ".tmp", "w") as f:
            f.write("%.3f %.3f %.3f\n" % row[3:])
        os.replace(path + ".tmp", path)
        return row
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return row + tuple(float(v) for v in f.read().split())


def ratio(a, b):
    return a / b if b > 0 else 0.0


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    folder, compare, ceilings, seconds = sys.argv[1:]
    os.makedirs(ceilings, exist_ok=True)
    names = sorted(n[: -len(".summary")] for n in os.listdir(folder) if n.endswith(".summary"))
    rows, problems = comparisons(compare)
    print("%-34s %13s %6s %6s %6s | %6s %6s %6s | %5s %5s %5s" % (
        "song", "notes placed", "chroma", "onset", "timbre", "c.chr", "c.ons", "c.tim", "r.chr", "r.ons", "r.tim"))
    total = [0, 0]
    sums = [0.0] * 6
    counted = 0
    for name in names:
        notes = placed(os.path.join(folder, name + ".summary"))
        if notes is None:
            problems.append("%s: no notes-placed figure in the summary" % name)
            continue
        total[0] += notes[0]
        total[1] += notes[1]
        notes_text = "%d/%d" % notes
        if name not in rows:
            problems.append("%s: not compared" % name)
            print("%-34s %13s" % (name[:34], notes_text))
            continue
        r = with_ceiling(rows[name], os.path.join(folder, name + ".mid"), ceilings, seconds)
        if r is None:
            problems.append("%s: no ceiling measured" % name)
            continue
        sums = [s + v for s, v in zip(sums, r)]
        counted += 1
        print("%-34s %13s %6.3f %6.3f %6.3f | %6.3f %6.3f %6.3f | %5.2f %5.2f %5.2f" % (
            (name[:34], notes_text) + r + tuple(ratio(r[i], r[i + 3]) for i in range(3))))
    if counted:
        m = [s / counted for s in sums]
        print("%-34s %13s %6.3f %6.3f %6.3f | %6.3f %6.3f %6.3f | %5.2f %5.2f %5.2f" % (
            ("mean over %d" % counted, "%.2f%%" % (100.0 * ratio(total[0], total[1]))) + tuple(m) +
            tuple(ratio(m[i], m[i + 3]) for i in range(3))))
        print("notes placed %d of %d; ratios are figure / ceiling (targets: chroma 0.95, onset 0.85, timbre 0.95)"
              % tuple(total))
    for p in problems:
        print("FAILED: " + p, file=sys.stderr)
    return 1 if problems or not counted else 0


if __name__ == "__main__":
    sys.exit(main())
