#include "compiler/SongCheck.h"

#include "support/StrTools.h"

#include <algorithm>

namespace compiler {

namespace {

// Header keys by index, as findKeyVals orders them.
constexpr std::size_t tempoKey = 1;
constexpr std::size_t timeSignatureKey = 2;
constexpr std::size_t endingMeasureKey = 4;
constexpr std::size_t firstTrackKey = 7;  // frequency 1, then instrument 1, pi 1, frequency 2 ...

enum class TrackKey { frequency, instrument, pi };

TrackKey trackKeyKind(std::size_t k) {
    return static_cast<TrackKey>((k - firstTrackKey) % 3);
}

std::size_t trackOfKey(std::size_t k) {
    return (k - firstTrackKey) / 3;
}

constexpr std::int32_t highestKey = 95;  // B7: an Organya track plays keys 0 to 95
constexpr std::int32_t highestPan = 12;
constexpr std::int32_t unchanged = 255;  // in a volume or pan field: keep the value before

std::string text(std::int64_t n) {
    return std::to_string(n);
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// True when toInt reads the whole text as written: white space, an optional sign, at least one
// digit and nothing else, of a value inside 32 bits.
bool isPlainInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    constexpr std::int64_t beyond = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!support::isDigit(s[i])) return false;
        magnitude = std::min(magnitude * 10 + (s[i] - '0'), beyond);
    }
    return magnitude <= (negative ? std::int64_t{INT32_MAX} + 1 : std::int64_t{INT32_MAX});
}

// Notes a value that is not a plain whole number.
void checkInteger(const char* at, const std::string& what, std::string_view value, ReadingNotes& notes) {
    if (isPlainInteger(value)) return;
    if (value.empty()) {
        notes.add(at, "no " + what + " given: read as 0");
    } else {
        notes.add(at, what + " " + quoted(value) + " is not a whole number: read as " + text(support::toInt(value)));
    }
}

// Notes a value that the file's field of `bits` bits cannot hold.
void checkWidth(const char* at, const std::string& what, std::int32_t value, int bits, ReadingNotes& notes) {
    const auto mask = (std::uint32_t{1} << bits) - 1;
    const auto written = static_cast<std::uint32_t>(value) & mask;
    if (value < 0 || static_cast<std::uint32_t>(value) != written) {
        notes.add(at, what + " " + text(value) + " does not fit the file's " + text(bits) + "-bit field: written as " +
                          text(written));
    }
}

// What the reader made of header key k, as text.
std::string readingOf(const Organya& song, std::size_t k) {
    if (k == timeSignatureKey) return text(song.getTimeSigBar()) + "/" + text(song.getTimeSigBeat());
    if (k < firstTrackKey) {
        const std::array<std::int32_t, firstTrackKey> values = {
            song.getVersionChar(), song.getTempo(),         0, song.getStartingMeasure(), song.getEndingMeasure(),
            song.getStartingBeat(), song.getEndingBeat()};
        return text(values[k]);
    }
    const std::size_t track = trackOfKey(k);
    switch (trackKeyKind(k)) {
        case TrackKey::frequency: return text(song.getFrequencies()[track]);
        case TrackKey::instrument: return text(song.getInstruments()[track]);
        default: return song.getPiValues()[track] ? "true" : "false";
    }
}

void checkTimeSignature(const Organya& song, const char* at, std::string_view value, ReadingNotes& notes) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos || !isPlainInteger(value.substr(0, slash)) ||
        !isPlainInteger(value.substr(slash + 1))) {
        notes.add(at, "TimeSignature " + quoted(value) + " is not two whole numbers joined by '/': read as " +
                          readingOf(song, timeSignatureKey));
    }
    checkWidth(at, "TimeSignature's first number", song.getTimeSigBar(), 8, notes);
    checkWidth(at, "TimeSignature's second number", song.getTimeSigBeat(), 8, notes);
}

void checkValue(const Organya& song, std::size_t k, std::string_view value, const char* at, ReadingNotes& notes) {
    const std::string name = headerKeyName(k);
    if (k == timeSignatureKey) {
        checkTimeSignature(song, at, value, notes);
        return;
    }
    if (k >= firstTrackKey && trackKeyKind(k) == TrackKey::pi) {
        if (value != "true" && value != "false" && value != "1" && value != "0") {
            notes.add(at, name + " " + quoted(value) + " is neither true nor false: read as false");
        }
        return;
    }
    checkInteger(at, name, value, notes);
    if (k == tempoKey) checkWidth(at, name, song.getTempo(), 16, notes);
    if (k >= firstTrackKey && trackKeyKind(k) == TrackKey::frequency) {
        checkWidth(at, name, song.getFrequencies()[trackOfKey(k)], 16, notes);
    }
    if (k >= firstTrackKey && trackKeyKind(k) == TrackKey::instrument) {
        checkWidth(at, name, song.getInstruments()[trackOfKey(k)], 8, notes);
    }
}

// A character for a message: quoted when it shows, else named.
std::string describe(const char& c) {
    if (c == '\t') return "a tab";
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code >= 0x7F) {
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string("byte ") + digits[code >> 4] + digits[code & 15];
    }
    return quoted(std::string_view(&c, 1));
}

void checkSymbol(std::string_view symbol, std::int32_t pitch, const char* at, ReadingNotes& notes) {
    const std::string symbolText = quoted(symbol);
    const char letter = symbol[0];
    if (letter == 'r') {
        notes.add(at, symbolText + " is not a rest (a rest is 'r' alone): read as a note, the letter r as c");
    } else if (std::string_view("cdefgab").find(letter) == std::string_view::npos) {
        notes.add(at, describe(letter) + " is not a note letter (c d e f g a b): read as c");
    }
    if (!support::isDigit(symbol.back())) {
        notes.add(at, symbolText + " does not end in an octave digit: read as pitch " + text(pitch));
        return;
    }
    const std::string_view between = symbol.size() > 2 ? symbol.substr(1, symbol.size() - 2) : std::string_view{};
    const std::size_t odd = between.find_first_not_of("#b");
    if (odd != std::string_view::npos && support::isDigit(between[odd])) {
        notes.add(at, symbolText + ": an octave is one digit, and only the last one is read: pitch " + text(pitch));
    } else if (odd != std::string_view::npos) {
        notes.add(at, quoted(between.substr(odd, 1)) + " in " + symbolText + " is neither '#' nor 'b': ignored");
    }
    if (pitch < 0 || pitch > highestKey) {
        notes.add(at, "pitch " + text(pitch) + " (" + std::string(symbol) +
                          ") is outside an Organya track's keys, 0 (c0) to 95 (b7)" +
                          (pitch < 0 || pitch > 255 ? ": written as " + text(pitch & 0xFF) : ""));
    }
}

void checkLength(std::int32_t length, const char* at, ReadingNotes& notes) {
    if (length == 0) notes.add(at, "a length of 0 is written as 1, and the next note starts on the same step");
    if (length < 0) notes.add(at, "length " + text(length) + " is negative: the next note starts before this one");
    if (length > 255) {
        notes.add(at, "length " + text(length) + " does not fit the file's 8-bit field: written as " +
                          text(length & 0xFF) + " (the next note still starts " + text(length) + " steps later)");
    }
}

void checkVolume(std::int32_t volume, const char* at, ReadingNotes& notes) {
    const std::int32_t written = volume & 0xFF;
    if (volume < 0 || volume > 255) {
        notes.add(at, "volume " + text(volume) + " is outside 0 to 255: written as " + text(written) +
                          (written == unchanged ? ", which means 'unchanged'" : ""));
    } else if (volume == unchanged) {
        notes.add(at, "volume 255 means 'unchanged' in an Organya file: the note keeps the volume before it");
    }
}

void checkPan(std::int32_t pan, const char* at, ReadingNotes& notes) {
    if (pan < 0 || pan > highestPan) {
        notes.add(at, "pan " + text(pan) + " is outside 0 to 12" +
                          (pan < 0 || pan > 255 ? ": written as " + text(pan & 0xFF) : ""));
    }
}

}  // namespace

void checkSettings(const Organya& song, const std::array<std::string, headerKeyCount>& values, const KeyLines& lines,
                   ReadingNotes& notes) {
    for (std::size_t k = tempoKey; k < headerKeyCount; ++k) {
        const std::string_view line = lines[k];
        if (line.data() == nullptr) continue;
        if (line.find('=') == std::string_view::npos) {
            notes.add(line.data(), "no '=' after " + headerKeyName(k) +
                                       ": the whole line is taken as its value and read as " + readingOf(song, k));
            continue;
        }
        checkValue(song, k, values[k], line.data(), notes);
    }
    for (const std::size_t k : {tempoKey, timeSignatureKey, endingMeasureKey}) {
        if (lines[k].data() == nullptr) {
            notes.addForText("no " + headerKeyName(k) + " line: read as " + readingOf(song, k));
        }
    }
}

void checkNoteLine(const BlockLines& line, std::int32_t pitch, ReadingNotes& notes) {
    const char* const at = line.lineText().data();
    const std::size_t fields = line.fieldCount();
    if (line.symbol() == "r") {
        if (fields >= 2) checkInteger(at, "rest length", line.fieldText(1), notes);
        return;
    }
    if (line.symbol().find_first_not_of("\t\v\f") == std::string_view::npos) {
        notes.add(at, "a line of tabs is not blank (only spaces are dropped): read as a note (pitch " + text(pitch) + ")");
        return;
    }
    if (line.symbol().find('=') != std::string_view::npos) {
        notes.add(at, quoted(line.symbol()) + " is inside a track block, so it is read as a note (pitch " +
                          text(pitch) + "); settings belong outside the blocks");
        return;
    }
    checkSymbol(line.symbol(), pitch, at, notes);
    if (fields >= 2) {
        checkInteger(at, "length", line.fieldText(1), notes);
        checkLength(line.number(1), at, notes);
    }
    if (fields >= 3) {
        checkInteger(at, "volume", line.fieldText(2), notes);
        checkVolume(line.number(2), at, notes);
    }
    if (fields >= 4) {
        checkInteger(at, "pan", line.fieldText(3), notes);
        checkPan(line.number(3), at, notes);
    }
}

void checkTracks(const Organya& song, const std::vector<std::string_view>& blocks, const KeyLines& lines,
                 ReadingNotes& notes) {
    constexpr std::size_t maxEntries = 65535;
    if (blocks.empty()) notes.addForText("no track block ('{' ... '}'): all sixteen tracks are empty");
    const std::vector<Track>& tracks = song.getTracks();
    for (std::size_t i = 0; i < std::min(blocks.size(), trackSlots); ++i) {
        const std::string number = text(static_cast<std::int64_t>(i) + 1);
        const std::size_t entries = tracks[i].entryCount();
        if (entries > maxEntries) {
            notes.add(blocks[i].data(), "track " + number + " holds " + text(static_cast<std::int64_t>(entries)) +
                                            " notes; an Organya track holds at most 65535, so it cannot be compiled");
        }
        if (entries > 0 && lines[firstTrackKey + 3 * i].data() == nullptr) {
            notes.add(blocks[i].data(),
                      "track " + number + " plays, but no Frequency" + number + " line sets its frequency: it is 0");
        }
    }
}

}  // namespace compiler
