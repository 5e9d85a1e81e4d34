#pragma once
// Judges what the song text reader read against what the text plainly says, for a song text
// checked before it is compiled: values that are not plain numbers, values the file cannot hold
// as written, pitch symbols read by position, tracks that cannot be written or play at
// frequency 0. The reader calls these only when it is given a ReadingNotes.

#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// The header settings as read (values as findKeyVals gives them, lines each was read from), and
// the song they gave.
void checkSettings(const Organya& song, const std::array<std::string, headerKeyCount>& values, const KeyLines& lines,
                   ReadingNotes& notes);

// A note or rest line that the reader turned into a note of the given pitch (any value for a rest).
void checkNoteLine(const BlockLines& line, std::int32_t pitch, ReadingNotes& notes);

// The tracks read from the blocks (blocks[i] gave song.getTracks()[i]).
void checkTracks(const Organya& song, const std::vector<std::string_view>& blocks, const KeyLines& lines,
                 ReadingNotes& notes);

}  // namespace compiler
