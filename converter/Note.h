#pragma once
// One entry of a channel track: a note or a rest, with its length in listing ticks while the
// listing is read and in normalised units afterwards.

#include <cstdint>
#include <string>

namespace converter {

class Note {
public:
    // value: MIDI pitch (0 for a rest); length: -1 while the note-off is missing;
    // start: listing time of the note-on (-1 for a rest).
    Note(std::int32_t v, std::int32_t l, std::int32_t s, bool r) : value(v), length(l), startBeat(s), isRest(r) {}

    std::int32_t getValue() const { return value; }
    std::int32_t getLength() const { return length; }
    std::int32_t getStartBeat() const { return startBeat; }
    bool getIsRest() const { return isRest; }

    // Replaces the length.
    void changeLength(std::int32_t l) { length = l; }

    // Ends the note at time: its length becomes time minus its start, wrapping as two's
    // complement like every sum of the listing clock.
    void endAt(std::int32_t time) {
        length = static_cast<std::int32_t>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(startBeat));
    }

    // Song-text symbol: "R" for a rest, else the note name and octave ("C5", "Eb5", "B-1").
    std::string getSymbol() const;

    // True when value, length and start agree (the rest flag is not compared).
    bool equals(const Note& n) const;

private:
    std::int32_t value;
    std::int32_t length;
    std::int32_t startBeat;
    bool isRest;
};

}  // namespace converter
