#pragma once
// A song file on disk: read (refusing what is plainly not a song text), compiled into an Organya
// file, or checked line by line.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace compiler {

// Why these file bytes are plainly not a song text (a MIDI file, an Organya file, UTF-16 text,
// binary data); empty when they may be one.
std::string notSongTextReason(std::string_view bytes);

// The song file's text as it is read in text mode. Fatal "Cannot read file: <name>" when it
// cannot be read, "Not a song text: <name> (<reason>)" when it is plainly not one.
std::string readSongFile(const std::string& songFile);

// Reads the song file and writes the Organya file orgFile; fatal as readSongFile and the writer,
// and "Not writing the Organya file over the song text itself: <orgFile>" when both name one file.
void compileSongFile(const std::string& songFile, const std::string& orgFile);

// Reads the song file as compiling does and writes to out one line per finding,
// "<name>:<line>: <what>" ("<name>: <what>" for the whole text). Returns the number of findings.
std::size_t checkSongFile(const std::string& songFile, std::ostream& out);

}  // namespace compiler
