#pragma once
// The melody tracks: the channel each is meant for, the track each note takes, and the wave
// each track plays.

#include "converter/ArrangeReport.h"
#include "converter/Balance.h"
#include "converter/Voices.h"

#include <array>
#include <cstdint>
#include <vector>

namespace converter {

using MelodyTracks = std::array<TrackState, melodyTrackCount>;

// What the user asks of the melodic parts.
struct MelodyChoices {
    std::int32_t transpose = 0;        // semitones added to every melodic note
    ChannelWaves waves = byProgram();  // per channel: the wave of its part
};

// What voiceMelodyNote worked out for the earlier notes of a song, kept for those after them.
struct VoiceMemo {
    RecentValues<10> voices;  // wave, key and volume, by volume, key, program and channel
    std::int32_t mostMs = 0;  // the last length an instrument dies away in, and its steps
    std::int32_t mostSteps = 0;
};

// Voices a melody note placed on a grid of stepMicros (its source's key in midiKey, its volume in
// volume): its Organya key (keys outside 0..95 move by whole octaves), its wave and its volume
// balanced for that wave, its end where its instrument has died away. Counts in report the
// notes moved by octaves and those ended early. memo serves the notes of one song and grid.
void voiceMelodyNote(GridNote& note, double stepMicros, const MelodyChoices& choices, VoiceMemo& memo,
                     ArrangeReport& report);

// Places the melody notes (in order of their start) on the tracks, counting in report what was
// placed and dropped.
void arrangeMelody(const std::vector<GridNote>& melody, MelodyTracks& tracks, ArrangeReport& report);

// How the notes of a General MIDI program end. An Organya note sounds at full level until it
// stops, where a piano or a plucked string dies away: such notes are cut to mostMs, or played
// with the track's pi flag (the wave a few times over, unlooped).
struct Ending {
    std::int32_t mostMs = 0;  // 0: the note's own length
    bool pi = false;
};
Ending endingForProgram(std::int32_t program);

// The pi flag of a track: that of the program most of its notes were played with.
bool trackPi(const TrackState& track);

// The wave of a track: the one most of its notes play (of equals, the lowest); a piano's for an
// empty track. Its notes of another wave are counted in report.otherInstrument.
std::int32_t trackWave(const TrackState& track, ArrangeReport& report);

}  // namespace converter
