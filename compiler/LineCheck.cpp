/*
 * Turns odd lines into findings in two separate steps: the text of a field is tested for being a
 * whole number, then the value read from it is tested against what the file can hold. Plain lines
 * are let through by the inline tests of the class, and the others arrive here. The symbol comes
 * first, because it decides whether the line is worth checking as a note; length, volume and pan
 * follow. With step lists, the reader fills the shared vector of unreadable entries before the
 * call, and the call empties it. The member functions dereference the sink untested, so a check
 * that reaches them needs one that is not null.
 */
#include "compiler/LineCheck.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <algorithm>

namespace compiler {

namespace {

namespace format = support::songformat;

// Takes the space and the five control characters from tab to carriage return, the set of isspace
// in the C locale, whatever locale is set.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A character for a message: quoted when it shows, else named.
std::string describe(const char& c) {
    if (c == '\t') return "a tab";
    const auto code = static_cast<unsigned char>(c);
    // The cast to unsigned comes first because char may be signed: byte E9 would otherwise be
    // negative and index before the digits. As 233 it gives digits[14] and digits[9], "E9".
    if (code < 0x20 || code >= 0x7F) {
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string("byte ") + digits[code >> 4] + digits[code & 15];
    }
    return quoted(std::string_view(&c, 1));
}

// Needs a symbol of at least one character, which symbolRead ensures by turning away empty ones
// first. One symbol can give several findings, for instance for its letter and for its pitch.
void checkSymbol(std::string_view symbol, std::int32_t pitch, const char* at, ReadingNotes& notes) {
    const char letter = symbol[0];
    if (letter == 'r') {
        notes.add(at, {"'", symbol, "' is not a rest (a rest is 'r' alone): read as a note, the letter r as c"});
    } else if (std::string_view("cdefgab").find(letter) == std::string_view::npos) {
        notes.add(at, {describe(letter), " is not a note letter (c d e f g a b): read as c"});
    }
    // Without a final digit the split below into letter, middle and octave does not hold, so the
    // checks end here.
    if (!support::isDigit(symbol.back())) {
        notes.add(at, {"'", symbol, "' does not end in an octave digit: read as pitch ", Decimal(pitch)});
        return;
    }
    // What stands between letter and octave: "#" for "c#4", nothing for "c4". The size test also
    // keeps size() - 2 from wrapping round for a single character.
    const std::string_view between = symbol.size() > 2 ? symbol.substr(1, symbol.size() - 2) : std::string_view{};
    const std::size_t odd = between.find_first_not_of("#b");
    // The first character that is no accidental decides the message: "c10" has the middle "1" and
    // is told about octaves, while "c#x4" is told about the x. Later odd characters of the same
    // symbol get no finding of their own.
    if (odd != std::string_view::npos && support::isDigit(between[odd])) {
        notes.add(at, {"'", symbol, "': an octave is one digit, and only the last one is read: pitch ", Decimal(pitch)});
    } else if (odd != std::string_view::npos) {
        notes.add(at, {"'", between.substr(odd, 1), "' in '", symbol, "' is neither '#' nor 'b': ignored"});
    }
    if (pitch < 0 || pitch > format::keyCount - 1) {
        // A pitch from 96 to 255 is outside the keys but still fits a byte, so no other written
        // value is named. Pitch 260 does not fit and is reported as written as 4.
        const bool cut = pitch < 0 || pitch > 255;
        notes.add(at, {"pitch ", Decimal(pitch), " (", symbol, ") is outside an Organya track's keys, 0 (c0) to 95 (b7)",
                       cut ? ": written as " : "", cut ? std::string_view(Decimal(pitch & 0xFF)) : ""});
    }
}

void noteOddLength(std::int32_t length, const char* at, ReadingNotes& notes) {
    if (length == 0) notes.add(at, "a length of 0 is written as 1, and the next note starts on the same step");
    if (length < 0) notes.add(at, {"length ", Decimal(length), " is negative: the next note starts before this one"});
    if (length > format::maxLength) {
        // The file's field and the position of the next note part ways here: length 300 is stored
        // as 44 (300 - 256), yet the next note starts 300 steps later.
        notes.add(at, {"length ", Decimal(length), " does not fit the file's 8-bit field: written as ",
                       Decimal(length & 0xFF), " (the next note still starts ", Decimal(length), " steps later)"});
    }
}

void noteOddVolume(std::int32_t volume, const char* at, ReadingNotes& notes) {
    // The low byte can turn into the marker for "unchanged": volume -1 gives 255, and the finding
    // then says so. Volume 256 gives 0.
    const std::int32_t written = volume & 0xFF;
    if (volume < 0 || volume > 255) {
        notes.add(at, {"volume ", Decimal(volume), " is outside 0 to 255: written as ", Decimal(written),
                       written == format::unchangedValue ? ", which means 'unchanged'" : ""});
    } else if (volume == format::unchangedValue) {
        notes.add(at, "volume 255 means 'unchanged' in an Organya file: the note keeps the volume before it");
    }
}

void noteOddPan(std::int32_t pan, const char* at, ReadingNotes& notes) {
    if (pan < 0 || pan > format::maxPanning) {
        // Pans 13 to 255 are out of range but fit the byte, so only values beyond it are reported
        // with the value written: 300 becomes 44.
        const bool cut = pan < 0 || pan > 255;
        notes.add(at, {"pan ", Decimal(pan), " is outside 0 to 12", cut ? ": written as " : "",
                       cut ? std::string_view(Decimal(pan & 0xFF)) : ""});
    }
}

void checkLength(std::int32_t length, const char* at, ReadingNotes& notes) {
    if (!isPlainLength(length)) noteOddLength(length, at, notes);
}

void checkVolume(std::int32_t volume, const char* at, ReadingNotes& notes) {
    if (!isPlainVolume(volume)) noteOddVolume(volume, at, notes);
}

void checkPan(std::int32_t pan, const char* at, ReadingNotes& notes) {
    if (!isPlainPan(pan)) noteOddPan(pan, at, notes);
}

// A volume or panning field without step lists: one whole number. One that looks like a list
// is read as its first number, and the finding says how to have it read as a list.
void checkField(const char* at, std::string_view what, std::string_view field, ReadingNotes& notes) {
    if (field.find_first_of(",.*>") == std::string_view::npos || isPlainInteger(field)) {
        checkInteger(at, what, field, notes);
        return;
    }
    // Reached by text such as "200,180", which gets the hint about the setting in place of the
    // general message.
    notes.add(at, {what, " '", field, "' is not a whole number: read as ", Decimal(support::toInt(field)),
                   " (step lists need 'StepLists = true' among the settings)"});
}

}  // namespace

bool isPlainInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    // Text that is empty or all white space has nothing left at this point and is not a number.
    return i < s.size() && isWrittenNumber(s.substr(i));
}

void checkInteger(const char* at, std::string_view what, std::string_view value, ReadingNotes& notes) {
    if (isPlainInteger(value)) return;
    // An empty value gets its own wording, since quoting it would show only a pair of quotes.
    if (value.empty()) {
        notes.add(at, {"no ", what, " given: read as 0"});
    } else {
        notes.add(at, {what, " '", value, "' is not a whole number: read as ", Decimal(support::toInt(value))});
    }
}

void checkWidth(const char* at, std::string_view what, std::int32_t value, int bits, ReadingNotes& notes) {
    // bits must stay below 32, as shifting a 32-bit value by its full width is undefined. For 8
    // bits the mask is 255, so a value of 300 leaves 44, differs from itself and is noted.
    const auto mask = (std::uint32_t{1} << bits) - 1;
    const auto written = static_cast<std::uint32_t>(value) & mask;
    if (value < 0 || static_cast<std::uint32_t>(value) != written) {
        notes.add(at, {what, " ", Decimal(value), " does not fit the file's ", Decimal(bits), "-bit field: written as ",
                       Decimal(written)});
    }
}

namespace {

// Notes field n of line where it is not a plain whole number; digits alone need no closer look.
void checkNumberField(const BlockLines& line, std::size_t n, std::string_view what, ReadingNotes& notes) {
    if (!line.isShortNumber(n)) checkInteger(line.lineText().data(), what, line.fieldText(n), notes);
}

}  // namespace

void LineCheck::otherRestLine(const BlockLines& line) {
    // Only the form of a rest's length is checked, not its range. restLine has already made sure
    // that field 1 exists.
    checkNumberField(line, 1, "rest length", *notes);
}

bool LineCheck::symbolAndLength(const BlockLines& line, std::int32_t pitch) {
    const char* const at = line.lineText().data();
    // The closer look is taken only for symbols the quick test refuses. A false result ends the
    // whole line, so a stray comment or setting does not also draw findings about its length,
    // volume and pan.
    if (!isPlainSymbol(line.symbol(), pitch) && !symbolRead(line, pitch)) return false;
    if (line.fieldCount() >= 2) {
        checkNumberField(line, 1, "length", *notes);
        checkLength(line.number(1), at, *notes);
    }
    return true;
}

bool LineCheck::symbolRead(const BlockLines& line, std::int32_t pitch) {
    const char* const at = line.lineText().data();
    // This test must stay first: it also catches an empty symbol, which checkSymbol could not
    // index.
    if (line.symbol().find_first_not_of("\t\v\f") == std::string_view::npos) {
        notes->add(at, {"a line of tabs is not blank (only spaces are dropped): read as a note (pitch ", Decimal(pitch),
                        ")"});
        return false;
    }
    // Tested before the equals sign, so "//tempo=120" is reported as a comment and not as a
    // setting.
    if (line.symbol().starts_with(support::songformat::commentMark) || line.symbol().starts_with("//")) {
        notes->add(at, {"'", line.symbol(), "' looks like a comment, but inside a track block it is read as a note (pitch ",
                        Decimal(pitch), "); comments belong outside the blocks"});
        return false;
    }
    if (line.symbol().find('=') != std::string_view::npos) {
        notes->add(at, {"'", line.symbol(), "' is inside a track block, so it is read as a note (pitch ", Decimal(pitch),
                        "); settings belong outside the blocks"});
        return false;
    }
    checkSymbol(line.symbol(), pitch, at, *notes);
    return true;
}

void LineCheck::otherNoteLine(const BlockLines& line, std::int32_t pitch) {
    if (!symbolAndLength(line, pitch)) return;
    const char* const at = line.lineText().data();
    const std::size_t fields = line.fieldCount();
    if (fields >= 3) {
        // Digits alone skip the test of form but not that of value: 255 is a short number and
        // still has a finding as a volume.
        if (!line.isShortNumber(2)) checkField(at, "volume", line.fieldText(2), *notes);
        checkVolume(line.number(2), at, *notes);
    }
    if (fields >= 4) {
        if (!line.isShortNumber(3)) checkField(at, "pan", line.fieldText(3), *notes);
        checkPan(line.number(3), at, *notes);
    }
}

void LineCheck::listNoteLine(const BlockLines& line, std::int32_t pitch, const StepList& volume,
                             const StepList& panning, std::size_t volumeUnreadable) {
    if (symbolAndLength(line, pitch)) {
        const char* const at = line.lineText().data();
        // A line without a length field is measured against the default length.
        const std::int32_t length = line.fieldCount() >= 2 ? line.number(1) : format::defaultLength;
        // Both fields share one vector, split at volumeUnreadable: with two bad volume entries and
        // one bad pan entry, volume takes indexes 0 and 1 and pan takes index 2.
        if (line.fieldCount() >= 3) checkList(at, "volume", volume, length, 0, volumeUnreadable);
        if (line.fieldCount() >= 4) checkList(at, "pan", panning, length, volumeUnreadable, unreadable.size());
    }
    // Done even when the symbol was turned away; entries left behind would be counted as the next
    // line's volume entries.
    unreadable.clear();
}

void LineCheck::checkList(const char* at, std::string_view what, const StepList& list, std::int32_t length,
                          std::size_t firstUnreadable, std::size_t endUnreadable) {
    // The wording also selects the limits, so callers must pass exactly "volume" for a volume
    // list; any other text is checked as a pan.
    const bool isVolume = what == "volume";
    if (list.steps == 1) {
        // One value, read as a field without lists reads it.
        if (firstUnreadable < endUnreadable) checkInteger(at, what, unreadable[firstUnreadable], *notes);
        isVolume ? checkVolume(list.values[0], at, *notes) : checkPan(list.values[0], at, *notes);
        return;
    }
    for (std::size_t i = firstUnreadable; i < endUnreadable; ++i) {
        notes->add(at, {what, " list entry '", unreadable[i],
                        "' is none of: a number, '.', a repeat such as '200*4', a ramp such as '200>20*10': read as ",
                        Decimal(support::toInt(unreadable[i])), " for one step"});
    }
    // The first value gets the single-value check, which notes a volume of 255 as "unchanged"; the
    // loop below lets that marker pass on later steps. The list must hold at least one value.
    isVolume ? checkVolume(list.values[0], at, *notes) : checkPan(list.values[0], at, *notes);
    // The steps that reach the file, at least one even for a length of 0 or less. A list of 10
    // steps on a note of length 4 gives 4, and the finding at the end reports the last 6 as not
    // written.
    const std::int64_t written = std::max<std::int64_t>(1, std::min<std::int64_t>(length, list.steps));
    const auto highest = isVolume ? 255 : format::maxPanning;
    const auto stored = static_cast<std::int64_t>(list.values.size());
    // Bounded by the stored values as well as the written steps, since steps is a separate count
    // and must not be used alone as an index limit.
    for (std::int64_t i = 1; i < std::min(written, stored); ++i) {
        const std::int32_t value = list.values[static_cast<std::size_t>(i)];
        if (value == format::unchangedValue || (value >= 0 && value <= highest)) continue;
        notes->add(at, {what, " ", Decimal(value), " at step ", Decimal(i + 1), " of the list is outside 0 to ",
                        Decimal(highest), ": written as ", Decimal(value & 0xFF)});
        // One finding per list is enough: a ramp that leaves the range would otherwise add one for
        // each further step.
        break;
    }
    if (list.steps > written) {
        notes->add(at, {what, " list of ", Decimal(list.steps), " steps is longer than its note (",
                        Decimal(std::max(length, 1)), length <= 1 ? " step" : " steps", "): the last ",
                        Decimal(list.steps - written), " are not written"});
    }
}

}  // namespace compiler
