#include "compiler/Organya.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace compiler {

namespace {

constexpr std::size_t trackSlots = 16;  // tracks in the file, each with its instrument entry
constexpr std::int32_t defaultFrequency = 1000;
constexpr std::int32_t defaultTimeSigBeat = 4;  // steps per beat when the time signature has no "/"
constexpr std::int32_t defaultLength = 1;
constexpr std::int32_t defaultVolume = 200;
constexpr std::int32_t defaultPanning = 6;
constexpr std::size_t maxFields = 4;  // pitch : length : volume : panning
constexpr std::size_t headerSize = 114;
constexpr std::size_t bytesPerEntry = 8;
constexpr std::size_t maxTrackEntries = 65535;  // the note count field holds 16 bits
const std::string missingValue = "ERROR";

char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Calls visit(line) for every non-empty line of text; lines end at "\r" or "\n" in any mix.
// Empty lines carry nothing for either reader. visit returns false to stop early.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t nextLineFeed = 0;  // remembered, so a text of lone "\r" ends is not rescanned
    std::size_t begin = 0;
    while (begin < size) {
        if (nextLineFeed < begin || begin == 0) {
            const void* found = std::memchr(data + begin, '\n', size - begin);
            nextLineFeed = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        }
        const void* carriageReturn = std::memchr(data + begin, '\r', nextLineFeed - begin);
        const std::size_t end =
            carriageReturn ? static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - data) : nextLineFeed;
        if (end > begin && !visit(text.substr(begin, end - begin))) return;
        begin = end + 1;
        // The "\n" of a "\r\n" would only end an empty line.
        if (carriageReturn && begin < size && data[begin] == '\n') ++begin;
    }
}

// Lines are compared lower-cased, so keys match in any letter case.
bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (lowerChar(line[i]) != key[i]) return false;
    }
    return true;
}

// The setting's value: what follows the first "=" (the whole line without one), lower-cased,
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

// The value of each key (lower case) in the song text: that of the first line whose lower-cased
// start equals the key, or "ERROR" when no line does. One pass over the lines serves all keys:
// each line is compared only with the keys still missing that share its first letter.
std::vector<std::string> findKeyVals(const std::vector<std::string>& keys, std::string_view text) {
    std::vector<std::string> values(keys.size(), missingValue);
    std::array<std::vector<std::size_t>, 256> byFirstLetter;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k].empty()) byFirstLetter[static_cast<unsigned char>(keys[k][0])].push_back(k);
    }
    std::size_t missing = keys.size();
    forEachLine(text, [&](std::string_view line) {
        auto& candidates = byFirstLetter[static_cast<unsigned char>(lowerChar(line[0]))];
        for (std::size_t c = 0; c < candidates.size();) {
            const std::size_t k = candidates[c];
            if (!startsWithKey(line, keys[k])) {
                ++c;
                continue;
            }
            values[k] = settingValue(line);
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(c));
            --missing;
        }
        return missing > 0;
    });
    return values;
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

// Characters that a note line's scan must look at; every other one is simply copied.
enum class LineChar : std::uint8_t { plain, lineEnd, closeBrace, openBrace, letterT, space, colon };

constexpr std::array<LineChar, 256> lineCharTable() {
    std::array<LineChar, 256> table{};
    table['\n'] = LineChar::lineEnd;
    table['\r'] = LineChar::lineEnd;
    table['}'] = LineChar::closeBrace;
    table['{'] = LineChar::openBrace;
    table['t'] = LineChar::letterT;
    table['T'] = LineChar::letterT;
    table[' '] = LineChar::space;
    table[':'] = LineChar::colon;
    return table;
}

constexpr std::array<LineChar, 256> lineChars = lineCharTable();

// How the quick reading of a note line takes each character; anything "other" leaves the line
// to the general reading.
enum class Quick : std::uint8_t { other, space, lineEnd, colon, digit, symbol };

constexpr std::array<Quick, 256> quickTable() {
    std::array<Quick, 256> table{};
    table[' '] = Quick::space;
    table['\n'] = Quick::lineEnd;
    table['\r'] = Quick::lineEnd;
    table[':'] = Quick::colon;
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = Quick::digit;
    for (char c = 'a'; c <= 'g'; ++c) table[static_cast<unsigned char>(c)] = Quick::symbol;
    for (char c = 'A'; c <= 'G'; ++c) table[static_cast<unsigned char>(c)] = Quick::symbol;
    table['r'] = Quick::symbol;
    table['R'] = Quick::symbol;
    table['#'] = Quick::symbol;
    return table;
}

constexpr std::array<Quick, 256> quickChars = quickTable();

// A note line as song texts almost always hold it, read straight from the block: a pitch symbol
// of note letters, "r", "#" and digits, then up to three fields of at most nine digits, with
// spaces anywhere. It reads exactly as the general reading would.
struct QuickLine {
    static constexpr std::size_t longestSymbol = 15;
    std::array<char, longestSymbol + 1> symbol{};  // lower-cased, spaces removed
    std::size_t symbolSize = 0;
    std::size_t fieldCount = 1;
    std::array<std::int32_t, maxFields> values{};  // values[1..3]: length, volume, panning
};

// Reads the line that starts at i up to its line end, leaving i there; false when the line is not
// of the quick kind (i is then unspecified).
bool readQuickLine(const char* data, std::size_t size, std::size_t& i, QuickLine& line) {
    constexpr std::size_t safeDigits = 9;  // cannot leave the 32-bit range
    std::size_t digits = 0;
    for (; i < size; ++i) {
        const char c = data[i];
        switch (quickChars[static_cast<unsigned char>(c)]) {
        case Quick::space:
            continue;
        case Quick::lineEnd:
            return true;
        case Quick::colon:
            // A fifth field makes the line no note: the general reading decides the rest.
            if (line.fieldCount == maxFields) return false;
            ++line.fieldCount;
            digits = 0;
            continue;
        case Quick::digit:
            if (line.fieldCount > 1) {
                if (++digits > safeDigits) return false;
                std::int32_t& value = line.values[line.fieldCount - 1];
                value = value * 10 + (c - '0');
                continue;
            }
            [[fallthrough]];
        case Quick::symbol:
            if (line.fieldCount > 1 || line.symbolSize == QuickLine::longestSymbol) return false;
            line.symbol[line.symbolSize++] = lowerChar(c);
            continue;
        case Quick::other:
            return false;
        }
    }
    return true;
}

#ifdef __SSE2__
// Bits of the characters among the 32 at p that are c (bit k for p[k]).
inline unsigned maskOf(__m128i low, __m128i high, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted))) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted))) << 16;
}

// Bits of the characters among the 32 that lie in lowest..highest (both below 0x80).
inline unsigned rangeMaskOf(__m128i low, __m128i high, char lowest, char highest) {
    const __m128i below = _mm_set1_epi8(static_cast<char>(lowest - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(highest + 1));
    const auto in = [&](__m128i v) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above))));
    };
    return in(low) | in(high) << 16;
}

// The quick reading of a line that ends within the 32 bytes at p, done on bit masks of its
// characters: the same result as readQuickLine, without a branch per character. Sets length to
// the line's length; false when the line is longer or not of the quick kind.
bool readShortQuickLine(const char* p, std::size_t& length, QuickLine& line) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const unsigned ends = maskOf(low, high, '\n') | maskOf(low, high, '\r');
    if (ends == 0) return false;
    const auto end = static_cast<unsigned>(std::countr_zero(ends));
    const unsigned inLine = (1u << end) - 1;  // end is at most 31
    const unsigned spaces = maskOf(low, high, ' ') & inLine;
    const unsigned colons = maskOf(low, high, ':') & inLine;
    const unsigned digits = rangeMaskOf(low, high, '0', '9');
    // Letters a-g and r in either case; setting bit 5 lower-cases exactly the letters among them.
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i lowLowered = _mm_or_si128(low, caseBit);
    const __m128i highLowered = _mm_or_si128(high, caseBit);
    const unsigned symbols = rangeMaskOf(lowLowered, highLowered, 'a', 'g') | maskOf(lowLowered, highLowered, 'r') |
                             maskOf(low, high, '#');
    if (((spaces | colons | digits | symbols) & inLine) != inLine) return false;

    const unsigned firstColon = colons != 0 ? static_cast<unsigned>(std::countr_zero(colons)) : end;
    for (unsigned symbol = inLine & ~spaces & ((1u << firstColon) - 1); symbol != 0; symbol &= symbol - 1) {
        if (line.symbolSize == QuickLine::longestSymbol) return false;
        line.symbol[line.symbolSize++] = lowerChar(p[std::countr_zero(symbol)]);
    }
    unsigned rest = colons;
    while (rest != 0) {
        // A fifth field makes the line no note: the general reading decides the rest.
        if (line.fieldCount == maxFields) return false;
        const auto from = static_cast<unsigned>(std::countr_zero(rest));
        rest &= rest - 1;
        const unsigned to = rest != 0 ? static_cast<unsigned>(std::countr_zero(rest)) : end;
        unsigned fieldDigits = inLine & ~spaces & ((1u << to) - 1) & ~((2u << from) - 1);
        if ((fieldDigits & ~digits) != 0) return false;
        constexpr int safeDigits = 9;  // cannot leave the 32-bit range
        std::uint32_t value = 0;
        int count = 0;
        for (; fieldDigits != 0; fieldDigits &= fieldDigits - 1, ++count) {
            value = value * 10 + static_cast<std::uint32_t>(p[std::countr_zero(fieldDigits)] - '0');
        }
        if (count > safeDigits) return false;
        line.values[line.fieldCount++] = static_cast<std::int32_t>(value);
    }
    length = end;
    return true;
}
#endif

std::int32_t distanceFromOctaveLine(char letter) {
    switch (letter) {
        case 'd': return 2;
        case 'e': return 4;
        case 'f': return 5;
        case 'g': return 7;
        case 'a': return 9;
        case 'b': return 11;
        default: return 0;  // 'c' and anything that is not a note letter
    }
}

std::int32_t loopPoint(std::int32_t measure, std::int32_t beat, std::int32_t bar, std::int32_t beatsPerBar) {
    constexpr std::int32_t useBeat = -1;
    return measure == useBeat ? beat : wrapMul(wrapMul(measure, bar), beatsPerBar);
}

}  // namespace

Organya::Organya()
    : frequencies(trackSlots, defaultFrequency), instruments(trackSlots, 0), piValues(trackSlots, false) {}

void Organya::setVersionChar(char c) { orgVersion = c; }
void Organya::addTrack(const Track& t) { tracks.push_back(t); }
void Organya::addTrack(Track&& t) { tracks.push_back(std::move(t)); }
void Organya::setTempo(std::int32_t t) { tempo = t; }
void Organya::setTimeSig(std::int32_t bar, std::int32_t beat) {
    timeSigBar = bar;
    timeSigBeat = beat;
}
void Organya::setStartingMeasure(std::int32_t s) { startingMeasure = s; }
void Organya::setEndingMeasure(std::int32_t e) { endingMeasure = e; }
void Organya::setStartingBeat(std::int32_t s) { startingBeat = s; }
void Organya::setEndingBeat(std::int32_t e) { endingBeat = e; }

bool Organya::toTruth(std::string_view s) {
    return s == "true" || s == "1";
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
    if (symbol.empty()) return 0;
    const char pitchLetter = symbol[0];
    // The octave is the last character's signed code less that of "0": one digit only.
    const std::int32_t octave = static_cast<std::int8_t>(symbol[symbol.size() - 1]) - '0';
    const std::string_view sharpsAndFlats = symbol.size() > 2 ? symbol.substr(1, symbol.size() - 2) : std::string_view{};
    return wrapAdd(octave * 12 + distanceFromOctaveLine(pitchLetter), countSemitones(sharpsAndFlats));
}

namespace {

// The texts of the first `most` blocks of a song text, in order: what lies between each block's
// "{" and the "}" that ends it (nothing for a "}" before the next "{"). These are the blocks that
// reading the whole song finds.
std::vector<std::string_view> blockTexts(std::string_view str, std::size_t most) {
    constexpr auto none = std::string_view::npos;
    std::vector<std::string_view> blocks;
    std::size_t pos = 0;
    std::size_t open = str.find('{');
    while (open != none && blocks.size() < most) {
        if (open < pos) open = str.find('{', pos);
        if (open == none) break;
        const std::size_t close = str.find('}', pos);
        if (close == none) break;
        blocks.push_back(close > open ? str.substr(open + 1, close - open - 1) : std::string_view{});
        pos = close + 1;
    }
    return blocks;
}

}  // namespace

void Organya::fromString(std::string_view str) {
    readSettings(str);
    const std::vector<std::string_view> blocks = blockTexts(str, std::numeric_limits<std::size_t>::max());
    // All tracks' notes share one buffer with room for a note per 8 bytes of block text (a note
    // takes 8 bytes, and note lines are rarely shorter); only the part the notes use is ever
    // touched. Should it run out, the remaining notes go to the heap.
    static_assert(Track::bytesPerNote == 8);
    std::size_t total = 0;
    for (const std::string_view block : blocks) total += block.size();
    const auto arena = std::make_shared<NoteArena>(total);
    for (const std::string_view block : blocks) addTrack(readTrack(block, Track(0, arena)));
    while (tracks.size() < trackSlots) addTrack(Track(0));
}

void Organya::readSettings(std::string_view str) {
    const std::vector<std::string> values = findKeyVals(headerKeys(), str);
    std::size_t k = 0;
    const std::string& version = values[k++];
    orgVersion = version.empty() ? '\0' : version[0];
    tempo = support::toInt(values[k++]);
    const std::string& timeSignature = values[k++];
    const std::size_t slash = timeSignature.find('/');
    timeSigBar = support::toInt(std::string_view(timeSignature).substr(0, slash));
    if (slash == std::string::npos) {
        timeSigBeat = defaultTimeSigBeat;
    } else {
        const std::string_view afterSlash = std::string_view(timeSignature).substr(slash + 1);
        timeSigBeat = support::toInt(afterSlash.substr(0, afterSlash.find('/')));
    }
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


void Organya::compileToFile(std::string_view str, const std::string& fileName) {
    readSettings(str);
    const std::vector<std::string_view> blocks = blockTexts(str, trackSlots);
    std::size_t total = 0;
    for (const std::string_view block : blocks) total += block.size();

    // A large song is read on two threads: the blocks after the middle of the text are read by a
    // helper, which keeps their tracks, while the ones before it are read here and written out
    // one by one, so they share one small piece of memory.
    std::size_t split = blocks.size();
    std::vector<Track> later;
    std::jthread helper;
    constexpr std::size_t twoThreadsFrom = std::size_t{1} << 20;
    if (total >= twoThreadsFrom && blocks.size() >= 2) {
        split = 1;
        for (std::size_t passed = blocks[0].size(); split + 1 < blocks.size() && passed < total / 2; ++split) {
            passed += blocks[split].size();
        }
        try {
            helper = std::jthread([&blocks, &later, split] {
                std::size_t bytes = 0;
                for (std::size_t i = split; i < blocks.size(); ++i) bytes += blocks[i].size();
                const auto arena = std::make_shared<NoteArena>(bytes);
                for (std::size_t i = split; i < blocks.size(); ++i) later.push_back(readTrack(blocks[i], Track(0, arena)));
            });
        } catch (const std::system_error&) {
            split = blocks.size();  // no second thread to be had: every block is read here
        }
    }

    support::OutputFile file(fileName);
    file.write(Bytes(headerSize).data(), headerSize);  // the header follows once the counts are known
    std::array<std::size_t, trackSlots> entries{};
    const auto write = [&](std::size_t i, const Track& t) {
        if (t.entryCount() > maxTrackEntries) {
            // The program ends with the report: the helper finishes and the unfinished file goes.
            if (helper.joinable()) helper.join();
            file.discard();
            checkEntryCount(i, t.entryCount());
        }
        entries[i] = t.entryCount();
        t.writeBytes(file);
    };
    const auto arena = std::make_shared<NoteArena>(total);
    for (std::size_t i = 0; i < split; ++i) write(i, readTrack(blocks[i], Track(0, arena)));
    if (helper.joinable()) helper.join();
    for (std::size_t i = split; i < blocks.size(); ++i) write(i, later[i - split]);
    const Bytes header = headerBytes(entries);
    file.writeAt(0, header.data(), header.size());
    if (!file.commit()) support::error("Cannot write bytes to file: " + fileName, true);
}

void Organya::checkEntryCount(std::size_t track, std::size_t entries) {
    if (entries > maxTrackEntries) {
        support::error("Track " + std::to_string(track + 1) + " holds " + std::to_string(entries) +
                           " notes; an Organya track holds at most 65535.",
                       true);
    }
}

Track Organya::readTrack(std::string_view s, Track t) {
    readLines(s, t);
    return t;
}

Track Organya::readTrackLineByLine(std::string_view s, Track t) {
    readLines(s, t, false);
    return t;
}

void Organya::readLines(std::string_view s, Track& t, bool shortcuts) {
    // Reads one line, given lower-cased and without spaces with the positions of its first colons.
    auto readLine = [&t](std::string_view view, const std::array<std::size_t, maxFields>& colons,
                         std::size_t colonCount) {
        // A line of five or more fields is no note and moves nothing.
        if (colonCount >= maxFields) return;
        std::array<std::string_view, maxFields> fields;
        std::size_t from = 0;
        for (std::size_t i = 0; i < colonCount; ++i) {
            fields[i] = view.substr(from, colons[i] - from);
            from = colons[i] + 1;
        }
        fields[colonCount] = view.substr(from);
        const std::size_t count = colonCount + 1;
        // Nor is a line without a pitch symbol.
        if (fields[0].empty()) return;

        const std::int32_t length = count >= 2 ? support::toInt(fields[1]) : defaultLength;
        if (fields[0] == "r") {
            t.addRest(length);
            return;
        }
        const std::int32_t volume = count >= 3 ? support::toInt(fields[2]) : defaultVolume;
        const std::int32_t panning = count >= 4 ? support::toInt(fields[3]) : defaultPanning;
        t.addNote(toPitch(fields[0]), length, volume, panning);
    };

    // One scan over the block. The usual note line is read as it is scanned; any other line is
    // copied lower-cased and without spaces, noting its first colons and what makes it no note,
    // and is read at its end.
    std::string clean;
    std::array<std::size_t, maxFields> colons{};
    const char* const data = s.data();
    const std::size_t size = s.size();
    for (std::size_t i = 0; i <= size; ++i) {  // one line per round; i ends on its line end
        const std::size_t lineBegin = i;
        QuickLine quick;
        bool isQuick = false;
#ifdef __SSE2__
        std::size_t lineLength = 0;
        if (shortcuts && size - i >= 32 && readShortQuickLine(data + i, lineLength, quick)) {
            i += lineLength;
            isQuick = true;
        } else {
            quick = QuickLine{};
        }
#endif
        if (isQuick || (shortcuts && readQuickLine(data, size, i, quick))) {
            // The line ends that follow end only empty lines.
            while (i + 1 < size && (data[i + 1] == '\n' || data[i + 1] == '\r')) ++i;
            // A blank line, or one without a pitch symbol, is no note.
            if (quick.symbolSize == 0) continue;
            const std::string_view symbol(quick.symbol.data(), quick.symbolSize);
            const std::int32_t length = quick.fieldCount >= 2 ? quick.values[1] : defaultLength;
            if (symbol == "r") {
                t.addRest(length);
                continue;
            }
            t.addNote(toPitch(symbol), length, quick.fieldCount >= 3 ? quick.values[2] : defaultVolume,
                      quick.fieldCount >= 4 ? quick.values[3] : defaultPanning);
            continue;
        }
        // The general reading: the line up to its end or a "}", copied lower-cased without spaces.
        i = lineBegin;
        std::size_t lineEnd = i;
        while (lineEnd < size && data[lineEnd] != '\n' && data[lineEnd] != '\r' && data[lineEnd] != '}') ++lineEnd;
        // A "}" ends the block there: its line and every later one are not read.
        if (lineEnd < size && data[lineEnd] == '}') return;
        if (clean.size() < lineEnd - lineBegin) clean.resize(std::max(lineEnd - lineBegin, 2 * clean.size()));
        char* const out = clean.data();
        std::size_t used = 0;
        std::size_t colonCount = 0;
        bool hasOpenBrace = false;
        bool mayMentionTrack = false;
        for (; i < lineEnd; ++i) {
            const char c = data[i];
            const LineChar kind = lineChars[static_cast<unsigned char>(c)];
            if (kind != LineChar::plain) {
                if (kind == LineChar::space) continue;
                if (kind == LineChar::openBrace) hasOpenBrace = true;
                if (kind == LineChar::letterT) mayMentionTrack = true;
                if (kind == LineChar::colon) {
                    if (colonCount < maxFields) colons[colonCount] = used;
                    ++colonCount;
                }
            }
            out[used++] = lowerChar(c);
        }
        // Blank lines and lines holding "{" or "track" are no notes.
        if (hasOpenBrace || used == 0) continue;
        if (mayMentionTrack && mentionsTrack(s.substr(lineBegin, i - lineBegin))) continue;
        readLine(std::string_view(out, used), colons, colonCount);
    }
}

Bytes Organya::headerBytes(const std::array<std::size_t, 16>& entries) const {
    Bytes out;
    out.reserve(headerSize);
    for (const char c : std::string_view("Org-02")) appendByte(out, c);                      // 0, 6: magic
    appendWordLE(out, tempo);                                                                // 6, 2
    appendByte(out, timeSigBar);                                                             // 8, 1
    appendByte(out, timeSigBeat);                                                            // 9, 1
    appendDwordLE(out, loopPoint(startingMeasure, startingBeat, timeSigBar, timeSigBeat));  // 10, 4: loop start
    appendDwordLE(out, loopPoint(endingMeasure, endingBeat, timeSigBar, timeSigBeat));      // 14, 4: loop end
    for (std::size_t i = 0; i < trackSlots; ++i) {           // 18, 6 each
        appendWordLE(out, frequencies[i]);
        appendByte(out, instruments[i]);
        appendByte(out, piValues[i] ? 1 : 0);
        appendWordLE(out, static_cast<std::int32_t>(entries[i] & 0xFFFFu));
    }
    return out;  // 114: the note data of each track follows
}

std::array<std::size_t, 16> Organya::entryCounts() const {
    std::array<std::size_t, trackSlots> entries{};
    for (std::size_t i = 0; i < std::min(tracks.size(), trackSlots); ++i) entries[i] = tracks[i].entryCount();
    return entries;
}

Bytes Organya::toBytes() const {
    const std::size_t written = std::min(tracks.size(), trackSlots);
    const std::array<std::size_t, trackSlots> entries = entryCounts();
    std::size_t totalEntries = 0;
    for (const std::size_t n : entries) totalEntries += n;
    Bytes out = headerBytes(entries);
    support::reserveLarge(out, headerSize + bytesPerEntry * totalEntries);
    for (std::size_t i = 0; i < written; ++i) tracks[i].appendBytes(out);
    return out;
}

std::string Organya::toHex() const {
    std::string hex = toHexText(toBytes());
    // The magic is the one lower-case part of the hex text.
    std::transform(hex.begin(), hex.begin() + 12, hex.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return hex;
}

void Organya::toBinaryFile(const std::string& fileName) const {
    const std::size_t written = std::min(tracks.size(), trackSlots);
    for (std::size_t i = 0; i < written; ++i) checkEntryCount(i, tracks[i].entryCount());
    // Written as it is built: the note data never needs a buffer of the whole file.
    support::OutputFile file(fileName);
    const Bytes header = headerBytes(entryCounts());
    file.write(header.data(), header.size());
    for (std::size_t i = 0; i < written; ++i) tracks[i].writeBytes(file);
    if (!file.commit()) support::error("Cannot write bytes to file: " + fileName, true);
}

}  // namespace compiler
