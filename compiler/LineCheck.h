#pragma once
// What a check notes about single lines as the reader reads them: values that are not plain
// numbers, values the file cannot hold as written, pitch symbols read by position, step lists
// longer than their note or holding values out of range or entries that are not of the list's
// forms. The reader makes one LineCheck per block when it reads for a check.

#include "compiler/ReadingNotes.h"
#include "compiler/SongText.h"
#include "compiler/StepList.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// True when support::toInt reads the whole text as written: white space, an optional sign, at
// least one digit and nothing else, of a value inside 32 bits.
bool isPlainInteger(std::string_view s);

// Notes a value that is not a plain whole number: "<what> '<value>' is not a whole number".
void checkInteger(const char* at, std::string_view what, std::string_view value, ReadingNotes& notes);

// Notes a value that the file's field of `bits` bits cannot hold.
void checkWidth(const char* at, std::string_view what, std::int32_t value, int bits, ReadingNotes& notes);

// The values of a length, a volume and a pan that their checks pass, as most notes' do.
inline bool isPlainLength(std::int32_t length) { return length >= 1 && length <= support::songformat::maxLength; }
inline bool isPlainVolume(std::int32_t volume) { return volume >= 0 && volume < support::songformat::unchangedValue; }
inline bool isPlainPan(std::int32_t pan) { return pan >= 0 && pan <= support::songformat::maxPanning; }

// Whether symbol, lower-cased, is a note letter, sharps and flats and an octave digit, of a pitch
// inside the keys: what a check finds nothing in.
inline bool isPlainSymbol(std::string_view symbol, std::int32_t pitch) {
    if (symbol.size() < 2 || symbol[0] < 'a' || symbol[0] > 'g' || !support::isDigit(symbol.back())) return false;
    const auto isAccidental = [](char c) { return c == '#' || c == 'b'; };
    // Most symbols have one sharp or flat or none: that one is looked at without a loop.
    bool plain = symbol.size() == 2 || isAccidental(symbol[1]);
    for (std::size_t i = 2; i + 1 < symbol.size(); ++i) plain = plain && isAccidental(symbol[i]);
    return plain && pitch >= 0 && pitch < support::songformat::keyCount;
}

class LineCheck {
public:
    // Findings go to notes (null when the reading checks nothing).
    explicit LineCheck(ReadingNotes* sink) : notes(sink) {}

    // A rest line; one whose length is digits alone is passed in place.
    void restLine(const BlockLines& line) {
        if (line.fieldCount() >= 2 && !line.isShortNumber(1)) otherRestLine(line);
    }
    // A note line read with single values, which gave a note of the given pitch. Nearly every
    // line of a written song is of a plain symbol and a length, a volume and a pan of digits that
    // their checks pass: such a line is passed in place.
    void noteLine(const BlockLines& line, std::int32_t pitch) {
        const bool plain = line.fieldCount() == 4 && line.isShortNumber(1) && line.isShortNumber(2) &&
                           line.isShortNumber(3) && isPlainLength(line.number(1)) && isPlainVolume(line.number(2)) &&
                           isPlainPan(line.number(3)) && isPlainSymbol(line.symbol(), pitch);
        if (!plain) otherNoteLine(line, pitch);
    }
    // Whether a plain line (see BlockLines::PlainLine) of these values is one that noteLine passes,
    // as nearly every one is: its symbol is plain, and so are its numbers when it has all four fields.
    static bool isPlainNote(std::size_t fieldCount, std::int32_t pitch, std::int32_t length, std::int32_t volume,
                            std::int32_t pan) {
        return fieldCount == 4 && isPlainLength(length) && isPlainVolume(volume) && isPlainPan(pan) && pitch >= 0 &&
               pitch < support::songformat::keyCount;
    }
    // A note line read with step lists: the volume list, then the panning list; `unreadable`
    // holds the entries of both that are of no list form, the first volumeUnreadable of them
    // from the volume field. Empties `unreadable`.
    void listNoteLine(const BlockLines& line, std::int32_t pitch, const StepList& volume, const StepList& panning,
                      std::size_t volumeUnreadable);

    std::vector<std::string_view> unreadable;  // filled by the reader, per line

private:
    // restLine for a rest whose length is not digits alone.
    void otherRestLine(const BlockLines& line);
    // noteLine for any other line.
    void otherNoteLine(const BlockLines& line, std::int32_t pitch);
    // The pitch symbol and the length field; false when the line is not read as a note at all.
    bool symbolAndLength(const BlockLines& line, std::int32_t pitch);
    // The pitch symbol; false when the line is not read as a note at all.
    bool symbolRead(const BlockLines& line, std::int32_t pitch);
    void checkList(const char* at, std::string_view what, const StepList& list, std::int32_t length,
                   std::size_t firstUnreadable, std::size_t endUnreadable);

    ReadingNotes* notes;
};

}  // namespace compiler
