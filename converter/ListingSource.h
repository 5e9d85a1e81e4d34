#pragma once
// Where the converter's event listing comes from: a Standard MIDI File decoded in memory, or a
// listing text file read as it is.

#include "converter/MidiTrack.h"

#include <string>
#include <vector>

namespace converter {

// True when the named file can be read and begins with "MThd".
bool isMidiFile(const std::string& fileName);

// The event listing of the named file. A file that begins with "MThd" is decoded as a Standard
// MIDI File and gives its listing (toListing); any other file is read in text mode as a listing.
// Fatal errors: "Cannot read file: <name>", and "Not a valid MIDI file: <name> (<reason>)".
std::string listingOfFile(const std::string& fileName);

// Writes the song text of the named file to songName: for a listing file what writeSongFile
// writes for the tracks of Midi::fromString(listingOfFile(fileName)), read in pieces; for a MIDI
// file the same through its decoded listing. The fatal errors of listingOfFile and writeSongFile.
void convertFile(const std::string& fileName, const std::string& songName);

}  // namespace converter
