#pragma once
// What Scorewright reads: a file read once, whole, and taken as a Standard MIDI File when it
// begins with "MThd", as a MIDI event listing otherwise. Every input error is worded here.

#include "converter/MidiFile.h"

#include <string>

namespace converter {

// The event listing of the named file: the listing of a MIDI file's decoded events, or a listing
// file's text as text-mode reading gives it. With rewrite, a listing file is first written back
// with every CR CR pair folded into one CR (a MIDI file is left as it is). Fatal errors:
// "Cannot read file: <name>", "Not a valid MIDI file: <name> (<reason>)", and "Cannot write to
// file: <name>" when the rewrite cannot be written.
std::string readListing(const std::string& fileName, bool rewrite);

// The decoded MIDI file of the named file, for arranging. Fatal errors: "Cannot read file:
// <name>"; "Not a MIDI file: <name> (...)" for a listing, which holds no tempo or ticks per
// beat; "Not a valid MIDI file: <name> (<reason>)".
SmfFile readMidiFile(const std::string& fileName);

}  // namespace converter
