#pragma once
// The writer of a note's volume or pan list that keeps only the changes a listener hears.

#include "converter/Voices.h"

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

}  // namespace converter
