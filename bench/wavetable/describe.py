#!/usr/bin/python3
"""Names and describes the sound of every Organya wave and percussion sample from the
measurements of measure.py and the tables of converter/ProgramWaves.h. Writes
converter/WaveNames.h (a short name for each) and a Markdown table of both for the README.

Usage: describe.py MEASUREMENTS.json PROGRAM_WAVES.h OUT.h OUT.md

Waves, over the notes measure.py plays (MIDI keys 48, 60, 72, the first 0.6 s of each):
- pitch: "clear" when choose.py calls it clear (at least CLEAR of the pitch-class energy on the
  note played); else "rich" when at least TONAL lies on the classes of harmonics 1 to 6 (the
  note, its third and its fifth: the pitch is there under strong overtones; band-limited square
  and sawtooth waves measure 0.94 and 0.95); else "noisy".
- brightness: the centroid of the 24-band spectrum (power-weighted band centres) over the
  fundamental, against band-limited reference waves measured the same way at run time: "dull"
  below the geometric mean of a triangle's and a square's (about 1.3), "bright" above a
  sawtooth's (about 2.4), "mellow" between.
- character, from the power of harmonics 1 to 6 (each in a band of its own at these pitches):
  the interval above the note ("octave up", "12th up", ...) when one harmonic above the first
  holds at least SHIFTED of the power, so that it is heard rather than the note; else "pure" when
  the fundamental holds at least PURE; else "hollow" when harmonics 3 and 5 hold at least
  ODD_AUDIBLE of the fundamental's power and harmonics 2, 4 and 6 at most EVEN_WEAK of theirs
  (a square wave's pattern).
- programs: the General MIDI programs that take the wave in ProgramWaves.h.

Percussion samples, at the key that plays them at their recorded rate, over the first 1.5 s:
- register: the spectral centroid, "low" below the geometric mean of the centroids of Bass Drum 1
  and Acoustic Snare (through the synthesizer), "high" above that of Acoustic Snare and Closed
  Hi-Hat, else "mid".
- ringing: the time to the centre of the last frame within RING_DB of the loudest.
- "like" a drum: the General MIDI drum of the sample's register whose sound is closest
  (choose.py's drum closeness), preferring the drum keys ProgramWaves.h plays with the sample at
  that key, when at least as close as the median drum key is to the sound chosen for it; else the
  name gives the register and the ringing.
- the drum keys ProgramWaves.h plays with it, and at which key.
"""
import json
import os
import re
import sys

import numpy as np

import choose
import measure
from gm_names import DRUMS, PROGRAMS

ac = measure.ac
CLEAR = choose.CLEAR
SHIFTED = 0.5
TONAL = 0.9
PURE = 0.9
ODD_AUDIBLE = 0.05    # -13 dB
EVEN_WEAK = 0.25      # -6 dB
RING_DB = 30
BASS_DRUM, SNARE, CLOSED_HI_HAT = 36, 38, 42
HARMONICS = 6
A4 = choose.A4
INTERVALS = {2: "octave up", 3: "12th up", 4: "2 octaves up", 5: "17th up", 6: "19th up"}
ORGANYA_H = os.path.join(os.path.dirname(os.path.abspath(ac.__file__)), "organya-render", "organya.h")


def hz(key):
    return 440.0 * 2.0 ** ((key - A4) / 12.0)


def band_layout():
    """The centre in Hz of each of the 24 bands, and a function giving the band of a frequency."""
    freqs = np.fft.rfftfreq(ac.FRAME, 1.0 / ac.RATE)
    masks = ac.mel_bands(freqs)
    centres = np.array([freqs[m].mean() for m in masks])

    def band_of(f):
        nearest = int(np.argmin(np.abs(freqs - f)))
        return next(k for k, m in enumerate(masks) if m[nearest])
    return centres, band_of


CENTRES, BAND_OF = band_layout()


def band_power(note):
    """Power per band over a note: each frame's band shares weighted by the frame's energy."""
    share = 10.0 ** np.asarray(note["shape"])
    share /= share.sum(axis=1, keepdims=True)
    return (share * np.asarray(note["energy"])[:, None]).sum(axis=0)


def centroid(note):
    power = band_power(note)
    return float((power * CENTRES).sum() / max(power.sum(), 1e-12))


def wave_measures(notes, pitches):
    """The figures a wave is described by, from its notes at pitches."""
    ratios, harmonics, tonal = [], [], []
    for note, pitch in zip(notes, pitches):
        ratios.append(np.log2(centroid(note) / hz(pitch)))
        power = band_power(note)
        bands = [BAND_OF(n * hz(pitch)) for n in range(1, HARMONICS + 1)]
        assert len(set(bands)) == HARMONICS, "two harmonics share a band at key %d" % pitch
        harmonics.append(power[bands] / max(power.sum(), 1e-12))
        chroma = np.asarray(note["chroma"]).sum(axis=0)
        root = (pitch - A4) % 12
        tonal.append(chroma[[root, (root + 4) % 12, (root + 7) % 12]].sum() / max(chroma.sum(), 1e-12))
    return {"clarity": choose.clarity(notes, pitches), "tonal": float(np.mean(tonal)),
            "brightness": float(2.0 ** np.mean(ratios)), "harmonics": np.mean(harmonics, axis=0)}


def reference_tone(kind, frequency, seconds):
    """A band-limited sine, triangle, square or sawtooth of frequency."""
    t = np.arange(int(seconds * ac.RATE)) / ac.RATE
    x = np.zeros_like(t)
    for n in range(1, int(8000 / frequency) + 1):
        amplitude = {"sine": float(n == 1), "triangle": (n % 2) / n ** 2,
                     "square": (n % 2) / n, "sawtooth": 1.0 / n}[kind]
        x += amplitude * np.sin(2 * np.pi * n * frequency * t)
    return 0.25 * x / np.abs(x).max()


def reference_brightness(pitches):
    """The brightness of each reference wave, measured as a wave's is."""
    result = {}
    for kind in ("sine", "triangle", "square", "sawtooth"):
        notes = []
        for pitch in pitches:
            chroma, energy, _, shape = ac.features(reference_tone(kind, hz(pitch), measure.WINDOW_SECONDS))
            notes.append({"chroma": chroma, "shape": shape, "energy": energy})
        result[kind] = wave_measures(notes, pitches)["brightness"]
    return result


def wave_pitch(m):
    """The pitch word of a wave and its figures."""
    on_note = "pitch %d%% on the note" % round(100 * m["clarity"])
    if m["clarity"] >= CLEAR:
        return "clear", on_note
    if m["tonal"] >= TONAL:
        return "rich", on_note + ", %d%% on its harmonics" % round(100 * m["tonal"])
    return "noisy", on_note + ", %d%% off its harmonics" % round(100 * (1 - m["tonal"]))


def wave_brightness(m, bounds):
    """The brightness word of a wave and its figure; bounds: the dull and the bright centroid."""
    dull, bright = bounds
    ratio = m["brightness"]
    word = "dull" if ratio < dull else "bright" if ratio > bright else "mellow"
    return word, "centroid %.1f × the fundamental" % ratio


def wave_character(m):
    """A word on the wave's harmonics and its figure, or (None, None)."""
    h = m["harmonics"]
    strongest = int(np.argmax(h)) + 1
    if strongest > 1 and h[strongest - 1] >= SHIFTED:
        return INTERVALS[strongest], "harmonic %d holds %d%% of the power" % (strongest, round(100 * h[strongest - 1]))
    if h[0] >= PURE:
        return "pure", "the fundamental holds %d%%" % round(100 * h[0])
    odd, even = h[2] + h[4], h[1] + h[3] + h[5]
    if strongest == 1 and odd >= ODD_AUDIBLE * h[0] and even <= EVEN_WEAK * odd:
        return "hollow", "even harmonics %d dB below the odd" % round(10 * np.log10(max(odd, 1e-12) / max(even, 1e-12)))
    return None, None


def describe_wave(m, bounds):
    """(name, figures) of a wave from its measures."""
    pitch, pitch_text = wave_pitch(m)
    bright, bright_text = wave_brightness(m, bounds)
    character, character_text = wave_character(m)
    name = bright + " " + pitch + (", " + character if character else "")
    return name, "; ".join(t for t in (pitch_text, bright_text, character_text) if t)


def read_tables(path):
    """The wave of each program and the (sample, key) of each drum key, from ProgramWaves.h."""
    with open(path) as f:
        text = f.read()
    programs = re.search(r"programSounds = \{\{(.*?)\}\};", text, re.S).group(1)
    drums = re.search(r"drumKeySamples = \{\{(.*?)\}\};", text, re.S).group(1)
    waves = [int(w) for w in re.findall(r"\{(\d+), -?\d+\},\s*// \d+", programs)]
    samples = [(int(s), int(k)) for s, k in re.findall(r"\{(\d+), (\d+)\},\s*// \d+", drums)]
    assert len(waves) == 128 and len(samples) == 128, "unexpected layout of " + path
    return waves, samples


def recording_names():
    """The file name of each percussion sample's recording, as the decoder's source gives it."""
    with open(ORGANYA_H) as f:
        return {int(i): name for i, name in re.findall(r"case (\d+): return ORG_(\w+)_WAV;", f.read())}


def ring_seconds(note):
    """Seconds from the hit to the centre of the last frame within RING_DB of the loudest, and
    whether that frame is the last measured (the sample rings on)."""
    db = 10.0 * np.log10(np.maximum(np.asarray(note["energy"]), 1e-12))
    last = int(np.nonzero(db >= db.max() - RING_DB)[0][-1])
    return (last + 1) * ac.HOP / ac.RATE, last == len(db) - 1


def sample_bounds(data, drum_table):
    """The register bounds (geometric means of the centroids of a bass drum and a snare, and of a
    snare and a closed hi-hat) and the closeness to be called like a drum (the median closeness of
    the drum keys to the sound chosen for them)."""
    hits = dict(zip(data["drum_keys"], data["drum_hits"]))
    kick, snare, hat = (centroid(hits[k]) for k in (BASS_DRUM, SNARE, CLOSED_HI_HAT))
    chosen = [choose.drum_closeness(hits[d], sample_hit(data, *drum_table[d])) for d in data["drum_keys"]]
    return {"low": float(np.sqrt(kick * snare)), "high": float(np.sqrt(snare * hat)),
            "like": float(np.median(chosen))}


def sample_hit(data, sample, key):
    return data["pitched_samples"][sample][data["sample_keys"].index(key)]


def register(hit, bounds):
    hz_centroid = centroid(hit)
    return "low" if hz_centroid < bounds["low"] else "high" if hz_centroid > bounds["high"] else "mid"


def likeness(hit, at_rate, data, bounds):
    """(drum key, closeness) the hit sounds most like, or None: of the drum keys at_rate if any of
    them qualifies, else of all, the closest of the hit's register, at a closeness of at least
    bounds["like"]."""
    hits = dict(zip(data["drum_keys"], data["drum_hits"]))
    closeness = {k: choose.drum_closeness(hits[k], hit) for k in data["drum_keys"]}
    own = register(hit, bounds)
    for keys in (at_rate, data["drum_keys"]):
        keys = [k for k in keys if closeness[k] >= bounds["like"] and register(hits[k], bounds) == own]
        if keys:
            best = max(keys, key=lambda k: (closeness[k], -k))
            return best, closeness[best]
    return None


def played_for(uses):
    """The drum keys (drum key, Organya key) a sample plays for, grouped by the Organya key."""
    groups = {}
    for drum, key in uses:
        groups.setdefault(key, []).append(DRUMS[drum])
    return "; ".join("%s (key %d)" % (", ".join(names), key) for key, names in sorted(groups.items()))


def describe_sample(sample, data, drum_table, bounds):
    """(name, figures, the drum keys it plays for) of a percussion sample."""
    hit = sample_hit(data, sample, measure.RECORDED_RATE_KEY)
    uses = [(d, k) for d, (s, k) in enumerate(drum_table) if s == sample and d in DRUMS]
    like = likeness(hit, [d for d, k in uses if k == measure.RECORDED_RATE_KEY], data, bounds)
    seconds, rings_on = ring_seconds(hit)
    ring = ("over %.1f s" if rings_on else "%.1f s") % seconds
    own = register(hit, bounds)
    name = "like " + DRUMS[like[0]] if like else "%s hit, rings %s" % (own, ring.replace("over ", ">"))
    figures = "centroid %d Hz" % round(centroid(hit))
    if like:
        figures = "closeness %.2f; %s, %s; rings %s" % (like[1], figures, own, ring)
    return name, figures, played_for(uses)


def rows(names, notes):
    return ['    "%s",  // %s' % (name, note) for name, note in zip(names, notes)]


def header(wave_names, sample_names, recordings):
    return "\n".join([
        "#pragma once",
        "// Generated by bench/wavetable/describe.py from measure.py's renderings of every Organya wave",
        "// and percussion sample and from ProgramWaves.h. Regenerate, do not edit.",
        "",
        "#include <array>",
        "#include <string_view>",
        "",
        "namespace converter {",
        "",
        "// A short name for the sound of each wave: dull, mellow or bright; a clear pitch, rich in",
        "// overtones or noisy; pure, hollow, or the interval above the note it is heard at.",
        "inline constexpr std::array<std::string_view, %d> waveNames = {{" % len(wave_names),
    ] + rows(wave_names, range(len(wave_names))) + [
        "}};",
        "",
        "// A short name for the sound of each percussion sample at its recorded rate: the drum it",
        "// sounds like, else its register and how long it rings. Each comment names the recording.",
        "inline constexpr std::array<std::string_view, %d> drumSampleNames = {{" % len(sample_names),
    ] + rows(sample_names, ("%d %s" % (i, recordings[i]) for i in range(len(sample_names)))) + [
        "}};",
        "",
        "}  // namespace converter",
        "",
    ])


def program_list(wave, wave_table):
    """The programs that take wave."""
    return ", ".join(PROGRAMS[p] for p in range(128) if wave_table[p] == wave) or "-"


def markdown(waves, samples, recordings, data, bounds):
    lines = [
        "Measured by `bench/wavetable/describe.py` (run by `make.sh`): each wave at MIDI keys %s, each percussion "
        "sample at key %d (its recorded rate), through the decoder of `../shared/tools`. Pitch: *clear* with at least "
        "%d%% of the pitch-class energy on the note (the waves programs are given), *rich* with at least %d%% on the "
        "note, its third and its fifth (harmonics 1 to 6), else *noisy*; *pure* with %d%% of the power on the "
        "fundamental, *hollow* with weak even harmonics, *octave up*, *12th up* and so on when one harmonic holds "
        "half the power (it is heard rather than the note)." % (
            ", ".join(str(p) for p in data["pitches"]), measure.RECORDED_RATE_KEY, round(100 * CLEAR),
            round(100 * TONAL), round(100 * PURE)),
        "Brightness: the spectral centroid over the fundamental, *dull* below %.1f (nearer a triangle wave than a "
        "square), *bright* above %.1f (a sawtooth), else *mellow*. A sample is *like* the closest General MIDI drum "
        "(FluidR3_GM) of its register (*low* below %d Hz, *high* above %d Hz: between bass drum, snare and closed "
        "hi-hat), when at least as close as the median drum is to the sound chosen for it (%.2f); it is *played for* "
        "the drum keys that take it, at the key given." % (
            bounds["dull"], bounds["bright"], round(bounds["low"]), round(bounds["high"]), bounds["like"]),
        "",
        "| wave | sound | General MIDI programs |",
        "|---|---|---|",
    ]
    lines += ["| %d | **%s** (%s) | %s |" % (w, name, figures, programs) for w, (name, figures, programs) in enumerate(waves)]
    lines += ["", "| sample | recording | sound | played for |", "|---|---|---|---|"]
    lines += ["| %d | %s | **%s** (%s) | %s |" % (s, recordings[s], name, figures, uses or "-")
              for s, (name, figures, uses) in enumerate(samples)]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    measurements, program_waves, out_h, out_md = sys.argv[1:]
    with open(measurements) as f:
        data = json.load(f)
    wave_table, drum_table = read_tables(program_waves)
    reference = reference_brightness(data["pitches"])
    bounds = {"dull": float(np.sqrt(reference["triangle"] * reference["square"])), "bright": reference["sawtooth"]}
    waves = []
    for w, notes in enumerate(data["waves"]):
        name, figures = describe_wave(wave_measures(notes, data["pitches"]), (bounds["dull"], bounds["bright"]))
        waves.append((name, figures, program_list(w, wave_table)))
    bounds.update(sample_bounds(data, drum_table))
    samples = [describe_sample(s, data, drum_table, bounds) for s in range(len(data["pitched_samples"]))]
    recordings = recording_names()
    with open(out_h, "w") as f:
        f.write(header([w[0] for w in waves], [s[0] for s in samples], recordings))
    os.makedirs(os.path.dirname(os.path.abspath(out_md)), exist_ok=True)
    with open(out_md, "w") as f:
        f.write(markdown(waves, samples, recordings, data, bounds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
