#!/usr/bin/python3
"""Counts, per MIDI file, what moves while notes sound: pitch bends, channel volume and expression
(CC 7, CC 11) and pan (CC 10) changes on a channel that has a note sounding, with the notes and the
length. Each count is given over the whole song and over its first SECONDS (what bench/fidelity.sh
compares). A change counts only when it changes the channel's value.

Usage: scan.py [--seconds S] FILE_OR_DIR...      (directories: every *.mid / *.midi in them)
"""
import argparse
import os
import sys

import mido

KINDS = ("bend", "volume", "pan")
CONTROLS = {7: "volume", 11: "volume", 10: "pan"}


def midi_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.lower().endswith((".mid", ".midi")):
                    yield os.path.join(path, name)
        else:
            yield path


def scan(path, seconds):
    """{kind: (whole song, first seconds)} for each of KINDS and "notes", and the length in seconds."""
    counts = {k: [0, 0] for k in KINDS + ("notes",)}
    sounding = [0] * 16
    last = {}
    now = 0.0
    for msg in mido.MidiFile(path):
        now += msg.time
        if msg.is_meta or not hasattr(msg, "channel"):
            continue
        kind = None
        if msg.type == "note_on" and msg.velocity > 0:
            sounding[msg.channel] += 1
            kind = "notes"
        elif msg.type in ("note_on", "note_off"):
            sounding[msg.channel] = max(0, sounding[msg.channel] - 1)
        elif msg.type == "pitchwheel":
            kind = changed(last, (msg.channel, "bend"), msg.pitch, sounding[msg.channel], "bend")
        elif msg.type == "control_change" and msg.control in CONTROLS:
            kind = changed(last, (msg.channel, msg.control), msg.value, sounding[msg.channel],
                           CONTROLS[msg.control])
        if kind is not None:
            counts[kind][0] += 1
            counts[kind][1] += now < seconds
    return counts, now


def changed(last, key, value, sounding, kind):
    """kind when value changes the channel's last value while a note sounds there; None otherwise."""
    before = last.get(key)
    last[key] = value
    return kind if sounding and before is not None and before != value else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args()
    print("%-52s %6s %13s %13s %13s %13s" % ("song", "length", "notes", "bends", "volume", "pan"))
    for path in midi_files(args.paths):
        try:
            counts, length = scan(path, args.seconds)
        except Exception as e:  # mido raises many kinds on a damaged file: reported, not counted
            print("%s: unreadable (%s)" % (path, e), file=sys.stderr)
            continue
        cells = " ".join("%6d/%-6d" % tuple(counts[k]) for k in ("notes",) + KINDS)
        print("%-52s %6.0f %s" % (os.path.basename(path)[:52], length, cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
