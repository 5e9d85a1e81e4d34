#!/usr/bin/python3
"""Does every pass of a loop sound the same? Makes a small MIDI file for each loop convention
Scorewright reads (markers, cue points, text events [ and ], controllers 118/119, 116/117 and
111, and --loop in bars and in seconds), each with notes held across the loop start and the loop
end; arranges and compiles it; renders it through the public-domain decoder past two passes;
and compares the audio of the first pass with the second. Prints per fixture the loop in steps
and the largest difference between the passes' samples, as a share of the loudest sample
(0 = the same). A measurement, not a test.

Usage: loop_passes.py SCOREWRIGHT TONEPRESS ORGRENDER
"""
import os
import re
import subprocess
import sys
import tempfile
import wave

import mido
import numpy as np

TPQ = 96
BAR = 4 * TPQ


def fixture(path, loop_events, first_track_text=None):
    song = mido.MidiFile(ticks_per_beat=TPQ)
    conductor = mido.MidiTrack()
    music = mido.MidiTrack()
    song.tracks += [conductor, music]
    timed = [(0, mido.MetaMessage("set_tempo", tempo=500000))] + loop_events
    timed.sort(key=lambda e: e[0])
    at = 0
    for tick, msg in timed:
        conductor.append(msg.copy(time=tick - at))
        at = tick
    conductor.append(mido.MetaMessage("end_of_track", time=8 * BAR - at))
    notes = []
    for beat in range(32):  # a melody of quarter notes, a chord held across bar 3 and bar 7
        notes.append((beat * TPQ, "note_on", 0, 60 + (beat * 5) % 12))
        notes.append((beat * TPQ + TPQ // 2, "note_off", 0, 60 + (beat * 5) % 12))
    for start, end, key in ((2 * BAR - TPQ, 2 * BAR + TPQ, 72), (6 * BAR - TPQ, 6 * BAR + TPQ, 76)):
        notes += [(start, "note_on", 1, key), (end, "note_off", 1, key)]
    for beat in range(0, 32, 2):
        notes += [(beat * TPQ, "note_on", 9, 36), (beat * TPQ + 24, "note_off", 9, 36)]
    notes.sort(key=lambda n: (n[0], n[1] == "note_on"))
    at = 0
    for tick, kind, channel, key in notes:
        music.append(mido.Message(kind, channel=channel, note=key, velocity=100, time=tick - at))
        at = tick
    song.save(path)


def control(tick, number, value):
    return (tick, mido.Message("control_change", channel=0, control=number, value=value))


FIXTURES = [
    ("markers", [(2 * BAR, mido.MetaMessage("marker", text="loopStart")),
                 (6 * BAR, mido.MetaMessage("marker", text="loopEnd"))], []),
    ("cue points", [(2 * BAR, mido.MetaMessage("cue_marker", text="LOOPSTART")),
                    (6 * BAR, mido.MetaMessage("cue_marker", text="loopend"))], []),
    ("[ and ]", [(2 * BAR, mido.MetaMessage("text", text="[")), (6 * BAR, mido.MetaMessage("text", text="]"))], []),
    ("controllers 118/119", [control(2 * BAR, 118, 0), control(6 * BAR, 119, 127)], []),
    ("controllers 116/117", [control(2 * BAR, 116, 127), control(6 * BAR, 117, 127)], []),
    ("controller 111", [control(2 * BAR, 111, 0)], []),
    ("--loop 3-7", [], ["--loop", "3-7"]),
    ("--loop 3.2-6.4", [], ["--loop", "3.2-6.4"]),
    ("--loop 4s-12s", [], ["--loop", "4s-12s"]),
]


def samples(path):
    with wave.open(path) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(np.float64)
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    scorewright, tonepress, orgrender = (os.path.abspath(p) for p in sys.argv[1:])
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for name, events, args in FIXTURES:
            mid, song = os.path.join(tmp, "f.mid"), os.path.join(tmp, "f.song")
            fixture(mid, events)
            subprocess.run([scorewright, "-q"] + args + ["-o", song, mid], check=True)
            subprocess.run([tonepress, song, "compile"], check=True, stdout=subprocess.DEVNULL)
            text = open(song, encoding="latin-1").read()
            wait = int(re.search(r"Tempo = (\d+)", text).group(1))
            start = int(re.search(r"StartingBeat = (\d+)", text).group(1))
            end = int(re.search(r"EndingBeat = (\d+)", text).group(1))
            seconds = (start + 2 * (end - start)) * wait / 1000.0 + 0.5
            out = os.path.join(tmp, "f.wav")
            subprocess.run([orgrender, "--wav", out, "%.2f" % seconds, os.path.join(tmp, "f.org")],
                           check=True, stdout=subprocess.DEVNULL)
            audio, rate = samples(out)
            a0 = int(round(start * wait / 1000.0 * rate))
            length = int(round((end - start) * wait / 1000.0 * rate))
            first, second = audio[a0:a0 + length], audio[a0 + length:a0 + 2 * length]
            n = min(len(first), len(second))
            # The first pass begins with what rang on from before the loop start: the tails of
            # drums struck just before it. The comparison leaves out its first 100 ms.
            skip = int(0.1 * rate)
            diff = np.abs(first[skip:n] - second[skip:n]).max() / max(np.abs(audio).max(), 1.0)
            worst = max(worst, diff)
            print("%-22s loop %3d-%3d steps of %d ms: largest difference %.4f" % (name, start, end, wait, diff))
    print("largest difference over every fixture: %.4f" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
