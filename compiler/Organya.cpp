#include "compiler/Organya.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace compiler {

namespace {

constexpr std::int32_t defaultFrequency = 1000;
constexpr std::int32_t defaultTimeSigBeat = 4;  // when the time signature has no "/"
constexpr std::int32_t defaultLength = 1;
constexpr std::int32_t defaultVolume = 200;
constexpr std::int32_t defaultPanning = 6;
constexpr std::size_t maxFields = 4;  // pitch : length : volume : panning
// A block takes room for a note per shortestUsualLine bytes at once (song texts rarely hold
// shorter note lines): a long list grown step by step would touch about twice the memory. Room
// that no note uses is never touched.
constexpr std::size_t shortestUsualLine = 8;
constexpr std::size_t maxTrackEntries = 65535;  // the note count field holds 16 bits
constexpr std::string_view missingValue = "ERROR";
constexpr std::size_t headerKeyCount = 7 + 3 * trackSlots;  // song settings, then 3 per track

constexpr std::array<char, 256> lowerCaseTable() {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) table[c] = static_cast<char>(c);
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = static_cast<char>(c + ('a' - 'A'));
    return table;
}

constexpr std::array<char, 256> lowerCase = lowerCaseTable();

char lowerChar(char c) {
    return lowerCase[static_cast<unsigned char>(c)];
}

std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t loopPoint(std::int32_t measure, std::int32_t beat, std::int32_t bar, std::int32_t beatsPerBar) {
    constexpr std::int32_t useBeat = -1;
    return measure == useBeat ? beat : wrapMul(wrapMul(measure, bar), beatsPerBar);
}

// Semitones from the octave's C to the note letter; 0 for anything that is not a note letter.
std::int32_t distanceFromOctaveLine(char letter) {
    switch (letter) {
        case 'd': return 2;
        case 'e': return 4;
        case 'f': return 5;
        case 'g': return 7;
        case 'a': return 9;
        case 'b': return 11;
        default: return 0;
    }
}

// Position of the first c in text at or after from; text.size() when there is none.
std::size_t nextOf(std::string_view text, std::size_t from, char c) {
    const void* const found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

// Calls visit(line) for every non-empty line of text, lines ending at "\r" or "\n" in any mix,
// until visit returns false.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t lineFeed = nextOf(text, 0, '\n');
    std::size_t carriageReturn = nextOf(text, 0, '\r');
    for (std::size_t begin = 0; begin < text.size();) {
        if (lineFeed < begin) lineFeed = nextOf(text, begin, '\n');
        if (carriageReturn < begin) carriageReturn = nextOf(text, begin, '\r');
        const std::size_t end = std::min(lineFeed, carriageReturn);
        if (end > begin && !visit(text.substr(begin, end - begin))) return;
        begin = end + 1;
    }
}

// True when the line, lower-cased, starts with key (lower case).
bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (lowerChar(line[i]) != key[i]) return false;
    }
    return true;
}

// A setting's value: what follows the first "=" of its line (the whole line without one),
// lower-cased, with every space removed; "ERROR" for a setting without a line.
std::string settingValue(std::string_view line) {
    if (line.empty()) return std::string(missingValue);
    const std::size_t equals = line.find('=');
    const std::string_view raw = equals == std::string_view::npos ? line : line.substr(equals + 1);
    std::string value;
    for (const char c : raw) {
        if (c != ' ') value.push_back(lowerChar(c));
    }
    return value;
}

// The header keys in reading order (seven song settings, then frequency, instrument and pi of
// each track in turn), and for each first letter the keys that begin with it.
struct HeaderKeys {
    std::vector<std::string> names;
    std::array<std::vector<std::size_t>, 256> byInitial;
};

const HeaderKeys& headerKeys() {
    static const HeaderKeys keys = [] {
        HeaderKeys table;
        table.names = {"orgversion",    "tempo",        "timesignature", "startingmeasure",
                       "endingmeasure", "startingbeat", "endingbeat"};
        for (std::int32_t n = 1; n <= static_cast<std::int32_t>(trackSlots); ++n) {
            table.names.push_back("frequency" + support::toString(n));
            table.names.push_back("instrument" + support::toString(n));
            table.names.push_back("pi" + support::toString(n));
        }
        for (std::size_t k = 0; k < table.names.size(); ++k) {
            table.byInitial[static_cast<unsigned char>(table.names[k][0])].push_back(k);
        }
        return table;
    }();
    return keys;
}

// For each header key, the first line of the text that starts with the key; empty when no line
// does. One pass over the lines serves all keys: a line is compared only with the keys that
// begin with its first letter.
std::array<std::string_view, headerKeyCount> findKeyLines(std::string_view text) {
    const HeaderKeys& keys = headerKeys();
    std::array<std::string_view, headerKeyCount> lines{};
    std::size_t missing = headerKeyCount;
    forEachLine(text, [&](std::string_view line) {
        for (const std::size_t k : keys.byInitial[static_cast<unsigned char>(lowerChar(line[0]))]) {
            if (!lines[k].empty() || !startsWithKey(line, keys.names[k])) continue;
            lines[k] = line;
            --missing;
        }
        return missing > 0;
    });
    return lines;
}

// The block texts of a song text, in order: what lies between each "{" and the first "}"
// after the previous block (nothing for a "}" before the next "{"). A "{" without a "}" after
// it ends the blocks.
std::vector<std::string_view> blockTexts(std::string_view str) {
    constexpr auto none = std::string_view::npos;
    std::vector<std::string_view> blocks;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = str.find('{', pos);
        const std::size_t close = str.find('}', pos);
        if (open == none || close == none) return blocks;
        blocks.push_back(close > open ? str.substr(open + 1, close - open - 1) : std::string_view{});
        pos = close + 1;
    }
}

// True when the line holds "track" in any letter case.
bool mentionsTrack(std::string_view line) {
    static constexpr std::string_view word = "track";
    std::size_t matched = 0;
    for (const char c : line) {
        const char lowered = lowerChar(c);
        // No proper start of "track" recurs inside it, so a mismatch restarts at "t" or nothing.
        matched = lowered == word[matched] ? matched + 1 : (lowered == word[0] ? 1 : 0);
        if (matched == word.size()) return true;
    }
    return false;
}

// What the note line reading looks for in each character; every one but spaces and line ends is
// kept, lower-cased.
enum class LineChar : std::uint8_t { plain, digit, space, lineEnd, colon, openBrace, closeBrace, letterT };

constexpr std::array<LineChar, 256> lineCharTable() {
    std::array<LineChar, 256> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = LineChar::digit;
    table[' '] = LineChar::space;
    table['\n'] = LineChar::lineEnd;
    table['\r'] = LineChar::lineEnd;
    table[':'] = LineChar::colon;
    table['{'] = LineChar::openBrace;
    table['}'] = LineChar::closeBrace;
    table['t'] = LineChar::letterT;
    table['T'] = LineChar::letterT;
    return table;
}

constexpr std::array<LineChar, 256> lineChars = lineCharTable();

// One line of a track block as the note rules read it: lower-cased, without spaces, cut into
// fields at its colons. Slot maxFields gathers every field from the fifth on.
struct NoteLine {
    static constexpr std::uint32_t mostQuickDigits = 9;  // such a number cannot leave 32 bits

    std::string text = std::string(15, '\0');  // the line in text[0, size); most fit the string's own room
    std::size_t size = 0;
    std::size_t colonCount = 0;
    std::size_t slot = 0;  // the field being read
    std::array<std::size_t, maxFields + 1> ends{};  // end of each field in text
    // The value of each field that holds nothing but up to nine digits, read while scanning.
    std::array<std::uint32_t, maxFields + 1> digitValue{};
    std::array<std::uint32_t, maxFields + 1> digitCount{};
    std::array<bool, maxFields + 1> onlyDigits{};
    bool hasOpenBrace = false;
    bool mayMentionTrack = false;

    void clear() {
        size = colonCount = slot = 0;
        digitValue.fill(0);
        digitCount.fill(0);
        onlyDigits.fill(true);
        hasOpenBrace = mayMentionTrack = false;
    }
    // Takes the character c of kind (neither a space nor a line end nor "}").
    void add(char c, LineChar kind) {
        switch (kind) {
            case LineChar::colon:
                ends[slot] = size;
                ++colonCount;
                if (slot < maxFields) ++slot;
                break;
            case LineChar::digit:
                digitValue[slot] = digitValue[slot] * 10 + static_cast<std::uint32_t>(c - '0');
                ++digitCount[slot];
                break;
            case LineChar::openBrace:
                hasOpenBrace = true;
                onlyDigits[slot] = false;
                break;
            case LineChar::letterT:
                mayMentionTrack = true;
                onlyDigits[slot] = false;
                break;
            default:
                onlyDigits[slot] = false;
                break;
        }
        if (size == text.size()) text.resize(2 * size);
        text[size++] = lowerChar(c);
    }
    std::size_t fieldCount() const { return colonCount + 1; }
    // Field n, for n below fieldCount() and maxFields.
    std::string_view field(std::size_t n) const {
        const std::size_t from = n == 0 ? 0 : ends[n - 1] + 1;
        const std::size_t to = n < colonCount ? ends[n] : size;
        return std::string_view(text).substr(from, to - from);
    }
    // Field n as an integer (as toInt reads it).
    std::int32_t number(std::size_t n) const {
        if (onlyDigits[n] && digitCount[n] <= mostQuickDigits) return static_cast<std::int32_t>(digitValue[n]);
        return support::toInt(field(n));
    }
};

// Reads the line of s that starts at begin into line and returns the position of its line end,
// or npos when the line holds "}", which ends the block.
std::size_t scanLine(std::string_view s, std::size_t begin, NoteLine& line) {
    line.clear();
    std::size_t i = begin;
    for (; i < s.size(); ++i) {
        const LineChar kind = lineChars[static_cast<unsigned char>(s[i])];
        switch (kind) {
            case LineChar::lineEnd:
                return i;
            case LineChar::closeBrace:
                return std::string_view::npos;
            case LineChar::space:
                break;
            default:
                line.add(s[i], kind);
                break;
        }
    }
    return i;
}

// True when the scanned line is no note line: empty once its spaces are gone, or holding "{" or
// "track" (in any letter case, spaces breaking the word), or five or more fields, or none
// before the first colon.
bool isNoNoteLine(const NoteLine& line, std::string_view original) {
    return line.size == 0 || line.hasOpenBrace || line.colonCount >= maxFields || line.field(0).empty() ||
           (line.mayMentionTrack && mentionsTrack(original));
}

}  // namespace

Organya::Organya() {
    frequencies.fill(defaultFrequency);
    instruments.fill(0);
    piValues.fill(false);
}

void Organya::setVersionChar(char c) { orgVersion = c; }
void Organya::addTrack(Track t) { tracks.push_back(std::move(t)); }
void Organya::setTempo(std::int32_t t) { tempo = t; }
void Organya::setTimeSig(std::int32_t bar, std::int32_t beat) {
    timeSigBar = bar;
    timeSigBeat = beat;
}
void Organya::setStartingMeasure(std::int32_t s) { startingMeasure = s; }
void Organya::setEndingMeasure(std::int32_t e) { endingMeasure = e; }
void Organya::setStartingBeat(std::int32_t s) { startingBeat = s; }
void Organya::setEndingBeat(std::int32_t e) { endingBeat = e; }

void Organya::fromString(std::string_view str) {
    readSettings(str);
    const std::vector<std::string_view> blocks = blockTexts(str);
    tracks.reserve(std::max(blocks.size(), trackSlots));
    for (const std::string_view block : blocks) addTrack(readTrack(block, Track(0)));
    while (tracks.size() < trackSlots) addTrack(Track(0));
}

void Organya::readSettings(std::string_view str) {
    const std::array<std::string_view, headerKeyCount> lines = findKeyLines(str);
    std::size_t k = 0;
    const auto number = [&] { return support::toInt(settingValue(lines[k++])); };
    const std::string version = settingValue(lines[k++]);
    orgVersion = version.empty() ? '\0' : version[0];
    tempo = number();
    const std::string timeSignature = settingValue(lines[k++]);
    const std::size_t slash = timeSignature.find('/');
    timeSigBar = support::toInt(timeSignature);
    timeSigBeat = slash == std::string::npos ? defaultTimeSigBeat : support::toInt(timeSignature.substr(slash + 1));
    startingMeasure = number();
    endingMeasure = number();
    startingBeat = number();
    endingBeat = number();
    for (std::size_t i = 0; i < trackSlots; ++i) {
        frequencies[i] = number();
        instruments[i] = number();
        piValues[i] = toTruth(settingValue(lines[k++]));
    }
}

bool Organya::toTruth(std::string_view s) {
    return s == "true" || s == "1";
}

Track Organya::readTrack(std::string_view s, Track t) {
    t.reserve(s.size() / shortestUsualLine);
    NoteLine line;
    for (std::size_t begin = 0; begin < s.size();) {
        const std::size_t end = scanLine(s, begin, line);
        if (end == std::string_view::npos) break;
        const std::string_view original = s.substr(begin, end - begin);
        begin = end + 1;
        if (isNoNoteLine(line, original)) continue;
        const std::size_t fieldCount = line.fieldCount();
        const std::int32_t length = fieldCount >= 2 ? line.number(1) : defaultLength;
        if (line.field(0) == "r") {
            t.addRest(length);
            continue;
        }
        t.addNote(toPitch(line.field(0)), length, fieldCount >= 3 ? line.number(2) : defaultVolume,
                  fieldCount >= 4 ? line.number(3) : defaultPanning);
    }
    return t;
}

std::int32_t Organya::countSemitones(std::string_view sharpsAndFlats) {
    std::uint32_t semitones = 0;
    for (const char c : sharpsAndFlats) {
        if (c == '#') ++semitones;
        if (c == 'b') --semitones;
    }
    return static_cast<std::int32_t>(semitones);
}

std::int32_t Organya::toPitch(std::string_view symbol) {
    // The octave is the last character's signed code less that of "0": one digit only.
    const std::int32_t octave = static_cast<std::int8_t>(symbol[symbol.size() - 1]) - '0';
    const std::string_view sharpsAndFlats = symbol.size() > 2 ? symbol.substr(1, symbol.size() - 2) : std::string_view{};
    const auto base = static_cast<std::uint32_t>(octave * 12 + distanceFromOctaveLine(symbol[0]));
    return static_cast<std::int32_t>(base + static_cast<std::uint32_t>(countSemitones(sharpsAndFlats)));
}

Bytes Organya::toBytes() const {
    FileHeader header{tempo, timeSigBar, timeSigBeat, loopPoint(startingMeasure, startingBeat, timeSigBar, timeSigBeat),
                      loopPoint(endingMeasure, endingBeat, timeSigBar, timeSigBeat), {}};
    const std::size_t written = std::min(tracks.size(), trackSlots);
    std::size_t entries = 0;
    for (std::size_t i = 0; i < trackSlots; ++i) {
        const std::size_t count = i < written ? tracks[i].entryCount() : 0;
        // The field keeps the low 16 bits of the count.
        header.instruments[i] = {frequencies[i], instruments[i], piValues[i], static_cast<std::int32_t>(count & 0xFFFFu)};
        entries += count;
    }
    Bytes out;
    out.reserve(headerSize + bytesPerEntry * entries);
    appendHeader(out, header);
    for (std::size_t i = 0; i < written; ++i) tracks[i].appendNoteData(out);
    return out;
}

std::string Organya::toHex() const {
    std::string hex = hexText(toBytes());
    // The magic is the one lower-case part of the hex text.
    std::transform(hex.begin(), hex.begin() + 12, hex.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return hex;
}

void Organya::toBinaryFile(const std::string& fileName) const {
    for (std::size_t i = 0; i < std::min(tracks.size(), trackSlots); ++i) {
        const std::size_t entries = tracks[i].entryCount();
        if (entries > maxTrackEntries) {
            support::error("Track " + std::to_string(i + 1) + " holds " + std::to_string(entries) +
                               " notes; an Organya track holds at most 65535.",
                           true);
        }
    }
    const Bytes bytes = toBytes();
    support::bytesToFile(bytes.data(), static_cast<std::int32_t>(bytes.size()), fileName);
}

}  // namespace compiler
