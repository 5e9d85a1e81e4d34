#pragma once
// A check of a song text: everything the reader skips or reads otherwise than the text plainly
// says, and what the game plays otherwise than the editors do.

#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongText.h"

#include <string_view>
#include <vector>

namespace compiler {

// How every finding about what the game plays otherwise begins.
inline constexpr std::string_view gameFindingStart = "in the game: ";

// Adds to reading.notes what the song as a whole shows: header settings that are not plain
// values or do not fit the file, missing settings and frequencies, tracks that cannot be
// written, and tracks the game plays otherwise (more events than it holds, notes on the silent
// tracks 15 and 16, percussion samples it replaces). song and reading come from one fromString.
void checkSong(const Organya& song, SongReading& reading);

// Reads text into song (a new Organya) as compiling does and adds to reading (made for text)
// every finding: those of the reading, line by line, and checkSong's.
void checkSongText(std::string_view text, Organya& song, SongReading& reading);

}  // namespace compiler
