#pragma once
// The event listing text of a decoded Standard MIDI File: the columns the listing reader takes.

#include "converter/MidiFile.h"

#include <string>

namespace converter {

// The event listing of a decoded file: the header line of the seven column names, then per
// track one line per note-on ("non"), note-off ("noff") and one "end" line; "\n" line ends.
std::string toListing(const SmfFile& smf);

}  // namespace converter
