#pragma once
// A song file on disk: read (refusing what is plainly not a song text), compiled into an Organya
// file, or checked line by line. Failures are returned, for the program to report.

#include "support/Problem.h"
#include "support/fileio.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace compiler {

// Why these file bytes are plainly not a song text (a MIDI file, an Organya file, UTF-16 text,
// binary data); empty when they may be one.
std::string notSongTextReason(std::string_view bytes);

// What became of one song file.
struct SongFileOutcome {
    support::Problem problem;  // what went wrong, for the report; empty when all went well
    std::size_t findings = 0;  // what --check lists in the song text (when it was read)
    std::size_t missing = 0;   // of those, settings or blocks that no line gives (compiling only)
};

// Reads the song file and writes the Organya file orgFile, counting what --check would list.
// Failures: "Cannot read file: <name>"; "Not a song text: <name> (<reason>)" when it is plainly
// not one; "Not writing the Organya file over the song text itself: <orgFile>" when both name
// one file; the writer's "Track <n> holds <count> notes; ..." and "Cannot write bytes to file:
// <orgFile>". Nothing is written on failure.
SongFileOutcome compileSongFile(const std::string& songFile, const support::OutputFile& orgFile);

// Reads the song file as compiling does and writes to out one line per finding,
// "<name>:<line>: <what>" ("<name>: <what>" for the whole text). Failures as compileSongFile's
// reading.
SongFileOutcome checkSongFile(const std::string& songFile, std::ostream& out);

// The line for standard error after compiling a song text in which --check finds something
// ("tune.song: 3 lines are read otherwise than they say; Tonepress --check tune.song lists
// them", "... and 2 are missing"); empty when it finds nothing.
std::string findingsNote(const std::string& songFile, const SongFileOutcome& outcome);

}  // namespace compiler
