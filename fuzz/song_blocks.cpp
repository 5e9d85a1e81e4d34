#include "fuzz/song_blocks.h"

#include <algorithm>
#include <string>

namespace fuzz {

namespace {

constexpr std::int64_t stepCap = std::int64_t{1} << 40;

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// The first line end ('\r' or '\n') at or after from; npos when there is none. A plain loop:
// find_first_of looks each character up in the set apart, which the sanitizers make slow.
std::size_t lineEndFrom(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') return i;
    }
    return std::string_view::npos;
}

// True when field holds one of the step list marks ",.*>".
bool holdsListMark(std::string_view field) {
    return std::any_of(field.begin(), field.end(), [](char c) { return c == ',' || c == '.' || c == '*' || c == '>'; });
}

// True when line holds "track" in any letter case.
bool mentionsTrack(std::string_view line) {
    constexpr std::string_view word = "track";
    for (std::size_t i = 0; i + word.size() <= line.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lowered(line[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// Leading white space, sign and digits, as a 32-bit value (saturated).
std::int64_t leadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::int64_t value = 0;
    for (; i < s.size() && isDigitChar(s[i]); ++i) value = std::min<std::int64_t>(value * 10 + (s[i] - '0'), 1LL << 32);
    value = negative ? -value : value;
    return std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
}

// Sign and digits only, inside 32 bits.
bool isNumber(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigitChar)) return false;
    std::int64_t magnitude = 0;
    for (const char c : s) magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), 1LL << 32);
    return magnitude <= std::int64_t{INT32_MAX} + (negative ? 1 : 0);
}

// Steps of one list entry: "v", ".", "x*n", "a>b*n"; anything else is one step.
std::int64_t entrySteps(std::string_view entry) {
    const auto star = entry.find('*');
    std::int64_t count = 1;
    if (star != std::string_view::npos) {
        const std::string_view digits = entry.substr(star + 1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigitChar)) return 1;
        count = 0;
        for (const char c : digits) count = std::min(count * 10 + (c - '0'), stepCap);
        if (count == 0) return 1;
    }
    const std::string_view body = entry.substr(0, star);
    if (body == ".") return count;
    const auto ramp = body.find('>');
    if (ramp == std::string_view::npos) return isNumber(body) ? count : 1;
    if (star == std::string_view::npos || !isNumber(body.substr(0, ramp)) || !isNumber(body.substr(ramp + 1))) return 1;
    return count;
}

std::int64_t listSteps(std::string_view field) {
    std::int64_t steps = 0;
    for (std::size_t from = 0;;) {
        const auto comma = field.find(',', from);
        steps = std::min(steps + entrySteps(field.substr(from, comma == std::string_view::npos ? comma : comma - from)),
                         stepCap);
        if (comma == std::string_view::npos) return steps;
        from = comma + 1;
    }
}

struct LineReading {
    int kind = 0;            // +1 note, -1 rest, 0 nothing
    std::int64_t events = 0;  // of a note
    bool listMarks = false;
};

// How the compiler reads one line of a block. squeezed and fields are scratch room for the line
// and its fields.
LineReading classifyLine(std::string_view line, bool stepLists, std::string& squeezed,
                         std::vector<std::string_view>& fields) {
    if (line.find('{') != std::string_view::npos || mentionsTrack(line)) return {};
    squeezed.clear();
    for (const char raw : line) {
        if (raw != ' ') squeezed.push_back(lowered(raw));  // only the space character is removed
    }
    fields.clear();
    for (std::size_t from = 0;;) {
        const auto colon = squeezed.find(':', from);
        fields.push_back(std::string_view(squeezed).substr(from, colon == std::string::npos ? colon : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // An empty first field has no pitch symbol to read: the compiler skips such a line.
    if (squeezed.empty() || fields.size() >= 5 || fields[0].empty()) return {};
    if (fields[0] == "r") return {-1, 0, false};
    LineReading reading{1, 1, false};
    for (std::size_t f = 2; f < fields.size(); ++f) {
        reading.listMarks = reading.listMarks || holdsListMark(fields[f]);
    }
    if (!stepLists) return reading;
    const std::int64_t length = fields.size() >= 2 ? leadingNumber(fields[1]) : 1;
    const std::int64_t volume = fields.size() >= 3 ? listSteps(fields[2]) : 1;
    const std::int64_t panning = fields.size() >= 4 ? listSteps(fields[3]) : 1;
    reading.events = 1 + std::max<std::int64_t>(0, std::min(length, std::max(volume, panning)) - 1);
    return reading;
}

// squeezed and fields are scratch room, shared by the blocks of a text.
BlockCounts countBlock(std::string_view block, bool stepLists, bool& listMarks, std::string& squeezed,
                       std::vector<std::string_view>& fields) {
    BlockCounts counts;
    std::string_view::size_type from = 0;
    while (from <= block.size()) {
        auto end = lineEndFrom(block, from);
        if (end == std::string_view::npos) end = block.size();
        const LineReading line = classifyLine(block.substr(from, end - from), stepLists, squeezed, fields);
        if (line.kind > 0) ++counts.notes;
        if (line.kind < 0) ++counts.rests;
        counts.events = std::min(counts.events + line.events, stepCap);
        listMarks = listMarks || line.listMarks;
        from = end + 1;
    }
    return counts;
}

// The first line that begins with "steplists" (any case) decides; its value is what follows the
// line's first '=' (all of it without one), spaces dropped, and "true" or "1" turn lists on.
bool turnsStepListsOn(std::string_view text) {
    constexpr std::string_view key = "steplists";
    for (std::size_t from = 0; from < text.size();) {
        auto end = lineEndFrom(text, from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        bool matches = line.size() >= key.size();
        for (std::size_t i = 0; matches && i < key.size(); ++i) matches = lowered(line[i]) == key[i];
        if (matches) {
            const auto equals = line.find('=');
            std::string value;
            for (const char c : line.substr(equals == std::string_view::npos ? 0 : equals + 1)) {
                if (c != ' ') value.push_back(lowered(c));
            }
            return value == "true" || value == "1";
        }
        from = end + 1;
    }
    return false;
}

}  // namespace

SongCounts countSong(std::string_view songText) {
    SongCounts song;
    song.stepLists = turnsStepListsOn(songText);
    std::string_view rest = songText;
    std::string squeezed;
    std::vector<std::string_view> fields;
    for (;;) {
        const auto open = rest.find('{');
        const auto close = rest.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        song.blocks.push_back(close > open ? countBlock(rest.substr(open + 1, close - open - 1), song.stepLists,
                                                        song.listMarks, squeezed, fields)
                                           : BlockCounts{});
        rest.remove_prefix(close + 1);
    }
    return song;
}

std::vector<BlockCounts> countBlocks(std::string_view songText) {
    return countSong(songText).blocks;
}

}  // namespace fuzz
