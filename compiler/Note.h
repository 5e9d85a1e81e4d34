#pragma once
// One note of a song compiler track: pitch, length and start in beats, and its volume and
// panning lists. Almost every note has exactly one volume and one panning value; those are held
// inline, and only other list lengths take storage of their own, so a long track stays compact.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace compiler {

class Note {
public:
    // Placeholder with empty volume and panning lists and zero numbers.
    Note();
    // A note with any volume and panning lists (copied).
    Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, const std::vector<std::int32_t>& vol,
         const std::vector<std::int32_t>& pan);
    // A note with one volume and one panning value, the form every song text note takes.
    Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, std::int32_t vol, std::int32_t pan);

    Note(const Note& other);
    Note& operator=(const Note& other);
    Note(Note&& other) noexcept;
    Note& operator=(Note&& other) noexcept;
    ~Note();

    std::int32_t getPitch() const { return pitch; }
    std::int32_t getLength() const { return length; }
    std::int32_t getStartBeat() const { return startBeat; }
    bool getIsRest() const { return isRest; }
    // Copies of the lists: changing them does not change the note.
    std::vector<std::int32_t> getVolume() const;
    std::vector<std::int32_t> getPanning() const;

    // Number of volume / panning values, and value j of each (j below the count).
    std::size_t volumeCount() const { return hasLists ? values.lists->volume.size() : 1; }
    std::size_t panningCount() const { return hasLists ? values.lists->panning.size() : 1; }
    std::int32_t volumeAt(std::size_t j) const { return hasLists ? values.lists->volume[j] : values.single.volume; }
    std::int32_t panningAt(std::size_t j) const { return hasLists ? values.lists->panning[j] : values.single.panning; }

private:
    struct Lists {
        std::vector<std::int32_t> volume;
        std::vector<std::int32_t> panning;
    };
    struct Single {
        std::int32_t volume;
        std::int32_t panning;
    };
    // A note's own pair of values, or the lists it owns when either holds other than one value.
    // Kept in one union so that a million notes take 24 bytes each.
    union Values {
        Single single;
        Lists* lists;
    };

    void release();

    std::int32_t pitch = 0;      // key number: octave * 12 + semitone
    std::int32_t length = 0;     // in beats; 0 and negative values are kept as given
    std::int32_t startBeat = 0;  // beat at which the note begins
    bool isRest = false;
    bool hasLists = false;  // values.lists is set (and owned) rather than values.single
    Values values{Single{0, 0}};
};

}  // namespace compiler
