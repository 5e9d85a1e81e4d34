#pragma once
// The layout of a song text: header setting lines and track blocks, and the note lines inside a
// block as the note rules cut them into fields. Lines end at "\r" or "\n" in any mix, letter
// case does not matter and spaces are dropped.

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

// Walks through the note and rest lines of a block text. A line is skipped when it is empty once
// its spaces are gone, holds "{" or "track" (spaces breaking the word), has five or more fields
// or none before its first colon. A line holding "}" ends the block. With notes, every skipped
// line that is not blank is noted with the reason.
class BlockLines {
public:
    static constexpr std::size_t maxFields = 4;  // pitch symbol : length : volume : panning

    explicit BlockLines(std::string_view block, ReadingNotes* sink = nullptr) : text(block), notes(sink) {}
    // Moves to the next note or rest line; false when there is none.
    bool next();
    // Fields of the current line: 1 to maxFields.
    std::size_t fieldCount() const { return colonCount + 1; }
    // The pitch symbol (or "r"), lower-cased, without spaces, never empty.
    std::string_view symbol() const { return field(0); }
    // Field n (1 to fieldCount() - 1) as an integer, as support::toInt reads it.
    std::int32_t number(std::size_t n) const;
    // Field n as read: lower-cased, without spaces.
    std::string_view fieldText(std::size_t n) const { return field(n); }
    // Whether field n holds one to nine digits and nothing else: a plain whole number of 32 bits.
    bool isShortNumber(std::size_t n) const {
        return onlyDigits[n] && digitCount[n] >= 1 && digitCount[n] <= mostQuickDigits;
    }
    // The current line as it stands in the block.
    std::string_view lineText() const { return original; }

private:
    // What the reading looks for in each character; every one but spaces and line ends is kept.
    enum class CharKind : std::uint8_t { plain, digit, space, lineEnd, colon, openBrace, closeBrace, letterT };

    static CharKind kindOf(char c);
    static constexpr std::uint32_t mostQuickDigits = 9;  // such a number cannot leave 32 bits

    // Reads the line from `begin` on; false when it holds "}".
    bool scan();
    // Keeps the line's characters but spaces, lower-cased, and notes what each field holds.
    void keep(std::string_view whole);
    bool isNoteLine() const;
    void noteSkipped() const;
    std::string_view field(std::size_t n) const;

    std::string_view text;
    ReadingNotes* notes;
    std::size_t begin = 0;  // start of the next line
    // The first '\n' at or after begin, or text.size(); stale when below begin; none = not looked for.
    std::size_t lineFeed = std::string_view::npos;
    std::size_t carriageReturn = std::string_view::npos;  // the same for '\r'
    std::string_view original;  // the current line as it stands in the block
    std::string line;  // it lower-cased without spaces, in line[0, size)
    std::size_t size = 0;
    std::size_t colonCount = 0;
    std::size_t slot = 0;  // the field being read; slot maxFields gathers those from the fifth on
    std::array<std::size_t, maxFields + 1> ends{};  // end of each field in line
    // The value of each field that holds nothing but up to nine digits, read while scanning.
    std::array<std::uint32_t, maxFields + 1> digitValue{};
    std::array<std::uint32_t, maxFields + 1> digitCount{};
    std::array<bool, maxFields + 1> onlyDigits{};
    bool hasOpenBrace = false;
    bool mayMentionTrack = false;
};

}  // namespace compiler
