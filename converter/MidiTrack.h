#pragma once
// A channel track: the notes and rests of one track of the event listing, kept in sixteen lists
// by MIDI channel, and the two passes that turn tick lengths into small whole numbers.

#include "converter/Note.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace converter {

class MidiTrack {
public:
    static constexpr std::int32_t channelCount = 16;

    MidiTrack() = default;

    // Number of entries, notes and rests, in all sixteen channels.
    std::int32_t length() const;

    // Appends a copy of note to channel chan; a channel outside 0..15 takes nothing.
    // Returns the entry's index in its channel, or -1 when nothing was added.
    std::int32_t addToChannel(std::int32_t chan, const Note& note);

    // Ends the entry at index in channel chan, as modifyLastNoteWithPitch does for the entry it
    // finds; the reader uses it with the index it remembered for the pitch. Returns the entry,
    // or the -1, -1, -1 entry when there is no such entry.
    Note endEntry(std::int32_t chan, std::int32_t index, std::int32_t time);

    // Ends the latest entry of value pitch in channel chan: its length becomes time minus its
    // start. Returns the changed entry, or an entry of -1, -1, -1 when nothing matched
    // (a channel outside 0..15 never matches).
    Note modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time);

    // First pass: divides every positive length by the gcd of all positive lengths.
    void changeNoteLengths();

    // Second pass: divides every positive length by the shortest positive length (at most 900000).
    void changeNoteLengthsAgain();

    // The song-text track block: "track {", one line per written entry, "}", each ended by "\r\n".
    std::string toText() const;

    // Exact size of toText() in characters.
    std::size_t textSize() const;

    // Appends toText() to out.
    void appendText(std::string& out) const;

    // Writes toText() at out, which has room for textSize() characters; returns the end.
    char* writeText(char* out) const;

    // Copy of the entries of channel chan, in order (empty outside 0..15).
    std::vector<Note> getChannel(std::int32_t chan) const;

private:
    // Euclid's algorithm on truncating remainders; gcd(a, 0) is a.
    static std::int32_t gcd(std::int32_t a, std::int32_t b);
    // gcd in which -1 stands for a missing value.
    static std::int32_t g(std::int32_t a, std::int32_t b);
    // gcd of the lengths that take part in normalisation, folded with g from the last length
    // back to the first; -1 when there are none.
    std::int32_t findNoteLengthGcd() const;
    // Shortest length that takes part in normalisation, or 900000 when none is shorter.
    std::int32_t getMinNoteLength() const;
    // Divides every length that takes part in normalisation by divisor (positive divisors only).
    void divideLengths(std::int32_t divisor);

    std::array<std::vector<Note>, channelCount> channels;
};

}  // namespace converter
