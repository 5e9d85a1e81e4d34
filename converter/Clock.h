#pragma once
// The clock of a MIDI file's performance: its ticks in microseconds, through the tempo changes
// met on the way.

#include "converter/Timing.h"

#include <algorithm>
#include <cstdint>

namespace converter {

// Ticks to microseconds through the tempo map; ticks must be asked in increasing order.
class Clock {
public:
    explicit Clock(std::uint16_t division) {
        if ((division & 0x8000U) == 0) {
            ticksPerQuarter_ = std::max<double>(1.0, division);
            return;
        }
        timed_ = false;
        const double frames = 256 - (division >> 8);  // the high byte is minus the frame rate
        const double perSecond = frames == 29 ? 29.97 : frames;
        microsPerTick_ = 1e6 / (perSecond * std::max(1, division & 0xFF));
    }

    bool timed() const { return timed_; }
    double ticksPerQuarter() const { return timed_ ? ticksPerQuarter_ : defaultQuarterMicros / microsPerTick_; }
    double microsPerTick() const { return timed_ ? 0.0 : microsPerTick_; }

    double micros(std::uint64_t tick) const {
        // Ticks stay below 2^48 (see SoundingOrder), so the signed conversion gives the same
        // double as the unsigned one, in fewer steps.
        if (!timed_) return static_cast<double>(static_cast<std::int64_t>(tick)) * microsPerTick_;
        const auto since = static_cast<std::int64_t>(tick - spanTick_);
        return spanMicros_ + static_cast<double>(since) * quarterMicros_ / ticksPerQuarter_;
    }

    void setTempo(std::uint64_t tick, double quarterMicros) {
        spanMicros_ = micros(tick);
        spanTick_ = tick;
        quarterMicros_ = quarterMicros;
    }

private:
    bool timed_ = true;
    double ticksPerQuarter_ = 1;
    double microsPerTick_ = 0;
    double quarterMicros_ = defaultQuarterMicros;
    double spanMicros_ = 0;
    std::uint64_t spanTick_ = 0;
};

}  // namespace converter
