#pragma once
// The layout of a song text: header setting lines and track blocks (whose note lines
// BlockLines reads). Lines end at "\r" or "\n" in any mix and letter case does not matter.

#include "compiler/BlockLines.h"
#include "compiler/OrganyaFile.h"
#include "compiler/ReadingNotes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// orgversion, tempo, timesignature, startingmeasure, endingmeasure, startingbeat, endingbeat,
// then frequency n, instrument n and pi n for each track n from 1 to 16, then steplists.
constexpr std::size_t firstTrackKey = 7;
constexpr std::size_t stepListsKey = firstTrackKey + 3 * trackSlots;
constexpr std::size_t headerKeyCount = stepListsKey + 1;

// The value of each header key, in the order above: what follows the first "=" of the first line
// that starts with the key (the whole line when it has no "="), lower-cased, without spaces;
// "ERROR" when no line starts with the key. A key may match a longer one ("frequency1" matches
// "Frequency12 = 5"); the first matching line counts, wherever it stands.
// With notes, every line is looked at: a key read from a longer word and a key set again are
// noted, and lines (when given) receives the line each key was read from (empty for a missing
// key).
using KeyLines = std::array<std::string_view, headerKeyCount>;
std::array<std::string, headerKeyCount> findKeyVals(std::string_view text, ReadingNotes* notes = nullptr,
                                                    KeyLines* lines = nullptr);

// Header key k as a song text writes it: "Tempo", "Frequency3" and so on.
std::string headerKeyName(std::size_t k);

// What a reading for a check records: the findings about single lines, made as it reads, and
// what a check of the whole song needs besides the song itself.
struct SongReading {
    explicit SongReading(std::string_view text) : notes(text) {}

    ReadingNotes notes;
    std::array<std::string, headerKeyCount> values;  // each header key's value, as findKeyVals gives it
    KeyLines keyLines{};                             // the line each key was read from
    std::vector<std::string_view> blocks;            // the track blocks, in order
};

// The texts of the track blocks, in order: what lies between each "{" and the first "}" after
// the previous block (nothing for a "}" before the next "{"). A "{" without a "}" after it ends
// the blocks. With notes, stray and unclosed braces, lines outside the blocks that are not
// settings, and blocks past the sixteenth are noted.
std::vector<std::string_view> blockTexts(std::string_view text, ReadingNotes* notes = nullptr);

}  // namespace compiler
