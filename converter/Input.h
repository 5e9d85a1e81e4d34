#pragma once
// What Scorewright reads: a file read once, whole, and taken as a Standard MIDI File when it
// begins with "MThd", as a MIDI event listing otherwise. Every input error is worded here.

#include "converter/MidiFile.h"

#include <string>

namespace converter {

// The whole named file, bytes unchanged. Fatal error: "Cannot read file: <name>".
std::string readInput(const std::string& fileName);

// The event listing in the bytes of the named file: the listing of a MIDI file's decoded events,
// or a listing file's text as text-mode reading gives it. With rewrite, a listing file is first
// written back with every CR CR pair folded into one CR (a MIDI file is left as it is). Fatal
// errors: "Not a valid MIDI file: <name> (<reason>)"; "Not an event listing: <name> (<reason>)"
// for bytes that are plainly no text (an Organya file, NUL bytes), before anything is written;
// "Cannot write to file: <name>" when the rewrite cannot be written.
std::string listingOf(std::string bytes, const std::string& fileName, bool rewrite);

// The decoded MIDI file in the bytes of the named file, for arranging. Fatal errors: "Not a MIDI
// file: <name> (...)" for a listing, which holds no tempo or ticks per beat; "Not a valid MIDI
// file: <name> (<reason>)".
SmfFile midiFileOf(std::string bytes, const std::string& fileName);

// Why bytes that are not a MIDI file cannot be an event listing ("an Organya file: ..."), or ""
// when they may be one.
std::string whyNotAListing(const std::string& bytes);

// listingOf of the file as readInput reads it.
std::string readListing(const std::string& fileName, bool rewrite);

}  // namespace converter
