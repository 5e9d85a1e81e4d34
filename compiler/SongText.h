#pragma once
// The layout of a song text: header setting lines and track blocks (whose note lines
// BlockLines reads). Lines end at "\r" or "\n" in any mix and letter case does not matter.

#include "compiler/BlockLines.h"
#include "compiler/HeaderKeys.h"
#include "compiler/OrganyaFile.h"
#include "compiler/ReadingNotes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// The line each header key was read from.
using KeyLines = std::array<std::string_view, headerKeyCount>;

// The ends of the lines of a text: the first "\r" or "\n" at or after a position, or the text's
// size when there is none. For positions in increasing order, every byte is searched once.
class LineEnds {
public:
    explicit LineEnds(std::string_view read) : text(read) {}
    std::size_t from(std::size_t pos);

private:
    std::string_view text;
    std::size_t last = 0;  // the position asked before
    std::size_t lineFeed = std::string_view::npos;  // the first '\n' at or after last; npos: not looked for
    std::size_t carriageReturn = std::string_view::npos;  // the same for '\r'
};

// By character: the bit of a letter of either case ('a' bit 0 ... 'z' bit 25); 0 for any other.
inline constexpr std::array<std::uint32_t, 256> letterBits = [] {
    std::array<std::uint32_t, 256> bits{};
    for (std::size_t c = 0; c < bits.size(); ++c) {
        const auto lower = static_cast<unsigned char>(lowerChar(static_cast<char>(c)));
        const auto index = static_cast<std::uint32_t>(lower) - 'a';
        bits[c] = index < 26 ? std::uint32_t{1} << index : 0;
    }
    return bits;
}();

// Reads the header keys from the lines of a song text, shown each line start in text order.
// The value of each key, in the order above, is what follows the first "=" of the first line
// that starts with the key (the whole line when it has no "="), lower-cased, without spaces;
// "ERROR" when no line starts with the key. A key may match a longer one ("frequency1" matches
// "Frequency12 = 5"); the first matching line counts, wherever it stands, inside a track block
// too. With notes, every line is looked at: a key read from a longer word and a key set again
// are noted, and lines (when given) receives the line each key was read from (empty for a
// missing key).
class HeaderLines {
public:
    // Values for text, which must outlive this object.
    explicit HeaderLines(std::string_view text, ReadingNotes* notes = nullptr, KeyLines* lines = nullptr);
    // A line of the text starts at `at` (a character of it), an empty one too; lines are shown in
    // text order. Every key is longer than two letters, and most lines (as most note lines)
    // begin with two characters that begin no key compared: those are passed at once.
    // The two characters are tested together: a test of the first alone would go either way
    // from one note line to the next (many begin with "E" or "F", as keys do).
    void lineAt(const char* at) {
        const std::uint32_t seconds = comparedSeconds[static_cast<unsigned char>(*at)];
        if (at + 1 != text.data() + text.size() && (seconds & letterBits[static_cast<unsigned char>(at[1])]) != 0) {
            readLine(at);
        }
    }
    // Every line that starts in text[from, to), in order.
    void linesIn(std::size_t from, std::size_t to);
    // The values read from the lines shown.
    std::array<std::string, headerKeyCount> takeValues();

private:
    void readLine(const char* at);

    std::string_view text;
    ReadingNotes* notes;
    KeyLines* lines;

    // By first character as written: the letterBits of the second letters of the keys a line
    // beginning with it is compared with; 0 for none.
    std::array<std::uint32_t, 256> comparedSeconds{};
    LineEnds lineEnds;
    std::array<std::string, headerKeyCount> values;
    std::array<bool, headerKeyCount> found{};
    std::size_t missing = headerKeyCount;
    std::array<std::size_t, 256> missingByInitial{};  // keys without a value, by first letter
};

// The value of StepLists as HeaderLines reads it from the whole text: what the reading of the
// blocks needs before it.
std::string stepListsValue(std::string_view text);

// Header key k as a song text writes it: "Tempo", "Frequency3" and so on.
std::string headerKeyName(std::size_t k);

// What a reading for a check records: the findings about single lines, made as it reads, and
// what a check of the whole song needs besides the song itself.
struct SongReading {
    explicit SongReading(std::string_view text) : notes(text) {}

    ReadingNotes notes;
    std::array<std::string, headerKeyCount> values;  // each header key's value, as HeaderLines reads it
    KeyLines keyLines{};                             // the line each key was read from
    std::vector<std::string_view> blocks;            // the track blocks, in order
};

// The texts of the track blocks, in order, found as they are read: what lies between each "{"
// and the first "}" after the previous block (nothing for a "}" before the next "{"). A "{"
// without a "}" after it ends the blocks. The reading of a block finds its "}", so that the text
// of the blocks is passed over once. With notes, stray and unclosed braces, lines outside the
// blocks that are not settings, and blocks past the sixteenth are noted: each before the block
// after it is read.
class BlockTexts {
public:
    // The blocks of text, which must outlive this object.
    BlockTexts(std::string_view text, ReadingNotes* notes);
    // The text from the start of the next block to the end of the text, holding the block's "}"
    // (nothing, at a "}" with no "{" before it); false when the blocks have ended.
    bool next(std::string_view& from);
    // The block that next gave ends at close, its "}" (where the nothing given stands).
    void ended(const char* close);
    // The blocks, once next has answered false.
    std::vector<std::string_view> take() { return std::move(blocks); }

private:
    std::string_view text;
    ReadingNotes* notes;
    std::size_t lastClose;  // the last "}" of the text
    std::size_t pos = 0;    // where the text after the blocks found so far starts
    const char* start = nullptr;  // the block that next gave
    std::vector<std::string_view> blocks;
};

}  // namespace compiler
