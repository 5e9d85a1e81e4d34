#!/usr/bin/python3
"""Chooses the Organya wave of each General MIDI program from the measurements of measure.py and
writes converter/ProgramWaves.h: the wave table and the measured levels the arranger balances
parts with.

Usage: choose.py MEASUREMENTS.json OUT.h

Clear pitch: of the energy of the 12 pitch classes (audio_compare.py's chroma, 55 to 4200 Hz) over
a wave's notes, at least CLEAR goes to the pitch class of the note played. Of the clear waves, a
program takes the one whose spectrum shape (audio_compare.py's timbre: the cosine of the 24-band log
spectra, frame by frame over the first 0.6 s of each note) is closest to the program's, on average
over the pitches measured.

Drums: each drum key takes the percussion sample, and the key of SAMPLE_KEYS it plays at, whose
spectrum shape is closest to the drum's over the frames where the drum sounds (the frames
audio_compare.py compares, aligned from the hit, over the first 1.5 s), less the mean over those
frames of how far the sample rings above the drum's envelope (decibels below the loudest frame),
over RINGING_DB. A sample that rings longer than a short hit fills the frames between hits and
blurs the rhythm (measured with bench/fidelity.sh on a song of 4,000 cabasa hits: on shape alone
its onset fell from 0.78 to 0.19; at RINGING_DB 10 to 0.70, at 5 likewise, with the best means).

Levels are the energy of the loudest frame of a note at full volume (the frames audio_compare.py
mixes parts in; a drum's hit fills one or two of them), in hundredths of a decibel: programs and
drum keys through the synthesizer, waves and percussion samples through the decoder.
The arranger plays a part at gain = (synthesizer level - decoder level); referenceGain is the gain
played at the volume of the velocity curve, the PERCENTILE-th of the programs' gains: a part of a
lower gain is turned down by the difference; one of a higher gain stays at the curve's volume.
"""
import json
import sys

import numpy as np

from gm_names import DRUMS, PROGRAMS

CLEAR = 0.85
LIVE = 1e-4          # a frame of a drum is compared while its energy is at least this share of its loudest
FLOOR_DB = 40        # a drum's envelope is compared down to this far below its loudest frame
RINGING_DB = 5       # decibels a sample rings above the drum's envelope that cost as much as the whole shape
DEFAULT_DRUM = (8, 27)  # keys the sound font leaves out: percussion 1 at its recorded rate
PERCENTILE = 50
A4 = 69  # audio_compare.py's pitch class 0 is A


def cosine_rows(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return (a * b).sum(axis=1) / ((np.linalg.norm(a, axis=1) + 1e-12) * (np.linalg.norm(b, axis=1) + 1e-12))


def clarity(notes, pitches):
    shares = []
    for note, pitch in zip(notes, pitches):
        chroma = np.asarray(note["chroma"]).sum(axis=0)
        shares.append(chroma[(pitch - A4) % 12] / max(chroma.sum(), 1e-12))
    return float(np.mean(shares))


def closeness(a_notes, b_notes):
    return float(np.mean([cosine_rows(a["shape"], b["shape"]).mean() for a, b in zip(a_notes, b_notes)]))


def level(notes):
    """Hundredths of a decibel of the mean over notes of their loudest frame's energy."""
    return 1000.0 * np.log10(max(np.mean([max(n["energy"]) for n in notes]), 1e-12))


def choose(data):
    pitches = data["pitches"]
    count = len(pitches)
    programs = [data["programs"][p * count:(p + 1) * count] for p in range(128)]
    waves = data["waves"]
    clear = [w for w in range(len(waves)) if clarity(waves[w], pitches) >= CLEAR]
    table = []
    for notes in programs:
        table.append(max(clear, key=lambda w: closeness(notes, waves[w])))
    return table, programs, clear


def envelope(note):
    """A note's frame energies in decibels below its loudest frame, down to FLOOR_DB."""
    db = 10.0 * np.log10(np.maximum(np.asarray(note["energy"]), 1e-12))
    return np.maximum(db - db.max(), -FLOOR_DB)


def drum_closeness(drum, sample):
    live = np.asarray(drum["energy"]) >= LIVE * max(max(drum["energy"]), 1e-12)
    shape = float(cosine_rows(drum["shape"], sample["shape"])[live].mean())
    return shape - float(np.maximum(envelope(sample) - envelope(drum), 0).mean()) / RINGING_DB


def choose_drums(data):
    """(sample, key) of each drum key 0..127."""
    keys = data["sample_keys"]
    candidates = [(s, k, notes[i]) for s, notes in enumerate(data["pitched_samples"]) for i, k in enumerate(keys)]
    table = [DEFAULT_DRUM] * 128
    for drum_key, drum in zip(data["drum_keys"], data["drum_hits"]):
        best = max(candidates, key=lambda c: drum_closeness(drum, c[2]))
        table[drum_key] = best[:2]
    return table


def drums_text(drums):
    rows = ["    {%d, %d},  // %d%s" % (s, k, key, (" " + DRUMS[key]) if key in DRUMS else "")
            for key, (s, k) in enumerate(drums)]
    return "\n".join([
        "struct DrumKeySound {",
        "    std::int32_t sample;  // Organya percussion sample 0..42",
        "    std::int32_t key;     // the Organya key it plays at (27: its recorded rate)",
        "};",
        "",
        "// The sound of each drum key 0..127: the percussion sample and key whose spectrum shape is",
        "// closest to the drum's while it sounds (keys the sound font leaves out: %d at key %d)." % DEFAULT_DRUM,
        "inline constexpr std::array<DrumKeySound, 128> drumKeySamples = {{",
    ] + rows + ["}};"])


def levels(data, programs):
    program_levels = [level(notes) for notes in programs]
    wave_levels = [level(notes) for notes in data["waves"]]
    sample_levels = [level([n]) for n in data["samples"]]
    measured = dict(zip(data["drum_keys"], (level([n]) for n in data["drums"])))
    quiet = float(np.median(list(measured.values())))  # keys the sound font leaves out
    drum_levels = [measured.get(k, quiet) for k in range(128)]
    top = max(program_levels + drum_levels)  # the synthesizer's levels below its loudest
    org_top = max(wave_levels + sample_levels)
    rel = lambda values, ref: [int(round(v - ref)) for v in values]
    return rel(program_levels, top), rel(drum_levels, top), rel(wave_levels, org_top), rel(sample_levels, org_top)


def rows_text(name, values, doc, per_row=10):
    """An array of numbers, per_row to a line, each line ended by the index of its first."""
    lines = ["// " + line for line in doc] + ["inline constexpr std::array<std::int32_t, %d> %s = {{" % (len(values), name)]
    for first in range(0, len(values), per_row):
        row = ", ".join("%d" % v for v in values[first:first + per_row])
        lines.append("    %s,  // %d.." % (row, first))
    lines.append("}};")
    return "\n".join(lines)


def header(table, clear, drums, data, program_levels, drum_levels, wave_levels, sample_levels):
    gains = sorted(program_levels[p] - wave_levels[table[p]] for p in range(128))
    reference = int(round(np.percentile(gains, PERCENTILE)))
    sounds = ["    {%d, %d},  // %d %s" % (table[p], program_levels[p], p, PROGRAMS[p]) for p in range(128)]
    parts = [
        "#pragma once",
        "// Generated by bench/wavetable/choose.py from measure.py's renderings of every General MIDI",
        "// program and drum (FluidR3_GM through fluidsynth) and of every Organya wave and percussion",
        "// sample (the decoder of orgrender), at MIDI keys %s. Regenerate, do not edit." %
        ", ".join(str(p) for p in data["pitches"]),
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace converter {",
        "",
        "struct ProgramSound {",
        "    std::int32_t wave;   // Organya wave 0..99",
        "    std::int32_t level;  // hundredths of a decibel below the synthesizer's loudest program or drum",
        "};",
        "",
        "// The wave of each program: of the %d waves whose pitch is clear (at least %d%% of the" % (len(clear), round(CLEAR * 100)),
        "// pitch-class energy on the note played), the one whose spectrum shape is closest.",
        "inline constexpr std::array<ProgramSound, 128> programSounds = {{",
    ] + sounds + [
        "}};",
        "",
        drums_text(drums),
        "",
        rows_text("drumKeyLevels", drum_levels, [
            "Levels of the drum keys 0..127, as those of the programs (keys the sound font leaves out:",
            "the median)."]),
        "",
        rows_text("waveLevels", wave_levels, [
            "Levels of the waves in hundredths of a decibel below the decoder's loudest wave or sample."]),
        "",
        rows_text("sampleLevels", sample_levels, [
            "Levels of the percussion samples at their recorded rate, as those of the waves."]),
        "",
        "// The gain (synthesizer level minus decoder level) played at full volume: the %dth percentile" % PERCENTILE,
        "// of the programs' gains on their waves.",
        "inline constexpr std::int32_t referenceGain = %d;" % reference,
        "",
        "}  // namespace converter",
        "",
    ]
    return "\n".join(parts)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        data = json.load(f)
    table, programs, clear = choose(data)
    text = header(table, clear, choose_drums(data), data, *levels(data, programs))
    with open(sys.argv[2], "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
