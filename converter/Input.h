#pragma once
// What Scorewright reads: a file read once, whole, and taken as a Standard MIDI File when its
// name says so (.mid, .midi, .kar, .smf) or it begins with "MThd", as a MIDI event listing
// otherwise. Every input problem is worded here, and returned for the program to report.

#include "converter/MidiFile.h"
#include "support/Problem.h"

#include <string>
#include <string_view>

namespace converter {

// True when the file name ends in ".mid", ".midi", ".kar" or ".smf", in any case.
bool hasMidiName(std::string_view fileName);

// True when the named file is a MIDI file, by its name or by its first bytes.
bool isMidiFile(std::string_view fileName, std::string_view bytes);

// Reads the whole named file into bytes, unchanged. Problem: "Cannot read file: <name>".
support::Problem readInput(const std::string& fileName, std::string& bytes);

// The event listing in the bytes of the named file: the listing of a MIDI file's decoded events,
// or a listing file's text as text-mode reading gives it. With rewrite, a listing file is first
// written back with every CR CR pair folded into one CR (a MIDI file is left as it is).
// Problems, found before anything is written: "Not a valid MIDI file: <name> (<reason>)"; "Not a
// MIDI file: <name> (<reason>)" for a file named as one that does not begin with "MThd"; "Not an
// event listing: <name> (<reason>)" for bytes that are plainly no text (an Organya file, NUL
// bytes); "Cannot write to file: <name>" when the rewrite cannot be written.
support::Problem listingOf(std::string bytes, const std::string& fileName, bool rewrite, std::string& listing);

// The decoded MIDI file in the bytes of the named file, for arranging. Problems: "Not a MIDI
// file: <name> (<reason>)" for bytes that do not begin with "MThd" (empty, a listing, ...); "Not a
// valid MIDI file: <name> (<reason>)". smf's payloads lie in bytes (see readSmf).
support::Problem midiFileOf(std::string_view bytes, const std::string& fileName, SmfFile& smf);

// Why bytes that are not a MIDI file cannot be an event listing ("an Organya file: ..."), or ""
// when they may be one.
std::string whyNotAListing(const std::string& bytes);

// listingOf of the file as readInput reads it.
support::Problem readListing(const std::string& fileName, bool rewrite, std::string& listing);

}  // namespace converter
