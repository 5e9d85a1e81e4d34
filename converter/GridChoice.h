#pragma once
// The grid an arrangement places its notes on: the wait per step that a number of steps per
// quarter note gives, how far the notes' starts lie from the steps of a wait, and the grid chosen
// when none is asked for.

#include "converter/ArrangeReport.h"
#include "converter/Timing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace converter {

constexpr std::int32_t maxStepsPerBeat = 32;

// The wait per step in whole milliseconds, 1 to 2000 (the longest wait the game takes).
std::int32_t waitOf(double quarterMicros, std::int32_t stepsPerBeat);

// The mean distance, in microseconds, of the notes' starts from the nearest steps of a wait,
// worked out once per wait: grids whose rounded waits agree place every start alike. The notes of
// a chord start together: their distance is worked out once, and still added once per note, in
// order. The song's notes are read where they lie, not copied.
class StartErrors {
public:
    // Distances of the starts of song's notes, which must outlive it and stay as they are.
    explicit StartErrors(const Performance& song);
    // The mean distance for waitMs, worked out the first time it is asked.
    double of(std::int32_t waitMs);
    // Whether of(waitMs) <= most; the distances are summed only until the mean is sure to pass
    // most, and a wait found to pass it is not summed again.
    bool within(std::int32_t waitMs, double most);

private:
    // The sum of the distances of the starts of the notes before next on a grid of waitMs, as far
    // as it was summed to show the mean distance to pass most.
    struct Partial {
        std::int32_t waitMs = 0;
        double most = 0;
        double sum = 0;
        std::size_t next = 0;
    };
    // The partial sum kept for waitMs, or none.
    Partial* partialOf(std::int32_t waitMs);
    // The mean distance, summed on from partial, or any value above most once the sum so far
    // says it passes most (the sum only grows); partial keeps the sum so far.
    double mean(Partial& partial, double most) const;
    // mean, for starts all from 0 and below 2^53 (plain) or for any starts.
    template <bool plain>
    double meanOf(Partial& partial, double most) const;

    std::span<const SourceNote> notes_;
    bool plain_ = true;  // every start is from 0 and below 2^53
    std::vector<std::pair<std::int32_t, double>> known_;   // waits and their mean distances
    // Waits whose mean distance passes a value, summed as far as that showed: as many as there are
    // grids, kept in place (one past them is summed from the start again when asked).
    std::array<Partial, maxStepsPerBeat> beyond_{};
    std::size_t beyondCount_ = 0;
};

// The grid asked for, or else the one chosen by how close its steps lie to the starts and how
// close its wait keeps to the beat, to the song's end (when the last note stops).
std::int32_t chooseGrid(double songEnd, double quarterMicros, std::int32_t stepsPerBeat, StartErrors& errors);

// When the grid chosen is finer than 8 steps per beat (the finest still easy to edit by hand),
// the next coarser of the grids easiest to edit, with the mean distance of the starts from its steps.
void suggestEasierGrid(double quarterMicros, StartErrors& errors, ArrangeReport& report);

}  // namespace converter
