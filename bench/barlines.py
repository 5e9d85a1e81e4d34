#!/usr/bin/python3
"""Do the bar lines of the song texts lie on the music's bars? For each NAME.mid with NAME.song
beside it (as bench/fidelity.sh keeps them with FIDELITY_KEEP), the start of every bar of the
music up to its last note (through its tempo map and time signatures) is placed at its step
(real time / the song text's wait), and compared with the song text's bar line of the same
number (bar steps = A x B of "TimeSignature = A/B"). Prints per song the bars, how many lie more
than one step from their line, and the largest distance in steps. Then, for notes kept at their
real time, the least distance that any whole-millisecond wait of at most 30 ms (any note then lies
within 15 ms of a step) with any number of steps a bar could give: where that is over a step, no
grid keeps the bars without moving notes off their time. A measurement, not a test.

Usage: barlines.py SONG_DIR
"""
import os
import re
import sys

import mido


def music_bars(path):
    song = mido.MidiFile(path)
    tpq = song.ticks_per_beat
    events = []
    for track in song.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            events.append((tick, msg))
    events.sort(key=lambda e: e[0])
    tempos, sigs, last_note = [(0, 500000)], [(0, 4, 4)], 0
    for tick, msg in events:
        if msg.type == "set_tempo":
            tempos.append((tick, msg.tempo))
        elif msg.type == "time_signature":
            sigs.append((tick, msg.numerator, msg.denominator))
        elif msg.type == "note_off" or (msg.type == "note_on" and msg.velocity == 0):
            last_note = max(last_note, tick)

    def micros(tick):
        t, at, q = 0.0, 0, 500000
        for start, tempo in tempos:
            if start > tick:
                break
            t += (start - at) * q / tpq
            at, q = start, tempo
        return t + (tick - at) * q / tpq

    bars, tick, i = [], 0, 0
    while tick <= last_note:
        while i + 1 < len(sigs) and sigs[i + 1][0] <= tick:
            i += 1
        bars.append(micros(tick))
        tick += tpq * 4 * sigs[i][1] // sigs[i][2]
    return bars


def best_grid(bars, longest_wait=30):
    """The least largest distance (in steps) of bar k's line (k x S steps) from the music's bar,
    over every whole-millisecond wait up to longest_wait and every steps-a-bar S."""
    best = (float("inf"), 0, 0)
    last = len(bars) - 1
    for wait in range(1, longest_wait + 1):
        steps = [t / 1000.0 / wait for t in bars]
        around = steps[-1] / last
        for s in {max(1, int(around)), int(around) + 1}:
            far = max(abs(k * s - p) for k, p in enumerate(steps))
            best = min(best, (far, wait, s))
    return best


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    total = bad_songs = possible = 0
    for name in sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".mid")):
        song = os.path.join(folder, name + ".song")
        if not os.path.exists(song):
            continue
        text = open(song, encoding="latin-1").read()
        wait = int(re.search(r"Tempo = (\d+)", text).group(1))
        a, b = (int(v) for v in re.search(r"TimeSignature = (\d+)/(\d+)", text).group(1, 2))
        bars = music_bars(os.path.join(folder, name + ".mid"))
        distances = [abs(t / 1000.0 / wait - k * a * b) for k, t in enumerate(bars)]
        off = sum(1 for d in distances if d > 1)
        total += 1
        bad_songs += off > 0
        line = "%-40s %4d bars, %4d more than a step off, largest %.1f steps" % (name[:40], len(bars), off, max(distances))
        if len(bars) > 1:
            far, wait, steps = best_grid(bars)
            possible += far <= 1
            line += "; at best %.1f (%d ms, %d steps a bar)" % (far, wait, steps)
        print(line)
    print("%d of %d songs keep every bar line within one step of the music's bar" % (total - bad_songs, total))
    print("%d of %d could with some whole-millisecond wait of at most 30 ms, notes at their real time" % (possible, total))


if __name__ == "__main__":
    sys.exit(main())
