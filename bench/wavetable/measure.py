#!/usr/bin/python3
"""Measures how each General MIDI program and drum sounds through the synthesizer, and how each
Organya wave and drum sample sounds through the decoder, with the frame features that
audio_compare.py compares (12 pitch-class energies, the shape of the 24-band log spectrum, the
energy). Writes them as JSON for choose.py.

Usage: measure.py TONEPRESS ORGRENDER OUT.json

Every program plays the notes of PITCHES at full velocity, channel volume and expression; every
wave plays the same pitches at Organya volume 254 on a tiny song text compiled by Tonepress, so the
one .org writer is used. Drums: every General MIDI drum key at full velocity, every Organya
percussion sample at the key that plays it at its recorded rate (its level) and at the keys of
SAMPLE_KEYS (its sound at other pitches, for choosing a sample and key per drum key); drums and
samples played at those keys are measured over HIT_SECONDS, to compare how long they ring.
"""
import json
import os
import subprocess
import sys
import tempfile

import mido
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "shared", "tools")
sys.path.insert(0, TOOLS if os.path.isdir(TOOLS) else "/work/shared/tools")
import audio_compare as ac  # noqa: E402  (the figures measured here are the ones it compares)

PITCHES = [48, 60, 72]          # MIDI keys: C3, C4, C5
DRUM_KEYS = list(range(27, 88))  # the General MIDI drum keys FluidR3 sounds
WAVES = 100
SAMPLES = 43
NOTE_SECONDS = 1.0
GAP_SECONDS = 1.0
WINDOW_SECONDS = 0.6            # what is measured of each note, from its start
HIT_SECONDS = 1.5               # what is measured of a drum or sample to compare how long it rings
KEY_BELOW_MIDI = 24             # Organya key k sounds like MIDI key k + 24
RECORDED_RATE_KEY = 27          # the key that plays a percussion sample at its recorded rate
SAMPLE_KEYS = [15, 21, 27, 33, 39]  # the keys each percussion sample is measured at besides
STEP_MS = 100
NOTE_NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]


def gm_song(path, notes):
    """A one-track MIDI file playing notes [(channel, program, key)] one after another."""
    song = mido.MidiFile(ticks_per_beat=480)  # 120 bpm: 960 ticks a second
    track = mido.MidiTrack()
    song.tracks.append(track)
    ticks = lambda s: int(round(s * 960))
    for channel, program, key in notes:
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
        track.append(mido.Message("control_change", channel=channel, control=7, value=127, time=0))
        track.append(mido.Message("control_change", channel=channel, control=11, value=127, time=0))
        track.append(mido.Message("note_on", channel=channel, note=key, velocity=127, time=0))
        track.append(mido.Message("note_off", channel=channel, note=key, velocity=0, time=ticks(NOTE_SECONDS)))
        track.append(mido.Message("control_change", channel=channel, control=121, value=0, time=ticks(GAP_SECONDS)))
    song.save(path)


def org_song(path, instrument_line, track, keys, volume=254):
    """A song text with one track playing keys one after another, each followed by a rest."""
    steps = int(NOTE_SECONDS * 1000 / STEP_MS)
    gap = int(GAP_SECONDS * 1000 / STEP_MS)
    lines = ["OrgVersion = 2", "Tempo = %d" % STEP_MS, "TimeSignature = 4/4", "StartingMeasure = -1",
             "EndingMeasure = -1", "StartingBeat = 0", "EndingBeat = %d" % (len(keys) * (steps + gap))]
    lines += ["Frequency%d = 1000" % t for t in range(1, 17)]
    lines += ["Instrument%d = %d" % (t, instrument_line.get(t, 0)) for t in range(1, 17)]
    lines += ["Pi%d = false" % t for t in range(1, 17)]
    for t in range(1, 17):
        lines.append("track {")
        if t == track:
            for k in keys:
                lines.append("%s%d : %d : %d : 6" % (NOTE_NAMES[k % 12], k // 12, steps, volume))
                lines.append("R : %d" % gap)
        lines.append("}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def render_org(tonepress, orgrender, song_path, wav_path, seconds):
    subprocess.run([tonepress, song_path, "compile"], check=True, stdout=subprocess.DEVNULL)
    org = song_path[: -len(".song")] + ".org"
    subprocess.run([orgrender, "--wav", wav_path, "%.2f" % seconds, org], check=True, stdout=subprocess.DEVNULL)


def note_features(audio, index, seconds=WINDOW_SECONDS):
    """Per frame chroma, shape and energy of the first seconds of the note played index-th in audio."""
    start = int(index * (NOTE_SECONDS + GAP_SECONDS) * ac.RATE)
    x = audio[start: start + int(seconds * ac.RATE)]
    chroma, energy, _, shape = ac.features(x)
    return {"chroma": chroma.tolist(), "shape": shape.tolist(), "energy": energy.tolist()}


def measure_gm(tmp):
    melodic = [(0, p, k) for p in range(128) for k in PITCHES]
    drums = [(9, 0, k) for k in DRUM_KEYS]
    result = {}
    for name, notes in (("programs", melodic), ("drums", drums)):
        mid, wav = os.path.join(tmp, name + ".mid"), os.path.join(tmp, name + ".wav")
        gm_song(mid, notes)
        ac.render_midi(mid, wav, ac.SOUND_FONT)
        audio = ac.read_wav(wav)
        result[name] = [note_features(audio, i) for i in range(len(notes))]
        if name == "drums":
            result["drum_hits"] = [note_features(audio, i, HIT_SECONDS) for i in range(len(notes))]
    return result


def measure_org(tmp, tonepress, orgrender):
    org_keys = [p - KEY_BELOW_MIDI for p in PITCHES]
    seconds = len(org_keys) * (NOTE_SECONDS + GAP_SECONDS)
    waves, samples, pitched = [], [], []
    for wave in range(WAVES):
        song, wav = os.path.join(tmp, "wave%d.song" % wave), os.path.join(tmp, "wave%d.wav" % wave)
        org_song(song, {1: wave}, 1, org_keys)
        render_org(tonepress, orgrender, song, wav, seconds)
        audio = ac.read_wav(wav)
        waves.append([note_features(audio, i) for i in range(len(org_keys))])
    for sample in range(SAMPLES):
        song, wav = os.path.join(tmp, "drum%d.song" % sample), os.path.join(tmp, "drum%d.wav" % sample)
        org_song(song, {9: sample}, 9, [RECORDED_RATE_KEY])
        render_org(tonepress, orgrender, song, wav, NOTE_SECONDS + GAP_SECONDS)
        samples.append(note_features(ac.read_wav(wav), 0))
        org_song(song, {9: sample}, 9, SAMPLE_KEYS)
        render_org(tonepress, orgrender, song, wav, len(SAMPLE_KEYS) * (NOTE_SECONDS + GAP_SECONDS))
        audio = ac.read_wav(wav)
        pitched.append([note_features(audio, i, HIT_SECONDS) for i in range(len(SAMPLE_KEYS))])
    return {"waves": waves, "samples": samples, "sample_keys": SAMPLE_KEYS, "pitched_samples": pitched}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tonepress, orgrender, out = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        data = {"pitches": PITCHES, "drum_keys": DRUM_KEYS}
        data.update(measure_gm(tmp))
        data.update(measure_org(tmp, os.path.abspath(tonepress), os.path.abspath(orgrender)))
    with open(out, "w") as f:
        json.dump(data, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
