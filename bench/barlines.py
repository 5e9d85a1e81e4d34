#!/usr/bin/python3
"""Do the bar lines of the song texts lie on the music's bars? For each NAME.mid with NAME.song
beside it (as bench/fidelity.sh keeps them with FIDELITY_KEEP), the start of every bar of the
music up to its last note (through its tempo map and time signatures) is placed at its step
(real time / the song text's wait), and compared with the song text's bar line of the same
number (bar steps = A x B of "TimeSignature = A/B"). Prints per song the bars, how many lie more
than one step from their line, and the largest distance in steps. A measurement, not a test.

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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    total = bad_songs = 0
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
        print("%-40s %4d bars, %4d more than a step off, largest %.1f steps" % (name[:40], len(bars), off, max(distances)))
    print("%d of %d songs keep every bar line within one step of the music's bar" % (total - bad_songs, total))


if __name__ == "__main__":
    sys.exit(main())
