#pragma once
// The comment line written above each block of an arranged song text, so that a reader can find
// the parts of the music in it: the track, the MIDI channels and instruments it holds, and the
// sound it plays, by name.

#include "converter/Voices.h"

#include <cstdint>
#include <string>

namespace converter {

// "Track 1: channel 1 Acoustic Grand Piano, Electric Piano 1; channel 4 String Ensemble 1; wave 49
// (mellow clear)" for melody track number (1..8), which plays wave; "Track 7: empty; wave 0 (...)".
std::string melodySignpost(std::int32_t number, const TrackState& track, std::int32_t wave);

// "Track 9: channel 10 Standard kit: Bass Drum 1, Acoustic Bass Drum; sample 28 (like Acoustic
// Bass Drum)" for percussion track number (9..16), which plays sample; for the game, which plays
// its own sound on each track, "...; the game's bass drum (sample 0)" or "...; silent in the game".
std::string drumSignpost(std::int32_t number, const TrackState& track, std::int32_t sample, bool forGame);

}  // namespace converter
