#include "converter/GridChoice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace converter {

namespace {

constexpr std::int32_t maxWaitMs = 2000;  // the game refuses a longer wait

// Grids tried when none is asked for: 4 to maxStepsPerBeat steps per quarter note. Every note
// goes to the step nearest to the time it sounds, and the bars of the song text stay on the
// music's bars as far as the wait in whole milliseconds keeps to the beat. Of the grids whose
// steps lie on average within startToleranceMicros of the notes' starts (a grid that misses swing
// and triplets gives way to a finer one), the coarsest whose steps stay within one step of the
// beats to the end of the song is taken, else the one whose wait keeps closest to the beat (of
// equals, the coarsest); when none comes that close to the starts, the closest. 20 steps per beat
// at 120 beats per minute, say, keep sixteenth notes at a wait of exactly 25 ms, where 16 would
// drift 0.8% from the beat.
constexpr std::int32_t coarsestGrid = 4;
constexpr double startToleranceMicros = 5000;
constexpr std::int32_t easyGrid = 8;  // the finest grid still easy to edit by hand
// Whether the mean distance passes the tolerance is asked after every so many notes: the sum
// goes on a little past where it passes, and no note waits on the test.
constexpr std::size_t notesPerTest = 32;
constexpr std::size_t notesPerTurn = 16;  // of the loop that sums them

// How far the rounded wait of a grid runs from the beat, as a share of the beat.
double driftShare(double quarterMicros, std::int32_t grid) {
    return std::fabs(waitOf(quarterMicros, grid) * 1000.0 * grid / quarterMicros - 1.0);
}

// How far a start lies from the nearest step, for a start from 0 and below 2^53 (plain) or any.
template <bool plain>
double distance(double micros, double stepMicros) {
    const double steps = micros / stepMicros;
    // The nearest step: below 2^53 and not negative (always so when plain, as a step is at least
    // 1 ms), the whole part of steps + 0.5 is its floor, without a call into the maths library.
    const double nearest = plain || (steps >= 0 && steps < 0x1p53)
                               ? static_cast<double>(static_cast<std::int64_t>(steps + 0.5))
                               : std::floor(steps + 0.5);
    return std::fabs(steps - nearest) * stepMicros;
}

}  // namespace

std::int32_t waitOf(double quarterMicros, std::int32_t stepsPerBeat) {
    const double waitMs = quarterMicros / 1000.0 / stepsPerBeat;
    return static_cast<std::int32_t>(std::clamp(std::floor(waitMs + 0.5), 1.0, static_cast<double>(maxWaitMs)));
}

StartErrors::StartErrors(const Performance& song) : notes_(song.notes) {
    // Doubles from 0 up order as their bits do; a negative one, and one that is not a number,
    // has bits above those of 2^53.
    std::uint64_t highest = 0;
    for (const SourceNote& note : notes_) highest = std::max(highest, std::bit_cast<std::uint64_t>(note.startMicros));
    plain_ = highest < std::bit_cast<std::uint64_t>(0x1p53);
}

double StartErrors::of(std::int32_t waitMs) {
    for (const auto& [wait, error] : known_)
        if (wait == waitMs) return error;
    Partial fresh{waitMs};
    Partial* partial = partialOf(waitMs);
    known_.emplace_back(waitMs, mean(partial ? *partial : fresh, std::numeric_limits<double>::infinity()));
    return known_.back().second;
}

bool StartErrors::within(std::int32_t waitMs, double most) {
    for (const auto& [wait, error] : known_)
        if (wait == waitMs) return error <= most;
    Partial fresh{waitMs};
    Partial* partial = partialOf(waitMs);
    if (partial && partial->most >= most) return false;
    Partial& summed = partial ? *partial : fresh;
    const double error = mean(summed, most);
    if (error <= most) {
        known_.emplace_back(waitMs, error);
        return true;
    }
    summed.most = most;
    if (!partial && beyondCount_ < beyond_.size()) beyond_[beyondCount_++] = fresh;
    return false;
}

StartErrors::Partial* StartErrors::partialOf(std::int32_t waitMs) {
    for (Partial& partial : std::span(beyond_).first(beyondCount_))
        if (partial.waitMs == waitMs) return &partial;
    return nullptr;
}

double StartErrors::mean(Partial& partial, double most) const {
    return plain_ ? meanOf<true>(partial, most) : meanOf<false>(partial, most);
}

template <bool plain>
double StartErrors::meanOf(Partial& partial, double most) const {
    if (notes_.empty()) return 0;
    const auto notes = static_cast<double>(notes_.size());
    const double roughly = most * notes;  // the sum comes near passing most from here on
    const double stepMicros = partial.waitMs * 1000.0;
    double sum = partial.sum;
    double start = std::numeric_limits<double>::quiet_NaN();  // that of the notes before: none
    double error = 0;
    for (std::size_t next = partial.next; next < notes_.size(); next += notesPerTest) {
        // The sum has passed most for good, or so many notes more are summed.
        if (sum > roughly && sum / notes > most) {
            partial.sum = sum;
            partial.next = next;
            return sum / notes;
        }
        const auto add = [&](const SourceNote& note) {
            if (note.startMicros != start) {
                start = note.startMicros;
                error = distance<plain>(start, stepMicros);
            }
            sum += error;
        };
        // Sixteen notes a turn, a count the compiler writes out in full: the loop's own steps are
        // taken that much less often.
        const std::span<const SourceNote> some = notes_.subspan(next, std::min(notesPerTest, notes_.size() - next));
        std::size_t i = 0;
        for (; i + notesPerTurn <= some.size(); i += notesPerTurn)
            for (std::size_t k = 0; k < notesPerTurn; ++k) add(some[i + k]);
        for (; i < some.size(); ++i) add(some[i]);
    }
    partial.sum = sum;
    partial.next = notes_.size();
    return sum / notes;
}

std::int32_t chooseGrid(double songEnd, double quarterMicros, std::int32_t stepsPerBeat, StartErrors& errors) {
    if (stepsPerBeat > 0) return std::min(stepsPerBeat, maxStepsPerBeat);
    const auto fits = [&](std::int32_t grid) {
        return errors.within(waitOf(quarterMicros, grid), startToleranceMicros);
    };
    std::vector<std::int32_t> grids;
    for (std::int32_t grid = coarsestGrid; grid <= maxStepsPerBeat; ++grid) {
        // Within a step of the beat by the end, the bars hold: the coarsest such grid is taken.
        const bool barsHold = songEnd * driftShare(quarterMicros, grid) < waitOf(quarterMicros, grid) * 1000.0;
        if (barsHold && fits(grid)) return grid;
        grids.push_back(grid);
    }
    // Else the one that keeps closest to the beat, of equals the coarsest; the starts' distances
    // are worked out only as far as that search needs them.
    std::stable_sort(grids.begin(), grids.end(), [quarterMicros](std::int32_t a, std::int32_t b) {
        return driftShare(quarterMicros, a) < driftShare(quarterMicros, b);
    });
    for (const std::int32_t grid : grids)
        if (fits(grid)) return grid;
    std::int32_t closest = coarsestGrid;
    for (std::int32_t grid = coarsestGrid + 1; grid <= maxStepsPerBeat; ++grid)
        if (errors.of(waitOf(quarterMicros, grid)) < errors.of(waitOf(quarterMicros, closest))) closest = grid;
    return closest;
}

void suggestEasierGrid(double quarterMicros, StartErrors& errors, ArrangeReport& report) {
    constexpr std::array<std::int32_t, 4> easierGrids = {24, 16, 12, easyGrid};
    if (report.stepsPerBeat <= easyGrid) return;
    for (const std::int32_t grid : easierGrids) {
        if (grid >= report.stepsPerBeat) continue;
        report.easierGrid = grid;
        report.easierErrorMicros = static_cast<std::int32_t>(errors.of(waitOf(quarterMicros, grid)) + 0.5);
        return;
    }
}

}  // namespace converter
