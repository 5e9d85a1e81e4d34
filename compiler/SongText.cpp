#include "compiler/SongText.h"

#include "support/StrTools.h"

#include <algorithm>
#include <cstring>

namespace compiler {

namespace {

constexpr std::string_view missingValue = "ERROR";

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
// lower-cased, with every space removed.
std::string settingValue(std::string_view line) {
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

}  // namespace

std::array<std::string, headerKeyCount> findKeyVals(std::string_view text) {
    // One pass over the lines serves all keys: a line is compared only with the keys that begin
    // with its first letter and have no value yet.
    const HeaderKeys& keys = headerKeys();
    std::array<bool, headerKeyCount> found{};
    std::array<std::string, headerKeyCount> values;
    std::size_t missing = headerKeyCount;
    forEachLine(text, [&](std::string_view line) {
        for (const std::size_t k : keys.byInitial[static_cast<unsigned char>(lowerChar(line[0]))]) {
            if (found[k] || !startsWithKey(line, keys.names[k])) continue;
            values[k] = settingValue(line);
            found[k] = true;
            --missing;
        }
        return missing > 0;
    });
    for (std::size_t k = 0; k < headerKeyCount; ++k) {
        if (!found[k]) values[k] = missingValue;
    }
    return values;
}

std::vector<std::string_view> blockTexts(std::string_view text) {
    constexpr auto none = std::string_view::npos;
    std::vector<std::string_view> blocks;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text.find('{', pos);
        const std::size_t close = text.find('}', pos);
        if (open == none || close == none) return blocks;
        blocks.push_back(close > open ? text.substr(open + 1, close - open - 1) : std::string_view{});
        pos = close + 1;
    }
}

BlockLines::CharKind BlockLines::kindOf(char c) {
    static constexpr std::array<CharKind, 256> kinds = [] {
        std::array<CharKind, 256> table{};
        for (char digit = '0'; digit <= '9'; ++digit) table[static_cast<unsigned char>(digit)] = CharKind::digit;
        table[' '] = CharKind::space;
        table['\n'] = CharKind::lineEnd;
        table['\r'] = CharKind::lineEnd;
        table[':'] = CharKind::colon;
        table['{'] = CharKind::openBrace;
        table['}'] = CharKind::closeBrace;
        table['t'] = CharKind::letterT;
        table['T'] = CharKind::letterT;
        return table;
    }();
    return kinds[static_cast<unsigned char>(c)];
}

bool BlockLines::next() {
    while (begin < text.size()) {
        if (!scan()) return false;
        if (isNoteLine()) return true;
    }
    return false;
}

bool BlockLines::scan() {
    size = colonCount = slot = 0;
    digitValue.fill(0);
    digitCount.fill(0);
    onlyDigits.fill(true);
    hasOpenBrace = mayMentionTrack = false;
    std::size_t i = begin;
    for (; i < text.size(); ++i) {
        const CharKind kind = kindOf(text[i]);
        if (kind == CharKind::lineEnd) break;
        if (kind == CharKind::closeBrace) return false;
        if (kind != CharKind::space) add(text[i], kind);
    }
    original = text.substr(begin, i - begin);
    begin = i + 1;
    return true;
}

void BlockLines::add(char c, CharKind kind) {
    switch (kind) {
        case CharKind::colon:
            ends[slot] = size;
            ++colonCount;
            if (slot < maxFields) ++slot;
            break;
        case CharKind::digit:
            digitValue[slot] = digitValue[slot] * 10 + static_cast<std::uint32_t>(c - '0');
            ++digitCount[slot];
            break;
        case CharKind::openBrace:
            hasOpenBrace = true;
            onlyDigits[slot] = false;
            break;
        case CharKind::letterT:
            mayMentionTrack = true;
            onlyDigits[slot] = false;
            break;
        default:
            onlyDigits[slot] = false;
            break;
    }
    if (size == line.size()) line.resize(2 * size);
    line[size++] = lowerChar(c);
}

bool BlockLines::isNoteLine() const {
    return size > 0 && !hasOpenBrace && colonCount < maxFields && !field(0).empty() &&
           !(mayMentionTrack && mentionsTrack(original));
}

std::string_view BlockLines::field(std::size_t n) const {
    const std::size_t from = n == 0 ? 0 : ends[n - 1] + 1;
    const std::size_t to = n < colonCount ? ends[n] : size;
    return std::string_view(line).substr(from, to - from);
}

std::int32_t BlockLines::number(std::size_t n) const {
    constexpr std::uint32_t mostQuickDigits = 9;  // such a number cannot leave 32 bits
    if (onlyDigits[n] && digitCount[n] <= mostQuickDigits) return static_cast<std::int32_t>(digitValue[n]);
    return support::toInt(field(n));
}

}  // namespace compiler
