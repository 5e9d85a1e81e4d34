#pragma once
// The percussion tracks: one drum group each, with the Organya percussion sample it plays.

#include "converter/ArrangeReport.h"
#include "converter/Voices.h"

#include <array>
#include <cstdint>
#include <vector>

namespace converter {

using DrumTracks = std::array<TrackState, drumTrackCount>;
using DrumInstruments = std::array<std::int32_t, drumTrackCount>;

// Sets each drum note's group (the percussion track it takes), Organya key and volume (from its
// volume on the velocity curve, balanced for the sample it plays), and gives the instrument of
// each track. Every key starts on its group's track; while a track stays empty, the key most often
// struck at the same step as another key of its track moves there, with the same instrument.
// Each track then takes the measured sample of its most struck key, at that key's measured pitch,
// the other keys keeping their distance from it; a track led by a closed or pedal hi-hat keeps
// the hi-hat sample.
DrumInstruments planDrumTracks(std::vector<GridNote>& drums);

// As planDrumTracks, for the game, which plays the sound of the track whatever the sample number:
// each key goes to the one of the six sounding tracks (bass drum, snare, closed hi-hat, open
// hi-hat, tom, percussion) that plays it best, at its measured key; the last two tracks stay empty.
DrumInstruments planGameDrumTracks(std::vector<GridNote>& drums);

// Places the drum notes (in order of their start) on their groups' tracks, counting in report
// what was placed and dropped.
void arrangeDrums(const std::vector<GridNote>& drums, DrumTracks& tracks, ArrangeReport& report);

}  // namespace converter
