#pragma once
// The one writer of song texts: the header settings, then track blocks of note and rest lines.
// Every line ends with "\r\n" (a text-mode file write stores each as "\r\r\n"), or with
// "\r\r\n" already when the text is to be written as it is stored.

#include "support/SongFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace converter {

constexpr std::int32_t songTrackCount = static_cast<std::int32_t>(support::songformat::trackCount);

// The settings a song text's header states, one line each, in this order.
struct SongSettings {
    std::int32_t tempo = 128;  // milliseconds per step
    std::int32_t barBeats = 4;  // "TimeSignature = barBeats/beatSteps"
    std::int32_t beatSteps = 4;
    std::int32_t startingMeasure = 0;  // -1 = the loop starts at startingBeat
    std::int32_t endingMeasure = 255;  // -1 = the loop ends at endingBeat
    std::int32_t startingBeat = 0;
    std::int32_t endingBeat = 4080;
    std::array<std::int32_t, songTrackCount> frequencies = [] {
        std::array<std::int32_t, songTrackCount> normal{};
        normal.fill(support::songformat::defaultFrequency);
        return normal;
    }();
    std::array<std::int32_t, songTrackCount> instruments{};  // Organya wave or drum number per track
    std::array<bool, songTrackCount> pi{};  // melody tracks: each note plays its wave a few times, unlooped
    bool stepLists = false;  // "StepLists = true" after the other settings: notes may hold step lists
};

// A note's volume or panning values, one per step from its start (255: the step leaves the
// value unchanged), as a step list: runs of one value as "200*4" (unchanged steps as "." or
// ".*3"), straight runs as ramps ("200>20*10"), the first entry always a number. One value is
// written as it is. Empty for no values.
std::string stepListText(std::span<const std::int32_t> values);

// The digits of each number below 1000, their count in the last of four characters.
inline constexpr std::array<std::array<char, 4>, 1000> smallNumbers = [] {
    std::array<std::array<char, 4>, 1000> made{};
    for (std::size_t n = 0; n < made.size(); ++n) {
        std::array<char, 4>& digits = made[n];
        const std::size_t count = n < 10 ? 1 : n < 100 ? 2 : 3;
        for (std::size_t d = 0, rest = n; d < count; ++d, rest /= 10)
            digits[count - 1 - d] = static_cast<char>('0' + rest % 10);
        digits[3] = static_cast<char>(count);
    }
    return made;
}();

// Writes number at out, which has room for the 11 characters of the longest ("-2147483648");
// answers its end. The numbers below 1000 that most fields and step lists hold are copied from
// smallNumbers, four characters at once, the last ones to be written over or left past the end.
inline char* putNumber(char* out, std::int32_t number) {
    const auto n = static_cast<std::uint32_t>(number);
    if (n < smallNumbers.size()) {
        const std::array<char, 4>& digits = smallNumbers[n];
        std::memcpy(out, digits.data(), digits.size());
        return out + digits[3];
    }
    return std::to_chars(out, out + 11, number).ptr;
}

// How the lines of a song text end: "\r\n" in the text itself; "\r\r\n" in the form that text-mode
// writing stores, for a text that is written to its file as it is, in binary.
enum class LineEnds : std::uint8_t { text, stored };

class SongText {
public:
    // A text holding the header lines of settings.
    explicit SongText(const SongSettings& settings);
    // The same, written into the memory of storage, whose text is dropped (written over): a large
    // buffer that is no longer needed takes the song text without new memory. Its lines end as
    // ends says.
    SongText(const SongSettings& settings, std::string storage, LineEnds ends = LineEnds::text);
    // A writer over the memory of storage that has written nothing yet: the old text stays, to be
    // read in leftover(), until lines are written over it. The header comes first (header()).
    SongText(std::string storage, LineEnds ends);

    // The header lines of settings, at the start of a text that holds nothing yet.
    void header(const SongSettings& settings);

    // Characters written so far.
    std::size_t size() const { return used; }
    // Drops the characters written after the first size.
    void cut(std::size_t size) { used = std::min(used, size); }
    // The old text of the storage past the characters written, as it stays until written over.
    std::string_view leftover() const { return std::string_view(out).substr(used); }
    // The most characters that note(symbol, length, end) puts after the text (some may be room
    // that it writes over again), and that openBlock() or closeBlock() puts.
    static constexpr std::size_t noteRoom(std::size_t symbolSize) {
        return symbolSize + longestName + longestField + std::tuple_size_v<decltype(NoteEnd::text)>;
    }
    static constexpr std::size_t blockLineRoom() { return 7 + longestLineEnd; }  // "track {" and its end

    // "# text": a comment line, to stand outside the blocks, where no reader takes it for a note. text
    // holds no line end and no brace, and so cannot open or close a block.
    void comment(std::string_view text);
    // "track {"
    void openBlock();
    // "symbol : length : volume : panning"
    void note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning);
    // The text of a note line after its length, " : volume : panning" and the line end, made once
    // for the many notes of one volume and panning.
    struct NoteEnd {
        std::array<char, 32> text{};
        std::size_t size = 0;
    };
    NoteEnd noteEnd(std::int32_t volume, std::int32_t panning) const;
    // The same note line, its end made by noteEnd. Defined here, so that a track's loop over its
    // many notes makes no call for each but the one that writes the length.
    void note(std::string_view symbol, std::int32_t length, const NoteEnd& end) {
        // As above; the end is copied whole, a copy of fixed length, and counted by its size.
        if (symbol.size() > longestName) append(symbol);
        char* const at = room(longestName + longestField + end.text.size());
        char* const last = std::copy(end.text.begin(), end.text.end(), putField(putName(symbol, at), length));
        keep(last - (end.text.size() - end.size));
    }
    // A note's symbol of at most eight characters, padded, so that it is copied whole.
    struct Name {
        std::array<char, 8> text{};
        std::size_t size = 0;
    };
    // The Name of symbol, of at most eight characters.
    static Name name(std::string_view symbol);
    // The same note line for a symbol made by name().
    void note(const Name& name, std::int32_t length, const NoteEnd& end) {
        char* const at = room(longestName + longestField + end.text.size());
        char* const named = std::copy(name.text.begin(), name.text.end(), at) - (name.text.size() - name.size);
        char* const last = std::copy(end.text.begin(), end.text.end(), putField(named, length));
        keep(last - (end.text.size() - end.size));
    }
    // The same note line for a symbol made by name(), its fields written in place; after a rest
    // line of restLength when that is above 0. Defined here, as the others above, for the many
    // notes of a track.
    void note(std::int32_t restLength, const Name& name, std::int32_t length, std::int32_t volume,
              std::int32_t panning) {
        constexpr std::size_t restRoom = support::songformat::restSymbol.size() + longestField + longestLineEnd;
        char* at = room(restRoom + longestName + 3 * longestField + longestLineEnd + 1);
        if (restLength > 0) {
            for (const char c : support::songformat::restSymbol) *at++ = c;
            at = putLineEndWord(putField(at, restLength));
        }
        // The name is copied whole, and the fields are written over what it has past its characters.
        std::memcpy(at, name.text.data(), name.text.size());
        keep(putLineEndWord(putField(putField(putField(at + name.size, length), volume), panning)));
    }
    // The same with step lists (see stepListText); the song needs settings.stepLists.
    void note(std::string_view symbol, std::int32_t length, std::span<const std::int32_t> volume,
              std::span<const std::int32_t> panning);
    // "R : length"
    void rest(std::int32_t length);
    // "}"
    void closeBlock();

    // The text written so far: a copy, or the text itself once the writer is done with it.
    std::string text() const& { return out.substr(0, used); }
    std::string text() && {
        out.resize(used);
        return std::move(out);
    }

private:
    // Room for at least size more characters at the end of the text, where a line is written in
    // place; keep then ends the text where the writing stopped. Lines put together apart and
    // copied in would be loaded back just after their bytes were stored one at a time, a stall
    // per line; growing the string for each line would fill its room first.
    char* room(std::size_t size) {
        if (out.size() - used < size) grow(size);
        return out.data() + used;
    }
    void keep(const char* end) { used = static_cast<std::size_t>(end - out.data()); }
    // Adds room for at least size more characters.
    void grow(std::size_t size);
    void append(std::string_view text);
    // "key = ", the key followed by the track number 1 to 16 when track is above 0.
    void appendKey(std::string_view key, std::int32_t track);
    void appendNumber(std::int32_t number);
    void line(std::string_view text);
    // Writes the line end at at; answers the position after it. Three characters are copied at
    // once, a copy of fixed length: every line has room for the longest end, and the text form's
    // third (its literal's terminating zero) is written over.
    char* putLineEnd(char* at) const {
        std::memcpy(at, lineEnd.data(), longestLineEnd);
        return at + lineEnd.size();
    }
    // The same, four characters at once from lineEndWord, for a line with a character of room
    // past the longest end: the fourth is written over by the next line or left past the text.
    char* putLineEndWord(char* at) const {
        std::memcpy(at, &lineEndWord, sizeof lineEndWord);
        return at + lineEnd.size();
    }
    static constexpr std::size_t longestName = 8;   // the names of the MIDI pitches ("C#-1") and the rest fit
    static constexpr std::size_t longestField = 14;  // " : -2147483648"
    static constexpr std::size_t longestLineEnd = 3;  // "\r\r\n"
    // Writes a note's symbol at at, the start of its line, and answers the position after it; a
    // symbol longer than a note name is written ahead of the line by the caller instead.
    static char* putName(std::string_view symbol, char* at) {
        if (symbol.size() > longestName) return at;  // already written ahead of the line
        // Byte by byte: the names are a few characters, fewer than a call to copy them takes.
        for (const char c : symbol) *at++ = c;
        return at;
    }
    // Writes a field of a note or rest line, the separator and the number, at at; answers its end.
    // The separator is stored as four characters, one store: the number writes over the fourth.
    static char* putField(char* at, std::int32_t number) {
        constexpr std::string_view separator = support::songformat::fieldSeparator;
        static_assert(longestField == separator.size() + 11);
        static constexpr std::array<char, 4> padded = {separator[0], separator[1], separator[2], '0'};
        static_assert(separator.size() + 1 == padded.size());
        std::memcpy(at, padded.data(), padded.size());
        return putNumber(at + separator.size(), number);
    }

    std::string_view lineEnd;  // "\r\n", or "\r\r\n" in the stored form
    std::uint32_t lineEndWord = 0;  // its characters, then zeros
    std::string out;           // the text, then room for more (given back by text() &&)
    std::size_t used = 0;      // the length of the text
};

}  // namespace converter
