#pragma once
// A line-level reader of the track blocks of a song text, written apart from the song
// compiler so that the converter harnesses can check what the compiler will read back without
// linking the compiler's library: blocks are cut at "{" ... next "}", lines at any line end,
// and each line counts as a note, a rest, or nothing by the compiler's rules for note lines.
// With "StepLists = true" in the text, a note whose volume or panning field lists several steps
// counts one event per step it writes.

#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

struct BlockCounts {
    std::int64_t notes = 0;
    std::int64_t rests = 0;
    std::int64_t events = 0;  // the notes' events in the file: one per note, more for step lists
    bool operator==(const BlockCounts&) const = default;
};

struct SongCounts {
    std::vector<BlockCounts> blocks;  // per track block, in text order
    bool stepLists = false;           // the text turns step lists on
    bool listMarks = false;           // a note's volume or panning field holds one of ",.*>"
};

// Counts per track block, in text order.
std::vector<BlockCounts> countBlocks(std::string_view songText);
// The same, with what the text says about step lists.
SongCounts countSong(std::string_view songText);

}  // namespace fuzz
