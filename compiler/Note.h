#pragma once
// One note of a song compiler track: pitch, length and start in beats, and its volume and
// panning lists (a note read from a song text has one value in each).

#include <cstdint>
#include <vector>

namespace compiler {

class Note {
public:
    // Empty volume and panning lists, zero numbers.
    Note() = default;
    Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, std::vector<std::int32_t> vol,
         std::vector<std::int32_t> pan);

    std::int32_t getPitch() const { return pitch; }
    std::int32_t getLength() const { return length; }
    std::int32_t getStartBeat() const { return startBeat; }
    bool getIsRest() const { return isRest; }
    // Copies of the lists: changing them does not change the note.
    std::vector<std::int32_t> getVolume() const { return volume; }
    std::vector<std::int32_t> getPanning() const { return panning; }

private:
    std::int32_t pitch = 0;      // key number: octave * 12 + semitone
    std::int32_t length = 0;     // in beats; 0 and negative values are kept as given
    std::int32_t startBeat = 0;  // beat at which the note begins
    bool isRest = false;         // a stored note never is one: rests only move the track's beat
    std::vector<std::int32_t> volume;
    std::vector<std::int32_t> panning;
};

}  // namespace compiler
