#pragma once
// The melody tracks: the channel each is meant for, the track each note takes, and the wave
// each track plays.

#include "converter/ArrangeReport.h"
#include "converter/Balance.h"
#include "converter/RecentValues.h"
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

constexpr std::int32_t keyBelowMidi = 24;  // Organya key k sounds like MIDI note k + 24

// What voiceMelodyNote worked out for the earlier notes of a song, kept for those after them:
// voices (see voiceOf) by volume, MIDI key, program and channel.
struct VoiceMemo {
    RecentValues<11> voices;
};

// The voice of a melody note (see voiceMelodyNote), which depends on its volume, MIDI key,
// program and channel alone: its wave, balanced volume, most steps (1 to 255; 0: its own
// length; 255 also for more, which no note is longer than) and Organya key, a byte each from
// the lowest.
std::uint32_t voiceOf(const GridNote& note, double stepMicros, const MelodyChoices& choices);

// Voices a melody note placed on a grid of stepMicros (its source's key in midiKey, its volume in
// volume): its Organya key (keys outside 0..95 move by whole octaves), its wave and its volume
// balanced for that wave, its end where its instrument has died away. Counts in report the
// notes moved by octaves and those ended early. memo serves the notes of one song and grid.
// Defined here, so that the loop over a song's notes makes no call for a voice memo holds.
inline void voiceMelodyNote(GridNote& note, double stepMicros, const MelodyChoices& choices, VoiceMemo& memo,
                            ArrangeReport& report) {
    constexpr std::uint32_t channels = 16;  // MIDI channels, the choices made per channel
    const std::uint32_t of = note.volume | std::uint32_t{note.midiKey} << 8 | std::uint32_t{note.program} << 16 |
                             (note.channel % channels) << 24;
    std::uint32_t voice = 0;
    if (!memo.voices.find(of, voice)) {
        voice = voiceOf(note, stepMicros, choices);
        memo.voices.keep(of, voice);
    }
    const auto most = static_cast<std::int32_t>(voice >> 16 & 0xff);
    if (most > 0 && note.length > most) {
        note.length = most;
        ++report.endedEarly;
    }
    note.wave = static_cast<std::uint8_t>(voice);
    note.volume = static_cast<std::uint8_t>(voice >> 8);
    note.key = static_cast<std::uint8_t>(voice >> 24);
    note.moved = note.key != note.midiKey + choices.transpose - keyBelowMidi;
    if (note.moved) ++report.movedByOctaves;
}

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
