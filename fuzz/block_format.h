#pragma once
// Checks shared by the converter harnesses: the track blocks the converter writes for its
// channel tracks, line by line against the entries, and what the song compiler's line rules
// read back from the whole song text.

#include "converter/MidiTrack.h"

#include <string>
#include <vector>

namespace fuzz {

// Empty when the song text and blocks written for tracks hold; else the first violation.
// songText receives the song text written for tracks.
std::string checkSongText(const std::vector<converter::MidiTrack>& tracks, std::string& songText);

// True when both hold the same channel tracks, entry for entry: value, length, start and rest
// flag. The song text is written from these alone, so equal tracks write equal texts.
bool sameTracks(const std::vector<converter::MidiTrack>& a, const std::vector<converter::MidiTrack>& b);

}  // namespace fuzz
