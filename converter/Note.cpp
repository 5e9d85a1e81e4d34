#include "converter/Note.h"

#include <array>
#include <charconv>
#include <string_view>

namespace converter {

namespace {

constexpr std::array<std::string_view, 12> chromaticScale = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                              "F#", "G",  "G#", "A",  "Bb", "B"};

}  // namespace

Note::Note(std::int32_t v, std::int32_t l, std::int32_t s, bool r) : value(v), length(l), startBeat(s), isRest(r) {}

std::string Note::getSymbol() const {
    // At most 12 characters ("C#-178956971"), so the text stays in the small-string buffer.
    std::string symbol;
    if (isRest) {
        symbol.push_back('R');
        return symbol;
    }
    // A negative pitch (only from a negative pitch cell) is named like the pitches below C0:
    // the non-negative remainder picks the name and the octave rounds down, so -1 is "B-1".
    std::int32_t noteLetterValue = value % 12;
    std::int32_t octave = value / 12;
    if (noteLetterValue < 0) {
        noteLetterValue += 12;
        octave -= 1;
    }
    symbol.append(chromaticScale[static_cast<std::size_t>(noteLetterValue)]);
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, octave).ptr;
    symbol.append(digits, end);
    return symbol;
}

bool Note::equals(const Note& n) const {
    return value == n.value && length == n.length && startBeat == n.startBeat;
}

}  // namespace converter
