#pragma once
// A volume or panning field read as a step list, as a song text with "StepLists = true" writes
// it: entries joined by ',', each a value, '.' (unchanged), either of them repeated ("200*4"), or
// a ramp ("200>20*10"). See support/SongFormat.h.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace compiler {

struct StepList {
    std::vector<std::int32_t> values;  // the first steps' values, 255 for an unchanged step
    std::int64_t steps = 0;            // steps the whole list gives (at most maxListSteps)
};

constexpr std::int64_t maxListSteps = std::int64_t{1} << 40;

// True when s is an optional sign and decimal digits, nothing else, of a value inside 32 bits.
bool isWrittenNumber(std::string_view s);

// Reads the list in field (lower-cased, without spaces) into list, in place of what it held (its
// room is kept, so a reader of many notes can reuse one), keeping the values of at most `keep`
// steps (at least one). An entry of none of the forms counts one step and reads as support::toInt
// reads it; unreadable, when given, receives each such entry.
void readStepList(std::string_view field, std::size_t keep, StepList& list,
                  std::vector<std::string_view>* unreadable = nullptr);

}  // namespace compiler
