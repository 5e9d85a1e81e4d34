#pragma once
// The MIDI event listing reader: turns the tab-separated listing text into normalised channel
// tracks, and the song text that the converter writes for them.

#include "converter/MidiTrack.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace converter {

class Midi {
public:
    Midi() = default;

    // Reads the whole listing text, appends its channel tracks and normalises them.
    // Called once per object; text is only read.
    void fromString(std::string_view text);

    // Copy of the channel tracks, in order of creation.
    std::vector<MidiTrack> getTracks() const& { return tracks; }
    // The channel tracks of an object that is going away, without a copy.
    std::vector<MidiTrack> getTracks() && { return std::move(tracks); }

private:
    std::vector<MidiTrack> tracks;  // in the order of the listing
};

// The song text of the listing, as songText of the tracks that Midi::fromString reads from it would
// be, its lines ended as ends says; written into the listing's memory.
std::string listingSongText(std::string listing, LineEnds ends);

// The fixed 55-line song header, each line ended by "\r\n".
std::string songHeader();

// The whole song text: the fixed header followed by the block of every channel track, in order;
// written into the memory of storage (its text is dropped), its lines ended as ends says.
std::string songText(const std::vector<MidiTrack>& tracks, std::string storage = {}, LineEnds ends = LineEnds::text);

}  // namespace converter
