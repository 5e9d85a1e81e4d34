#include "compiler/Organya.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>
#include <array>
#include <limits>

namespace compiler {

namespace {

constexpr std::int32_t defaultFrequency = 1000;
constexpr std::int32_t defaultTimeSigBeat = 4;  // when the time signature has no "/"
constexpr std::int32_t defaultLength = 1;
constexpr std::int32_t defaultVolume = 200;
constexpr std::int32_t defaultPanning = 6;
constexpr std::size_t maxFields = 4;  // pitch : length : volume : panning
// Song texts rarely hold note lines shorter than this; room for a note per this many bytes of a
// block is taken at once, so that a track's notes are not copied as they grow.
constexpr std::size_t shortestUsualLine = 8;
constexpr std::size_t maxTrackEntries = 65535;  // the note count field holds 16 bits
constexpr std::string_view missingValue = "ERROR";

char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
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

// Calls visit(line) for every non-empty line of text, lines ending at "\r" or "\n" in any mix,
// until visit returns false.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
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

// A setting's value: what follows the first "=" (the whole line without one), lower-cased,
// with every space removed.
std::string settingValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    const std::string_view raw = equals == std::string_view::npos ? line : line.substr(equals + 1);
    std::string value;
    for (const char c : raw) {
        if (c != ' ') value.push_back(lowerChar(c));
    }
    return value;
}

// The header keys in reading order: seven song settings, then frequency, instrument and pi of
// each track in turn.
std::vector<std::string> headerKeys() {
    std::vector<std::string> keys = {"orgversion",    "tempo",       "timesignature", "startingmeasure",
                                     "endingmeasure", "startingbeat", "endingbeat"};
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(trackSlots); ++n) {
        keys.push_back("frequency" + support::toString(n));
        keys.push_back("instrument" + support::toString(n));
        keys.push_back("pi" + support::toString(n));
    }
    return keys;
}

// The value of each key: that of the first line of the text that starts with the key, or
// "ERROR" when no line does. One pass over the lines serves all keys: a line is compared only
// with the keys still missing that begin with its first letter.
std::vector<std::string> findKeyVals(const std::vector<std::string>& keys, std::string_view text) {
    std::vector<std::string> values(keys.size(), std::string(missingValue));
    std::array<std::vector<std::size_t>, 256> missingByInitial;
    for (std::size_t k = 0; k < keys.size(); ++k) missingByInitial[static_cast<unsigned char>(keys[k][0])].push_back(k);
    std::size_t missing = keys.size();
    forEachLine(text, [&](std::string_view line) {
        auto& candidates = missingByInitial[static_cast<unsigned char>(lowerChar(line[0]))];
        for (auto k = candidates.begin(); k != candidates.end();) {
            if (!startsWithKey(line, keys[*k])) {
                ++k;
                continue;
            }
            values[*k] = settingValue(line);
            k = candidates.erase(k);
            --missing;
        }
        return missing > 0;
    });
    return values;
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

// What the note line reading looks for in each character; every other one is copied lower-cased.
enum class LineChar : std::uint8_t { plain, space, lineEnd, colon, openBrace, closeBrace, letterT };

constexpr std::array<LineChar, 256> lineCharTable() {
    std::array<LineChar, 256> table{};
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

// One line of a track block as the note rules read it.
struct NoteLine {
    std::string text;  // lower-cased, without spaces, in text[0, size)
    std::size_t size = 0;
    std::array<std::size_t, maxFields> colons{};  // positions in text of its first colons
    std::size_t colonCount = 0;
    bool closesBlock = false;  // holds "}"
    bool isNoNote = false;     // holds "{" or "track", or nothing but spaces
};

// Reads the line of s that starts at begin into line; returns the position of its line end.
std::size_t scanLine(std::string_view s, std::size_t begin, NoteLine& line) {
    line.size = 0;
    line.colonCount = 0;
    bool hasOpenBrace = false;
    bool mayMentionTrack = false;
    std::size_t i = begin;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        const LineChar kind = lineChars[static_cast<unsigned char>(c)];
        if (kind == LineChar::space) continue;
        if (kind == LineChar::lineEnd) break;
        if (kind == LineChar::closeBrace) {
            line.closesBlock = true;
            return i;
        }
        hasOpenBrace = hasOpenBrace || kind == LineChar::openBrace;
        mayMentionTrack = mayMentionTrack || kind == LineChar::letterT;
        if (kind == LineChar::colon && line.colonCount++ < maxFields) line.colons[line.colonCount - 1] = line.size;
        if (line.size == line.text.size()) line.text.resize(2 * line.size + 32);
        line.text[line.size++] = lowerChar(c);
    }
    line.isNoNote = hasOpenBrace || line.size == 0 || (mayMentionTrack && mentionsTrack(s.substr(begin, i - begin)));
    return i;
}

}  // namespace

Organya::Organya()
    : frequencies(trackSlots, defaultFrequency), instruments(trackSlots, 0), piValues(trackSlots, false) {}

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
    for (const std::string_view block : blockTexts(str)) addTrack(readTrack(block, Track(0)));
    while (tracks.size() < trackSlots) addTrack(Track(0));
}

void Organya::readSettings(std::string_view str) {
    const std::vector<std::string> values = findKeyVals(headerKeys(), str);
    std::size_t k = 0;
    const std::string& version = values[k++];
    orgVersion = version.empty() ? '\0' : version[0];
    tempo = support::toInt(values[k++]);
    const std::string_view timeSignature = values[k++];
    const std::size_t slash = timeSignature.find('/');
    timeSigBar = support::toInt(timeSignature.substr(0, slash));
    timeSigBeat = slash == std::string_view::npos ? defaultTimeSigBeat : support::toInt(timeSignature.substr(slash + 1));
    startingMeasure = support::toInt(values[k++]);
    endingMeasure = support::toInt(values[k++]);
    startingBeat = support::toInt(values[k++]);
    endingBeat = support::toInt(values[k++]);
    for (std::size_t i = 0; i < trackSlots; ++i) {
        frequencies[i] = support::toInt(values[k++]);
        instruments[i] = support::toInt(values[k++]);
        piValues[i] = toTruth(values[k++]);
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
        if (line.closesBlock) break;
        begin = end + 1;
        // Five or more fields, or none before the first colon: no note, and nothing moves.
        if (line.isNoNote || line.colonCount >= maxFields || (line.colonCount > 0 && line.colons[0] == 0)) continue;
        const std::string_view text(line.text.data(), line.size);
        const auto field = [&](std::size_t n) {
            const std::size_t from = n == 0 ? 0 : line.colons[n - 1] + 1;
            return text.substr(from, n < line.colonCount ? line.colons[n] - from : std::string_view::npos);
        };
        const std::size_t fieldCount = line.colonCount + 1;
        const std::int32_t length = fieldCount >= 2 ? support::toInt(field(1)) : defaultLength;
        if (field(0) == "r") {
            t.addRest(length);
            continue;
        }
        t.addNote(toPitch(field(0)), length, fieldCount >= 3 ? support::toInt(field(2)) : defaultVolume,
                  fieldCount >= 4 ? support::toInt(field(3)) : defaultPanning);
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
