#include "fuzz/song_blocks.h"

namespace fuzz {

namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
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

// How the compiler reads one line of a block: +1 note, -1 rest, 0 nothing.
int classifyLine(std::string_view line) {
    if (line.find('{') != std::string_view::npos || mentionsTrack(line)) return 0;
    std::string_view::size_type fields = 1;
    bool anyChar = false;
    bool firstIsR = true;  // the first field is exactly "r" so far
    std::string_view::size_type firstLength = 0;
    for (const char raw : line) {
        if (raw == ' ') continue;  // only the space character is removed
        anyChar = true;
        if (raw == ':') {
            ++fields;
            continue;
        }
        if (fields == 1) {
            ++firstLength;
            firstIsR = firstIsR && lowered(raw) == 'r';
        }
    }
    // An empty first field has no pitch symbol to read: the compiler skips such a line.
    if (!anyChar || fields >= 5 || firstLength == 0) return 0;
    return firstIsR && firstLength == 1 ? -1 : 1;
}

BlockCounts countBlock(std::string_view block) {
    BlockCounts counts;
    std::string_view::size_type from = 0;
    while (from <= block.size()) {
        auto end = block.find_first_of("\r\n", from);
        if (end == std::string_view::npos) end = block.size();
        const int kind = classifyLine(block.substr(from, end - from));
        if (kind > 0) ++counts.notes;
        if (kind < 0) ++counts.rests;
        from = end + 1;
    }
    return counts;
}

}  // namespace

std::vector<BlockCounts> countBlocks(std::string_view songText) {
    std::vector<BlockCounts> blocks;
    std::string_view rest = songText;
    for (;;) {
        const auto open = rest.find('{');
        const auto close = rest.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        blocks.push_back(close > open ? countBlock(rest.substr(open + 1, close - open - 1)) : BlockCounts{});
        rest.remove_prefix(close + 1);
    }
    return blocks;
}

}  // namespace fuzz
