#include "converter/Note.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace converter {

namespace {

constexpr std::array<std::string_view, 12> chromaticScale = support::songformat::noteNames;

}  // namespace

std::string Note::getSymbol() const {
    if (isRest) return std::string(support::songformat::restSymbol);
    // A negative pitch (only from a negative pitch cell) is named like the pitches below C0:
    // the non-negative remainder picks the name and the octave rounds down, so -1 is "B-1".
    std::int32_t noteLetterValue = value % 12;
    std::int32_t octave = value / 12;
    if (noteLetterValue < 0) {
        noteLetterValue += 12;
        octave -= 1;
    }
    const std::string_view name = chromaticScale[static_cast<std::size_t>(noteLetterValue)];
    char symbol[13];  // at most "C#-178956971"
    char* end = std::copy(name.begin(), name.end(), symbol);
    end = std::to_chars(end, symbol + sizeof symbol, octave).ptr;
    return std::string(symbol, end);
}

bool Note::equals(const Note& n) const {
    return value == n.value && length == n.length && startBeat == n.startBeat;
}

}  // namespace converter
