#pragma once
// The texts that tell the user what an arrangement did: the short summary and the details.

#include "converter/ArrangeReport.h"

#include <string>
#include <string_view>

namespace converter {

// The short summary of an arrangement for standard output, each line ended by "\n": first
// "<input> -> <output>: <placed> of <read> notes placed (<share>)", then the grid and the bar,
// the easier grid when one was found, then "Loop: <from> to <to> (<where it came from>)", and
// the notes moved or left out to keep the tracks within 4096 events.
std::string summaryText(const ArrangeReport& report, std::string_view input, std::string_view output);

// The details of the report, one line each ended by "\n": every count that is not 0, the share of
// notes at their own time and pitch, the main tempo's share and the loop.
std::string reportText(const ArrangeReport& report);

}  // namespace converter
