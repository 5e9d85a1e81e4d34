#include "fuzz/song_blocks.h"

#include <string>

namespace fuzz {

namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// How the compiler reads one line of a block: +1 note, -1 rest, 0 nothing.
int classifyLine(std::string_view line) {
    std::string_view::size_type fields = 1;
    bool anyChar = false;
    bool firstIsR = true;  // the first field is exactly "r" so far
    std::string_view::size_type firstLength = 0;
    std::string lowLine;
    lowLine.reserve(line.size());
    for (const char raw : line) lowLine.push_back(lowered(raw));
    if (lowLine.find("track") != std::string::npos || lowLine.find('{') != std::string::npos) return 0;
    for (const char c : lowLine) {
        if (c == ' ') continue;  // only the space character is removed
        anyChar = true;
        if (c == ':') {
            ++fields;
            continue;
        }
        if (fields == 1) {
            ++firstLength;
            firstIsR = firstIsR && c == 'r';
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
