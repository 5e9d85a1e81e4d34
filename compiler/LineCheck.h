#pragma once
// What a check notes about single lines as the reader reads them: values that are not plain
// numbers, values the file cannot hold as written, pitch symbols read by position, step lists
// longer than their note or holding values out of range or entries that are not of the list's
// forms. The reader makes one LineCheck per block when it reads for a check.

#include "compiler/ReadingNotes.h"
#include "compiler/SongText.h"
#include "compiler/StepList.h"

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

class LineCheck {
public:
    // Findings go to notes (null when the reading checks nothing).
    explicit LineCheck(ReadingNotes* sink) : notes(sink) {}

    // A rest line.
    void restLine(const BlockLines& line);
    // A note line read with single values, which gave a note of the given pitch.
    void noteLine(const BlockLines& line, std::int32_t pitch);
    // A note line read with step lists: the volume list, then the panning list; `unreadable`
    // holds the entries of both that are of no list form, the first volumeUnreadable of them
    // from the volume field. Empties `unreadable`.
    void listNoteLine(const BlockLines& line, std::int32_t pitch, const StepList& volume, const StepList& panning,
                      std::size_t volumeUnreadable);

    std::vector<std::string_view> unreadable;  // filled by the reader, per line

private:
    // The pitch symbol and the length field; false when the line is not read as a note at all.
    bool symbolAndLength(const BlockLines& line, std::int32_t pitch);
    // The pitch symbol; false when the line is not read as a note at all.
    bool symbolRead(const BlockLines& line, std::int32_t pitch);
    void checkList(const char* at, std::string_view what, const StepList& list, std::int32_t length,
                   std::size_t firstUnreadable, std::size_t endUnreadable);

    ReadingNotes* notes;
};

}  // namespace compiler
