#pragma once
// The notes of an arrangement on the grid, and the Organya tracks that play them one at a time:
// eight melody tracks and eight percussion tracks.

#include "support/SongFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>
#include <vector>

namespace converter {

constexpr std::int32_t melodyTrackCount = 8;
constexpr std::int32_t drumTrackCount = 8;
constexpr std::int32_t keyCount = support::songformat::keyCount;  // keys 0..95: octaves 0..7 of the song text
constexpr std::int32_t unchangedStep = support::songformat::unchangedValue;  // a step of a volume or pan list that keeps the value

constexpr std::uint8_t noGroup = 255;
constexpr std::int32_t maxStep = 1 << 30;  // far beyond any song; keeps step sums in range

// The step (0..maxStep) nearest to a time in microseconds, on a grid of stepMicros. Inline: it is
// asked twice for every note.
inline std::int32_t stepOf(double micros, double stepMicros) {
    const double nearer = micros / stepMicros + 0.5;
    // Not negative and below maxStep, the floor is the whole part, without a call into the maths library.
    if (nearer >= 0 && nearer < maxStep) return static_cast<std::int32_t>(nearer);
    const double step = std::floor(nearer);
    return static_cast<std::int32_t>(std::clamp(step, 0.0, static_cast<double>(maxStep)));
}

// A note on the grid, before a track is chosen for it. Small fields keep the copies made per
// grid tried compact.
struct GridNote {
    std::int32_t start = 0;   // step
    std::int32_t length = 0;  // steps, 1..255
    std::int32_t index = 0;   // order in the file, the last tie-break
    // From key to wave in the order a Placed note holds them, so that placing copies them at once.
    std::uint8_t key = 0;     // Organya key
    std::uint8_t volume = 0;
    std::uint8_t pan = 0;
    std::uint8_t program = 0;
    std::uint8_t channel = 0;
    std::uint8_t midiKey = 0;
    std::uint8_t wave = 0;  // melody: the wave its part plays
    std::uint8_t group = 0;  // drums: percussion track 0..7
    std::uint8_t altGroup = noGroup;  // drums: the track it takes when its own is struck at that step
    std::uint8_t altKey = 0;
    std::uint8_t altVolume = 0;
    bool moved = false;  // melody: moved by octaves into keys 0..95
};

// Where a note's values per step lie in its track's list of them (TrackState::volumeSteps or
// panSteps); empty: the note keeps its own value.
struct StepList {
    std::uint32_t first = 0;
    std::uint32_t size = 0;
};

// A note as its track plays it. Small fields keep the notes of a large song in fewer pages: a
// note is at most 255 steps long, and so are its lists.
struct Placed {
    std::int32_t start;
    std::int32_t index;          // the note's order in the file
    std::uint32_t volumesFirst;  // where its volume list begins in its track's volumeSteps
    std::uint32_t pansFirst;     // and its pan list in panSteps
    std::uint8_t length;         // steps, 1..255
    std::uint8_t sinceStart;     // steps since the note began: above 0 on the later notes of a bend
    std::uint8_t key;
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t program;
    std::uint8_t channel;
    std::uint8_t midiKey;
    std::uint8_t wave;  // melody: the wave its part plays
    std::uint8_t volumesSize;  // values of its volume list, one per step from start; 0: volume
    std::uint8_t pansSize;     // the same for the panning; 0: pan

    // Its volume values per step (unchangedStep = as before); empty = volume.
    StepList volumes() const { return {volumesFirst, volumesSize}; }
    // The same for the panning; empty = pan.
    StepList pans() const { return {pansFirst, pansSize}; }
    void setVolumes(StepList list) {
        volumesFirst = list.first;
        volumesSize = static_cast<std::uint8_t>(list.size);
    }
    void setPans(StepList list) {
        pansFirst = list.first;
        pansSize = static_cast<std::uint8_t>(list.size);
    }
};

struct TrackState {
    std::int32_t owner = -1;      // the channel whose instrument the track is meant for
    std::int32_t lastStart = -1;  // step of the last note placed
    std::int32_t lastEnd = 0;     // step where it stops sounding
    std::vector<Placed> notes;
    std::vector<std::int32_t> volumeSteps;  // the notes' volume lists, one after another
    std::vector<std::int32_t> panSteps;     // and their pan lists
};

// The values of list, which lies in steps.
inline std::span<const std::int32_t> valuesOf(const std::vector<std::int32_t>& steps, StepList list) {
    return std::span<const std::int32_t>(steps).subspan(list.first, list.size);
}

// Of notes starting at one step: the louder, then the longer, then the one earlier in the file.
inline bool moreImportant(const GridNote* a, const GridNote* b) {
    if (a->volume != b->volume) return a->volume > b->volume;
    if (a->length != b->length) return a->length > b->length;
    return a->index < b->index;
}

// Sorts notes (pointers to notes) by less, an order in which no two notes are equal, so that
// every sort gives the same order; less is best a lambda, whose calls are made part of the sort.
// The notes that start at one step are few: sorted by insertion, in fewer steps than std::sort
// takes, and many by std::sort.
template <typename Less>
void sortNotes(std::vector<const GridNote*>& notes, Less less) {
    constexpr std::size_t fewNotes = 16;
    if (notes.size() > fewNotes) {
        std::sort(notes.begin(), notes.end(), less);
        return;
    }
    for (std::size_t i = 1; i < notes.size(); ++i) {
        const GridNote* const note = notes[i];
        std::size_t j = i;
        for (; j > 0 && less(note, notes[j - 1]); --j) notes[j] = notes[j - 1];
        notes[j] = note;
    }
}

// Adds note at the end of track. Inline, as cutAt: both are called for every note placed.
inline void place(TrackState& track, const GridNote& note) {
    Placed placed{note.start, note.index, 0, 0, static_cast<std::uint8_t>(note.length), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The seven bytes from key to wave lie in the same order in both: copied at once.
    constexpr std::size_t voiced = offsetof(GridNote, wave) + 1 - offsetof(GridNote, key);
    static_assert(offsetof(Placed, wave) + 1 - offsetof(Placed, key) == voiced);
    std::memcpy(&placed.key, &note.key, voiced);
    track.notes.push_back(placed);
    track.lastStart = note.start;
    track.lastEnd = note.start + note.length;
}

// Shortens the note sounding on track so that it ends at step; false when nothing was cut.
inline bool cutAt(TrackState& track, std::int32_t step) {
    if (track.lastEnd <= step || track.notes.empty()) return false;
    Placed& last = track.notes.back();
    last.length = static_cast<std::uint8_t>(step - last.start);
    track.lastEnd = step;
    return true;
}

// The end of the run of notes from first on that start at the step of notes[first].
inline std::size_t stepEnd(const std::vector<GridNote>& notes, std::size_t first) {
    const std::int32_t start = notes[first].start;
    const std::size_t size = notes.size();
    std::size_t end = first + 1;
    while (end < size && notes[end].start == start) ++end;
    return end;
}

}  // namespace converter
