#pragma once
// The MIDI event listing reader: turns the tab-separated listing text into normalised channel
// tracks, and the song text that the converter writes for them.

#include "converter/MidiTrack.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace converter {

class Midi {
public:
    Midi() = default;

    // Reads the whole listing text, appends its channel tracks and normalises them.
    // Called once per object; text is only read.
    void fromString(std::string_view text);
    // The same for a listing as a file stores it: reads exactly what fromString reads in the
    // text-mode text of these bytes (CR LF as LF, nothing from the first 0x1A on), without
    // making that text.
    void fromStoredText(std::string_view bytes);
    // fromString without its shortcut for the usual note lines: every cell goes through the
    // event scan. The same result, slower; it serves to check the shortcut.
    void fromStringCellByCell(std::string_view text);

    // Copy of the channel tracks, in order of creation.
    std::vector<MidiTrack> getTracks() const& { return tracks; }
    // The channel tracks of an object that is going away, without a copy.
    std::vector<MidiTrack> getTracks() && { return std::move(tracks); }

private:
    // Both passes of length normalisation over every channel track.
    void normalise();

    std::vector<MidiTrack> tracks;  // the last one is the current channel track
};

// The fixed 55-line song header, each line ended by "\r\n".
std::string songHeader();

// The whole song text: the header followed by the block of every channel track, in order.
std::string songText(const std::vector<MidiTrack>& tracks);

// Writes songText(tracks) to the named file as support::strToFile would (each "\n" stored as
// "\r\n"), piece by piece instead of from one whole text. Fatal "Cannot write to file: <name>"
// when the file cannot be written completely.
void writeSongFile(const std::vector<MidiTrack>& tracks, const std::string& fileName);

// Reads a listing as a file stores it and writes its song text to fileName: the file that
// writeSongFile gives for the tracks of Midi::fromStoredText(bytes), with the same error. Each
// channel track is written as soon as the listing moves past it, in a large listing by a second
// thread while the reading goes on.
void convertStoredListing(std::string_view bytes, const std::string& fileName);

// The same for the listing file listingName. A file of 4 MiB or more (or a pipe) is read in
// pieces into a buffer that is used again and again: no more of it is held than a piece and the
// longest line. A smaller file is mapped whole.
// A file that begins with "MThd" is not converted: its bytes go to midiBytes and the answer is
// false. Fatal "Cannot read file: <listingName>" (and nothing written) when it cannot be read to
// its end; the errors of writeSongFile otherwise.
bool convertListingFile(const std::string& listingName, const std::string& fileName, std::string& midiBytes);

}  // namespace converter
