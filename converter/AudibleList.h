#pragma once
// The writers of a note's volume or pan list that keep only the changes a listener hears.

#include "converter/Fall.h"
#include "converter/Voices.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace converter {

// Writes a list of wanted values at the end of steps, one value at a time: the first, then a
// value wherever it has moved at least least from the last one written (or reached silence),
// unchangedStep elsewhere, ending at the last value written; finish says where it lies. A list
// of one value equal to the note's own says what no list says: it is left empty, and takes no
// memory.
class AudibleList {
public:
    // A list of a note whose own value is own.
    AudibleList(std::vector<std::int32_t>& steps, std::int32_t least, std::int32_t own)
        : steps_(steps), least_(least), own_(own), first_(steps.size()) {}
    void add(std::int32_t value) {
        if (!started_) {
            started_ = true;
            last_ = value;
        } else if (std::abs(value - last_) >= least_ || (value == 0 && last_ != 0)) {
            write(value);
        } else {
            ++skipped_;
        }
    }
    // Writes the first value where it is the only one and not the note's own; the list written.
    StepList finish() {
        if (started_ && !written_ && last_ != own_) steps_.push_back(last_);
        return {static_cast<std::uint32_t>(first_), static_cast<std::uint32_t>(steps_.size() - first_)};
    }

private:
    // Writes value after the steps skipped since the last value written.
    void write(std::int32_t value) {
        if (!written_) {
            written_ = true;
            steps_.push_back(last_);
        }
        steps_.insert(steps_.end(), skipped_, unchangedStep);
        steps_.push_back(value);
        skipped_ = 0;
        last_ = value;
    }

    std::vector<std::int32_t>& steps_;
    std::int32_t least_;
    std::int32_t own_;
    std::size_t first_;  // where the list begins in steps_
    bool started_ = false;
    bool written_ = false;  // values are in steps_
    std::int32_t last_ = 0;    // the value written last (or the first, while it is the only one)
    std::size_t skipped_ = 0;  // steps since the last value written
};

// Whether every value written after the first of list moved at least least from the one before
// (or reached silence): then a list of that least change writes the same values, and skips the
// same steps, as one of a smaller least change skips every step it skips.
inline bool movesAtLeast(std::span<const std::int32_t> list, std::int32_t least) {
    if (list.empty()) return true;
    std::int32_t last = list.front();
    for (const std::int32_t value : list.subspan(1)) {
        if (value == unchangedStep) continue;
        if (std::abs(value - last) < least && (value != 0 || last == 0)) return false;
        last = value;
    }
    return true;
}

// What every thinning of a note's volume list starts from: the volume its channel's controllers
// give it from its first controlled step, where it holds to the note's end, and its fall.
struct HeldLevel {
    std::int32_t level = 0;
    bool holds = true;  // false: the controllers move within the note
    Fall fall;
};

// The volume list of a held note as heldList gives it, written at the end of steps.
class HeldWriter {
public:
    explicit HeldWriter(std::vector<std::int32_t>& steps) : steps_(steps), first_(steps.size()) {}
    // The value of entry 0, written before the first value of a later step.
    void open(std::int32_t opening) { opening_ = opening; }
    // Writes value on step s, after the step of the value written last.
    void write(std::int32_t s, std::int32_t value) {
        if (!started_) {
            started_ = true;
            steps_.push_back(opening_);
        }
        if (s > at_ + 1) steps_.insert(steps_.end(), static_cast<std::size_t>(s - at_ - 1), unchangedStep);
        steps_.push_back(value);
        at_ = s;
    }
    // Writes a list of value alone.
    void only(std::int32_t value) {
        started_ = true;
        steps_.push_back(value);
    }
    bool empty() const { return !started_; }
    StepList list() const {
        return {static_cast<std::uint32_t>(first_), static_cast<std::uint32_t>(steps_.size() - first_)};
    }

private:
    std::vector<std::int32_t>& steps_;
    std::size_t first_;  // where the list begins in steps_
    std::int32_t opening_ = 0;
    std::int32_t at_ = 0;  // the step of the value written last
    bool started_ = false;  // values are in steps_
};

// The size of the same list, counted without writing it: a thinning that a track does not keep
// needs only the events its lists take.
class HeldCount {
public:
    void open(std::int32_t) {}
    void write(std::int32_t s, std::int32_t) { size_ = s + 1; }
    void only(std::int32_t) { size_ = 1; }
    bool empty() const { return size_ == 0; }
    std::int32_t size() const { return size_; }

private:
    std::int32_t size_ = 0;
};

// The volume list of a note whose level, held, neither moves nor falls over it, into list: the
// note's own volume and then its level where that moves at least least (or reaches silence) on
// the first controlled step, else its level alone where that is not its own volume.
// Static, as heldList is: each file inlines the few calls it makes, as it would its own.
template <typename List>
static void constantList(List& list, const Placed& note, std::int32_t held, std::int32_t least) {
    constexpr std::int32_t maxVolume = support::songformat::maxVolume;
    const bool ownFirst = note.sinceStart == 0;  // entry 0 is the note's own volume
    const std::int32_t opening = ownFirst ? std::min<std::int32_t>(note.volume, maxVolume) : held;
    const bool moves = held - opening >= least || (opening > 0 && held <= std::max(0, opening - least));
    if (ownFirst && note.length > 1 && moves) {
        list.open(opening);
        list.write(1, held);
    } else if (opening != note.volume) {
        list.only(opening);
    }
}

// The volume list of a note whose controllers hold, into list: its level less the fall (at most
// limit), which never rises. So the value after one written is the first that lies least below
// it (or silent), found without trying every step; past the end of the fall, no value changes.
// Step s is entry s of the list, whose entry 0 is the note's own volume where it begins.
template <typename List>
static void heldList(List& list, const Placed& note, const HeldLevel& held, std::int32_t waitMs, std::int32_t limit,
                     std::int32_t least) {
    // A held level lies within 0..maxVolume, and a fall is never negative: only silence bounds it.
    const auto level = [&](std::int32_t s) {
        return std::max(0, held.level - held.fall.steps(std::int64_t{note.sinceStart + s} * waitMs, limit));
    };
    const std::int32_t last = note.length - 1;
    // The last step's value is the lowest: no later value is written once it lies above the next.
    // A note falls only to a limit above 0.
    const std::int32_t lowest = limit > 0 ? level(last) : held.level;
    if (lowest == held.level) return constantList(list, note, held.level, least);
    const bool ownFirst = note.sinceStart == 0;
    const std::int32_t opening = ownFirst ? std::clamp<std::int32_t>(note.volume, 0, support::songformat::maxVolume) : level(0);
    list.open(opening);
    std::int32_t written = opening;
    std::int32_t at = 0;  // the step of the value written last
    const auto write = [&](std::int32_t s, std::int32_t value) {
        list.write(s, value);
        written = value;
        at = s;
    };
    if (last >= 1) {
        // Only the first controlled step can lie above the note's own volume, being the highest.
        const std::int32_t highest = last == 1 ? lowest : level(1);
        if (ownFirst && highest - opening >= least) write(1, highest);
        while (at < last && written > 0) {
            const std::int32_t next = written >= least ? written - least : 0;  // the highest value written next
            if (lowest > next) break;
            // The first step whose level is at most next: a fall of at least held.level - next.
            const std::int32_t s = held.fall.firstStep(held.level - next, limit, note.sinceStart, waitMs, at + 1, last);
            write(s, s == last ? lowest : level(s));
        }
    }
    if (list.empty() && opening != note.volume) list.only(opening);
}

}  // namespace converter
