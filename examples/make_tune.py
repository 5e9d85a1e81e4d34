#!/usr/bin/env python3
"""Writes examples/tune.mid: a short format-1 Standard MIDI File built byte by byte.

Four track chunks at 96 ticks per quarter note: a conductor track (name, 4/4, 120 beats per
minute), a melody on channel 1, a bass line on channel 2 and drums on channel 10. The melody
and drum tracks use running status throughout (note-offs written as note-ons of velocity 0).

    python3 examples/make_tune.py [output path]
"""
import os
import sys

QUARTER = 96


def vlq(value):
    """Variable-length quantity, high 7-bit group first."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def chunk(kind, body):
    return kind + len(body).to_bytes(4, "big") + body


def meta(delta, kind, data):
    return vlq(delta) + bytes([0xFF, kind]) + vlq(len(data)) + data


def end_of_track(delta=0):
    return meta(delta, 0x2F, b"")


def running_status_notes(channel, notes, velocity):
    """notes: (pitch or None for a rest, length in ticks). One note-on status byte, then
    running status for every later note-on and for the note-offs (velocity 0)."""
    out = b""
    status_sent = False
    wait = 0
    for pitch, length in notes:
        if pitch is None:
            wait += length
            continue
        on = bytes([pitch, velocity])
        if not status_sent:
            on = bytes([0x90 | channel]) + on
            status_sent = True
        out += vlq(wait) + on + vlq(length) + bytes([pitch, 0])
        wait = 0
    return out


def conductor():
    return (meta(0, 0x03, b"Tune")
            + meta(0, 0x58, bytes([4, 2, 24, 8]))          # 4/4
            + meta(0, 0x51, (500000).to_bytes(3, "big"))   # 120 beats per minute
            + end_of_track(16 * QUARTER))


def melody():
    q, h, e = QUARTER, 2 * QUARTER, QUARTER // 2
    e4, f4, g4, d4, c4 = 64, 65, 67, 62, 60
    notes = [(e4, q), (e4, q), (f4, q), (g4, q),
             (g4, q), (f4, q), (e4, q), (d4, q),
             (c4, q), (c4, q), (d4, q), (e4, q),
             (e4, q + e), (d4, e), (d4, h)]
    return (meta(0, 0x03, b"Melody")
            + vlq(0) + bytes([0xC0, 73])          # flute
            + vlq(0) + bytes([0xB0, 7, 100])      # channel volume
            + running_status_notes(0, notes, 96)
            + end_of_track())


def bass():
    h = 2 * QUARTER
    out = meta(0, 0x03, b"Bass") + vlq(0) + bytes([0xC1, 33])
    for pitch in (48, 43, 48, 43, 45, 41, 43, 48):
        out += vlq(0) + bytes([0x91, pitch, 80]) + vlq(h) + bytes([0x81, pitch, 64])
    return out + end_of_track()


def drums():
    kick, snare, hat = 36, 38, 42
    e = QUARTER // 2
    notes = []
    for _ in range(4):
        notes += [(kick, e), (hat, e), (snare, e), (hat, e), (kick, e), (kick, e), (snare, e), (None, e)]
    return meta(0, 0x03, b"Drums") + running_status_notes(9, notes, 110) + end_of_track(e)


def tune():
    header = chunk(b"MThd", (1).to_bytes(2, "big") + (4).to_bytes(2, "big") + QUARTER.to_bytes(2, "big"))
    return header + b"".join(chunk(b"MTrk", body) for body in (conductor(), melody(), bass(), drums()))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "tune.mid")
    with open(path, "wb") as f:
        f.write(tune())


if __name__ == "__main__":
    main()
