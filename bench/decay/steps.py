#!/usr/bin/python3
"""Do decay envelopes bring an arrangement closer to the synthesizer, and how coarse may their
volume entries be? For each program of PROGRAMS, a phrase of notes of LENGTHS steps is played by
the synthesizer (the reference) and, on the program's wave (converter/ProgramWaves.h), by the
decoder at volume 254 (compiled by Tonepress, rendered by orgrender). The decoder's recording is
then played back with the level a volume envelope would give it: the fall of
converter/ProgramDecays.h at the note's key, as the decoder's volumes can show it (254 down to 0,
by its gain law), set on each step where the volume has moved at least a given number of volume
steps. The decoder sets a new volume within a few milliseconds, so multiplying its recording by
the gain each entry sets stands for the entries themselves. Prints audio_compare.py's figures of
every way against the reference, with the entries a second each needs.

Usage: steps.py TONEPRESS ORGRENDER
"""
import os
import re
import subprocess
import sys
import tempfile

import mido
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
TOOLS = os.path.join(ROOT, "..", "shared", "tools")
sys.path.insert(0, TOOLS if os.path.isdir(TOOLS) else "/work/shared/tools")
import audio_compare as ac  # noqa: E402

PROGRAMS = [0, 24, 46, 11]          # piano, nylon guitar, harp, vibraphone
STEP_MS = 50
LENGTHS = [8, 16, 32, 8, 8, 48, 16, 24, 12, 4, 4, 40]   # note lengths in steps
KEYS = [60, 64, 67, 72, 69, 65, 62, 59, 57, 60, 64, 48]
ENTRY_STEPS = [4, 8, 16, 32, 64]    # the least change of volume worth an entry
SHALLOW_DB = [4, 8]                 # envelopes that stop falling there, with entries of 8 steps
CUT_MS = 600                        # today's cut of a piano note
KEY_BELOW_MIDI = 24
NOTE_NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]


def table(path, pattern):
    rows = {}
    with open(path) as f:
        for line in f:
            m = re.search(pattern, line)
            if m:
                rows[int(m.group("program"))] = m
    return rows


def waves():
    rows = table(os.path.join(ROOT, "converter", "ProgramWaves.h"), r"\{(?P<wave>\d+), -?\d+\},\s+// (?P<program>\d+) ")
    return {p: int(m.group("wave")) for p, m in rows.items()}


def decays():
    rows = table(os.path.join(ROOT, "converter", "ProgramDecays.h"),
                 r"\{(?P<hold>\d+), (?P<floor>\d+), \{(?P<rates>[\d, ]+)\}\},\s+// (?P<program>\d+) ")
    keys = [int(k) for k in re.search(r"decayKeys = \{([\d, ]+)\}",
                                      open(os.path.join(ROOT, "converter", "ProgramDecays.h")).read()).group(1).split(",")]
    return keys, {p: (int(m.group("hold")), int(m.group("floor")), [int(r) for r in m.group("rates").split(",")])
                  for p, m in rows.items()}


def fall_db(decay, keys, key, seconds):
    """The fall in dB of a note of key after seconds, by the table."""
    hold, floor, rates = decay
    rate = np.interp(key, keys, rates) / 100.0
    fall = np.maximum(0.0, rate * (seconds - hold / 1000.0))
    return np.minimum(fall, floor / 100.0) if floor > 0 else fall


def decoder_db(volume):
    """The decoder's level of a volume, in dB."""
    return ((np.floor(volume * 100 / 127) - 255) * 8) / 100.0


def reference(tmp, program):
    song = mido.MidiFile(ticks_per_beat=480)  # 120 bpm: 960 ticks a second
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.Message("program_change", program=program, time=0))
    for key, steps in zip(KEYS, LENGTHS):
        track.append(mido.Message("note_on", note=key, velocity=100, time=0))
        track.append(mido.Message("note_off", note=key, velocity=0, time=steps * STEP_MS * 960 // 1000))
    path = os.path.join(tmp, "phrase.mid")
    song.save(path)
    ac.render_midi(path, path + ".wav", ac.SOUND_FONT)
    return ac.read_wav(path + ".wav")


def decoded(tmp, tonepress, orgrender, wave):
    total = sum(LENGTHS) + 20
    lines = ["OrgVersion = 2", "Tempo = %d" % STEP_MS, "TimeSignature = 4/4", "StartingMeasure = -1",
             "EndingMeasure = -1", "StartingBeat = 0", "EndingBeat = %d" % total]
    lines += ["Frequency%d = 1000" % t for t in range(1, 17)]
    lines += ["Instrument%d = %d" % (t, wave if t == 1 else 0) for t in range(1, 17)]
    lines += ["Pi%d = false" % t for t in range(1, 17)]
    for t in range(1, 17):
        lines.append("track {")
        if t == 1:
            for key, steps in zip(KEYS, LENGTHS):
                k = key - KEY_BELOW_MIDI
                lines.append("%s%d : %d : 254 : 6" % (NOTE_NAMES[k % 12], k // 12, steps))
        lines.append("}")
    path = os.path.join(tmp, "phrase.song")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([tonepress, path, "compile"], check=True, stdout=subprocess.DEVNULL)
    wav = os.path.join(tmp, "phrase.wav")
    subprocess.run([orgrender, "--wav", wav, "%.2f" % (total * STEP_MS / 1000), path[:-5] + ".org"],
                   check=True, stdout=subprocess.DEVNULL)
    return ac.read_wav(wav)


def gain(decay, keys, entry_steps, cut_ms, deepest_db=16.0):
    """Per sample gain of the decoder's recording, and the volume entries written."""
    step = STEP_MS * ac.RATE // 1000
    gains, entries = [], 0
    for key, steps in zip(KEYS, LENGTHS):
        volume = 254
        for s in range(steps):
            if decay is not None:
                fall = min(deepest_db, fall_db(decay, keys, key, s * STEP_MS / 1000))
                wanted = max(0, 254 - int(round(fall * 127 / 8)))
                if s > 0 and abs(wanted - volume) >= entry_steps:
                    volume, entries = wanted, entries + 1
            level = 10 ** ((decoder_db(volume) - decoder_db(254)) / 20)
            gains.append(np.full(step, 0.0 if s * STEP_MS >= cut_ms else level))
    return np.concatenate(gains), entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tonepress, orgrender = (os.path.abspath(a) for a in sys.argv[1:])
    wave_of = waves()
    keys, decay_of = decays()
    seconds = sum(LENGTHS) * STEP_MS / 1000
    print("program                   way           entries/s  chroma  onset  timbre")
    for program in PROGRAMS:
        with tempfile.TemporaryDirectory() as tmp:
            ref = ac.features(reference(tmp, program)[: int(seconds * ac.RATE)])
            org = decoded(tmp, tonepress, orgrender, wave_of[program])
        ways = [("flat", None, 0, 10 ** 9, 0.0), ("cut %d ms" % CUT_MS, None, 0, CUT_MS, 0.0)]
        ways += [("entry >= %d" % e, decay_of[program], e, 10 ** 9, 16.0) for e in ENTRY_STEPS]
        ways += [("8, to -%d dB" % d, decay_of[program], 8, 10 ** 9, d) for d in SHALLOW_DB]
        for name, decay, entry_steps, cut, deepest in ways:
            g, entries = gain(decay, keys, entry_steps, cut, deepest)
            n = min(len(g), len(org))
            figures = ac.compare(ref, ac.features((org[:n] * g[:n])[: int(seconds * ac.RATE)]))
            print("%-25s %-13s %9.1f  %6.3f %6.3f %6.3f" % ((program, name, entries / seconds) + figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
