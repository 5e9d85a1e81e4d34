#pragma once
// A line-level reader of the track blocks of a song text, written apart from the song
// compiler so that the converter harnesses can check what the compiler will read back without
// linking the compiler's library: blocks are cut at "{" ... next "}", lines at any line end,
// and each line counts as a note, a rest, or nothing by the compiler's rules for note lines.

#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

struct BlockCounts {
    std::int64_t notes = 0;
    std::int64_t rests = 0;
    bool operator==(const BlockCounts&) const = default;
};

// Counts per track block, in text order.
std::vector<BlockCounts> countBlocks(std::string_view songText);

}  // namespace fuzz
