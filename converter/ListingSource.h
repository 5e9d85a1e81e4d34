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

// The channel tracks of the named file, read as Midi::fromString reads listingOfFile(fileName);
// a listing file is read straight from its stored bytes. The same fatal errors.
std::vector<MidiTrack> tracksOfFile(const std::string& fileName);

// Writes the song text of the named file to songName: what writeSongFile writes for
// tracksOfFile(fileName), with the same fatal errors.
void convertFile(const std::string& fileName, const std::string& songName);

}  // namespace converter
