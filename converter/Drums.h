#pragma once
// The percussion tracks: one drum group each, with the Organya percussion sample it plays.

#include "converter/Arranger.h"
#include "converter/Voices.h"

#include <array>
#include <cstdint>
#include <vector>

namespace converter {

using DrumTracks = std::array<TrackState, drumTrackCount>;
using DrumInstruments = std::array<std::int32_t, drumTrackCount>;

// The Organya key a MIDI drum key (0..127) plays on its percussion track.
std::int32_t drumKey(std::int32_t midiKey);

// The Organya percussion sample (0..42) a MIDI drum key (0..127) plays.
std::int32_t drumSample(std::int32_t midiKey);

// Sets each drum note's group, the percussion track it takes, and gives the instrument of each
// track. Every key starts on its group's track; while a track stays empty, the key most often
// struck at the same step as another key of its track moves there, with the same instrument.
DrumInstruments planDrumTracks(std::vector<GridNote>& drums);

// Places the drum notes (in order of their start) on their groups' tracks, counting in report
// what was placed and dropped.
void arrangeDrums(const std::vector<GridNote>& drums, DrumTracks& tracks, ArrangeReport& report);

}  // namespace converter
