#!/usr/bin/python3
"""Measures which of the six percussion sounds the game plays (by track: 9 bass drum, 10 snare,
11 closed hi-hat, 12 open hi-hat, 13 tom, 14 percussion) and at which key each General MIDI drum
key is closest to, with the closeness choose.py uses for the editors' 42 samples (spectrum shape
while the drum sounds, less how far the sound rings above the drum's envelope). Prints one line
per drum key: the key, its name, the chosen track and key, the closeness of each track's best key.

Usage: game_drums.py TONEPRESS ORGRENDER

Renders the drums through the synthesizer and each game sound through orgrender --game, as the
game plays a file. A measurement for converter/Drums.cpp, not a test.
"""
import os
import subprocess
import sys
import tempfile

import measure
import choose
from gm_names import DRUMS

GAME_TRACKS = [9, 10, 11, 12, 13, 14]
GAME_NAMES = ["bass drum", "snare", "closed hi-hat", "open hi-hat", "tom", "percussion"]
GAME_SAMPLES = [0, 2, 5, 6, 4, 8]
KEYS = [15, 18, 21, 24, 27, 30, 33, 36, 39, 42]


def render_game(tonepress, orgrender, song_path, wav_path, seconds):
    subprocess.run([tonepress, song_path, "compile"], check=True, stdout=subprocess.DEVNULL)
    org = song_path[: -len(".song")] + ".org"
    subprocess.run([orgrender, "--game", "--wav", wav_path, "%.2f" % seconds, org], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tonepress, orgrender = (os.path.abspath(p) for p in sys.argv[1:])
    ac = measure.ac
    with tempfile.TemporaryDirectory() as tmp:
        mid, wav = os.path.join(tmp, "drums.mid"), os.path.join(tmp, "drums.wav")
        measure.gm_song(mid, [(9, 0, k) for k in measure.DRUM_KEYS])
        ac.render_midi(mid, wav, ac.SOUND_FONT)
        audio = ac.read_wav(wav)
        hits = [measure.note_features(audio, i, measure.HIT_SECONDS) for i in range(len(measure.DRUM_KEYS))]
        sounds = []
        for track, sample in zip(GAME_TRACKS, GAME_SAMPLES):
            song, out = os.path.join(tmp, "t%d.song" % track), os.path.join(tmp, "t%d.wav" % track)
            measure.org_song(song, {track: sample}, track, KEYS)
            render_game(tonepress, orgrender, song, out, len(KEYS) * (measure.NOTE_SECONDS + measure.GAP_SECONDS))
            a = ac.read_wav(out)
            sounds.append([measure.note_features(a, i, measure.HIT_SECONDS) for i in range(len(KEYS))])
    for drum_key, hit in zip(measure.DRUM_KEYS, hits):
        best = []
        for t, keyed in enumerate(sounds):
            scores = [choose.drum_closeness(hit, s) for s in keyed]
            k = max(range(len(KEYS)), key=lambda i: scores[i])
            best.append((scores[k], t, KEYS[k]))
        score, t, key = max(best)
        print("%d\t%-20s\ttrack %d (%s) key %d\t%s" % (drum_key, DRUMS.get(drum_key, "?"),
              GAME_TRACKS[t], GAME_NAMES[t], key, " ".join("%.2f@%d" % (s, k) for s, _, k in best)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
