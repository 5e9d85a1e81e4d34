#!/usr/bin/python3
"""Measures how the held note of each General MIDI program dies away through the synthesizer
(fluidsynth with FluidR3_GM, rendered as audio_compare.py renders songs), checks the decoder's
volume law on notes compiled by Tonepress and played by orgrender, and writes
converter/ProgramDecays.h.

Usage: measure.py TONEPRESS ORGRENDER OUT.h

Every program holds each key of KEYS for HOLD_SECONDS at velocity 100. Its level is the energy of
WINDOW_SECONDS windows every HOP_SECONDS, in decibels below the loudest window. A key dies away
when its loudest window comes within PEAK_SECONDS of the start and its last END_SECONDS lie at
least DECAY_DB below it; a program dies away when at least DECAYING_KEYS of its keys do. Its fall
is a straight line in decibels after a hold: one hold for the program and a rate per key, fitted
by least squares to the measured fall, both cut at SHOWN_DB (the decoder's volumes span no more).
A program whose level stops falling (its last END_SECONDS within FLAT_DB of the 0.6 s before them,
at most keys, and above FLOOR_DB) keeps its final fall as a floor.

The decoder check plays a sine note at each of ORG_VOLUMES and prints the decibels per volume step.
"""
import os
import subprocess
import sys
import tempfile

import mido
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "shared", "tools")
sys.path.insert(0, TOOLS if os.path.isdir(TOOLS) else "/work/shared/tools")
sys.path.insert(0, os.path.join(HERE, "..", "wavetable"))
import audio_compare as ac  # noqa: E402  (renders as the measurement of songs does)
from gm_names import PROGRAMS  # noqa: E402

KEYS = [36, 48, 60, 72, 84]
VELOCITY = 100
HOLD_SECONDS = 4.0
GAP_SECONDS = 1.5
WINDOW_SECONDS = 0.1
HOP_SECONDS = 0.025
PEAK_SECONDS = 0.35
END_SECONDS = 0.6
DECAY_DB = 9.0
DECAYING_KEYS = 3
RATES = np.round(np.geomspace(1.0, 500.0, 160), 1)  # dB/s tried when fitting a line
HOLDS = np.arange(0.0, 0.5, 0.025)                    # s tried when fitting a line
FLAT_DB = 1.5
FLOOR_DB = 40.0     # a level that stops further down than this has gone into the synthesizer's noise
SHOWN_DB = 16.0     # the decoder's volumes 254..0 span 16 dB: a fall is compared down to there
ORG_VOLUMES = list(range(254, -1, -16)) + [0]  # decoder check: one note per volume
KEY_BELOW_MIDI = 24


def held_notes_song(path, keys=KEYS, hold_seconds=HOLD_SECONDS, gap_seconds=GAP_SECONDS):
    """A song of every program playing each of keys at VELOCITY for hold_seconds, each note
    followed by gap_seconds of silence and a reset of the controllers."""
    song = mido.MidiFile(ticks_per_beat=480)  # 120 bpm: 960 ticks a second
    track = mido.MidiTrack()
    song.tracks.append(track)
    ticks = lambda s: int(round(s * 960))
    for program in range(128):
        for key in keys:
            track.append(mido.Message("program_change", channel=0, program=program, time=0))
            track.append(mido.Message("note_on", channel=0, note=key, velocity=VELOCITY, time=0))
            track.append(mido.Message("note_off", channel=0, note=key, velocity=0, time=ticks(hold_seconds)))
            track.append(mido.Message("control_change", channel=0, control=121, value=0, time=ticks(gap_seconds)))
    song.save(path)


def levels(audio, start_seconds, seconds):
    """Decibels of each window of the stretch, and the time of each window's centre."""
    window, hop = int(WINDOW_SECONDS * ac.RATE), int(HOP_SECONDS * ac.RATE)
    x = audio[int(start_seconds * ac.RATE): int((start_seconds + seconds) * ac.RATE)]
    count = 1 + (len(x) - window) // hop
    power = np.array([np.mean(x[i * hop: i * hop + window] ** 2) for i in range(count)])
    times = (np.arange(count) * hop + window / 2) / ac.RATE
    return 10 * np.log10(power + 1e-12), times


def mean_db(db):
    return 10 * np.log10(np.mean(10 ** (db / 10)))


def falls(db, times):
    """The fall in dB below the loudest window from there on, and the times of those windows."""
    peak = int(np.argmax(db))
    return db[peak] - db[peak:], times[peak:]


def dies_away(db, times):
    """(final fall in dB, whether it has stopped falling), or None when the note does not die away."""
    peak = int(np.argmax(db))
    if times[peak] > PEAK_SECONDS:
        return None
    tail = int(END_SECONDS / HOP_SECONDS)
    final = db[peak] - mean_db(db[-tail:])
    if final < DECAY_DB:
        return None
    flat = abs(mean_db(db[-2 * tail: -tail]) - mean_db(db[-tail:])) < FLAT_DB and final < FLOOR_DB
    return final, flat


def line_error(fall, times, rate, hold, floor):
    """Root mean square distance in dB between a measured fall and the line, both cut at SHOWN_DB."""
    line = np.maximum(0.0, rate * (times - hold))
    if floor > 0:
        line = np.minimum(line, floor)
    return float(np.sqrt(np.mean((np.minimum(fall, SHOWN_DB) - np.minimum(line, SHOWN_DB)) ** 2)))


def best_rate(fall, times, hold, floor):
    errors = [line_error(fall, times, r, hold, floor) for r in RATES]
    i = int(np.argmin(errors))
    return RATES[i], errors[i]


def fit_program(curves):
    """{hold, floor, rates, error} of a program's held notes, or None when it holds its level."""
    found = [dies_away(*c) for c in curves]
    decaying = [k for k, f in enumerate(found) if f is not None]
    if len(decaying) < DECAYING_KEYS:
        return None
    flats = [found[k][0] for k in decaying if found[k][1]]
    floor = float(np.median(flats)) if len(flats) * 2 > len(decaying) else 0.0
    best = None
    for hold in HOLDS:
        fits = {k: best_rate(*falls(*curves[k]), hold, floor) for k in decaying}
        total = sum(e for _, e in fits.values())
        if best is None or total < best[0]:
            best = (total, hold, fits)
    _, hold, fits = best
    rates = [fits[k][0] if k in fits else 0.0 for k in range(len(curves))]
    return {"hold": hold, "floor": floor, "rates": rates, "errors": [fits[k][1] if k in fits else 0.0
                                                                    for k in range(len(curves))]}


def measure_programs(tmp):
    mid, wav = os.path.join(tmp, "held.mid"), os.path.join(tmp, "held.wav")
    held_notes_song(mid)
    ac.render_midi(mid, wav, ac.SOUND_FONT)
    audio = ac.read_wav(wav)
    rows = []
    for program in range(128):
        starts = [(program * len(KEYS) + k) * (HOLD_SECONDS + GAP_SECONDS) for k in range(len(KEYS))]
        rows.append(fit_program([levels(audio, s, HOLD_SECONDS) for s in starts]))
    return rows


def org_song(path, volumes, steps=10, gap=5):
    lines = ["OrgVersion = 2", "Tempo = 100", "TimeSignature = 4/4", "StartingMeasure = -1",
             "EndingMeasure = -1", "StartingBeat = 0", "EndingBeat = %d" % (len(volumes) * (steps + gap))]
    lines += ["Frequency%d = 1000" % t for t in range(1, 17)]
    lines += ["Instrument%d = 0" % t for t in range(1, 17)]
    lines += ["Pi%d = false" % t for t in range(1, 17)]
    for t in range(1, 17):
        lines.append("track {")
        if t == 1:
            for v in volumes:
                lines.append("C%d : %d : %d : 6" % ((60 - KEY_BELOW_MIDI) // 12, steps, v))
                lines.append("R : %d" % gap)
        lines.append("}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def measure_decoder(tmp, tonepress, orgrender):
    """Decibels of a held sine note at each of ORG_VOLUMES, relative to volume 254."""
    song = os.path.join(tmp, "volumes.song")
    org_song(song, ORG_VOLUMES)
    subprocess.run([tonepress, song, "compile"], check=True, stdout=subprocess.DEVNULL)
    wav = os.path.join(tmp, "volumes.wav")
    subprocess.run([orgrender, "--wav", wav, "%.1f" % (len(ORG_VOLUMES) * 1.5), song[:-5] + ".org"],
                   check=True, stdout=subprocess.DEVNULL)
    audio = ac.read_wav(wav)
    db = [mean_db(levels(audio, i * 1.5 + 0.2, 0.6)[0]) for i in range(len(ORG_VOLUMES))]
    return [d - db[0] for d in db]


def header(rows):
    lines = [
        "#pragma once",
        "// Generated by bench/decay/measure.py from held notes of every General MIDI program (FluidR3_GM",
        "// through fluidsynth, velocity 100, 4 s) at MIDI keys %s. Regenerate, do not edit." % ", ".join(map(str, KEYS)),
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace converter {",
        "",
        "// How a held note dies away: its level falls in a straight line (in decibels) after holdMs, at",
        "// the rate measured at decayKeys (interpolated by key between them, the nearest one's outside),",
        "// down to floor when the program stops falling there. All levels in hundredths of a decibel;",
        "// a program whose rates are all 0 holds its level. The decoder plays volume v at",
        "// ((v * 100 / 127) - 255) * 8 hundredths of a decibel: 127 / 8 volume steps make a decibel.",
        "struct ProgramDecay {",
        "    std::int32_t holdMs;                 // full level from the note's start for this long",
        "    std::int32_t floor;                  // the fall stops this far down; 0 = it does not stop",
        "    std::array<std::int32_t, %d> rates;   // fall per second at each of decayKeys; 0 = holds" % len(KEYS),
        "};",
        "",
        "inline constexpr std::array<std::int32_t, %d> decayKeys = {%s};" % (len(KEYS), ", ".join(map(str, KEYS))),
        "",
        "inline constexpr std::array<ProgramDecay, 128> programDecays = {{",
    ]
    for program, row in enumerate(rows):
        if row is None:
            text = "{0, 0, {%s}}," % ", ".join(["0"] * len(KEYS))
        else:
            rates = ", ".join(str(int(round(r * 100))) for r in row["rates"])
            text = "{%d, %d, {%s}}," % (round(row["hold"] * 1000), round(row["floor"] * 100), rates)
        lines.append("    %s  // %d %s" % (text, program, PROGRAMS[program]))
    lines += ["}};", "", "}  // namespace converter", ""]
    return "\n".join(lines)


def report(rows, decoder):
    steps = [254 - v for v in ORG_VOLUMES]
    slope = np.polyfit(steps, decoder, 1)[0]
    print("decoder: %.4f dB per volume step (%.1f steps a decibel); 254 -> 0 falls %.1f dB"
          % (slope, -1 / slope, decoder[-1]))
    print("program                        hold  floor  dB/s at keys %s  line error (dB)" % KEYS)
    for program, row in enumerate(rows):
        if row is not None:
            print("%3d %-26s %5.2f  %5.1f  %s  %s" % (program, PROGRAMS[program], row["hold"], row["floor"],
                  " ".join("%6.1f" % r for r in row["rates"]), " ".join("%4.1f" % e for e in row["errors"])))
    print("%d of 128 programs die away" % sum(r is not None for r in rows))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tonepress, orgrender, out = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        rows = measure_programs(tmp)
        decoder = measure_decoder(tmp, os.path.abspath(tonepress), os.path.abspath(orgrender))
    report(rows, decoder)
    with open(out + ".tmp", "w") as f:
        f.write(header(rows))
    os.replace(out + ".tmp", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
