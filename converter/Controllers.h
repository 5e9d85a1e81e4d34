#pragma once
// The controllers of each MIDI channel over time, as a song plays: channel volume, expression,
// pan and pitch bend, each a list of the values set and when, for the changes within a note.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace converter {

// The Organya panning (0..12, 6 in the centre) of a pan controller's value (0..127).
constexpr std::int32_t organyaPan(std::int32_t controller) {
    constexpr std::int32_t panSteps = 12;
    constexpr std::int32_t fullController = 127;
    return (controller * panSteps + fullController / 2) / fullController;
}

// The Organya panning of the pan controller's default, the centre.
constexpr std::int32_t centrePan = 6;

struct ControlPoint {
    double micros = 0;       // when the value was set
    std::int32_t value = 0;  // controllers 0..127, pan 0..12; bends in cents, + = up
};

// A channel's settings in time order; an empty list keeps the default value throughout.
struct ChannelControls {
    std::vector<ControlPoint> volume;      // channel volume (controller 7), default 127
    std::vector<ControlPoint> expression;  // expression (controller 11), default 127
    std::vector<ControlPoint> pan;         // the Organya panning 0..12 of pan (controller 10), default centrePan
    std::vector<ControlPoint> bend;        // pitch bend in cents, default 0
    std::int32_t parameter = -1;           // the registered parameter selected, -1 none
    std::int32_t bendRangeCents = 200;     // set by registered parameter 0
};

class Controls {
public:
    // Records controller number set to value (0..127) on channel (0..15) at micros.
    void control(std::int32_t channel, std::int32_t number, std::int32_t value, double micros);
    // Records a pitch bend (0..16383, 8192 = none) on channel at micros, in the bend range then set.
    void bend(std::int32_t channel, std::int32_t value, double micros);

    // Inline: it is asked for every note.
    const ChannelControls& channel(std::int32_t channel) const {
        return channels_[static_cast<std::size_t>(channel & 0x0F)];
    }

private:
    std::array<ChannelControls, 16> channels_{};
};

// The value of points in force on a step whose notes start before micros: the last one set
// before micros, or fallback when none was.
std::int32_t valueBefore(const std::vector<ControlPoint>& points, double micros, std::int32_t fallback);

// The values of points in force from some time on: after the last one set (from -infinity where
// none is), the value it set (fallback where none is).
struct Settled {
    double after;
    std::int32_t value;
};

inline Settled settledOf(const std::vector<ControlPoint>& points, std::int32_t fallback) {
    if (points.empty()) return {-std::numeric_limits<double>::infinity(), fallback};
    return {points.back().micros, points.back().value};
}

// The controllers of a channel where they no longer move: the volume and expression from
// levelsAfter on, the panning from pan.after on; and the first steps k (of steps of stepMicros)
// whose middle, (k + 0.5) * stepMicros, lies after each of those times.
struct SettledChannel {
    double levelsAfter;
    std::int32_t volume;
    std::int32_t expression;
    Settled pan;
    std::int32_t levelsFrom;
    std::int32_t panFrom;
};
using SettledChannels = std::array<SettledChannel, 16>;

// Those of each channel of controls, on steps of stepMicros (above 0).
SettledChannels settledChannels(const Controls& controls, double stepMicros);

// The values valueBefore gives on steps of rising times, found by walking on from the step before
// instead of searching all points again.
class ControlWalk {
public:
    // A walk over points (which outlive it) whose first step is at or after micros. Inline: a
    // few are made for every note, mostly over no points at all.
    ControlWalk(const std::vector<ControlPoint>& points, double micros, std::int32_t fallback)
        : points_(points.data()), size_(points.size()), next_(0), fallback_(fallback) {
        if (points.empty()) return;
        // Mostly every point was set before: the last in force throughout.
        if (points.back().micros < micros) {
            next_ = size_;
            return;
        }
        const auto after = std::lower_bound(points.begin(), points.end(), micros,
                                            [](const ControlPoint& p, double t) { return p.micros < t; });
        next_ = static_cast<std::size_t>(after - points.begin());
    }
    // valueBefore(points, micros, fallback), for micros no earlier than the time asked before.
    std::int32_t at(double micros) {
        while (next_ < size_ && points_[next_].micros < micros) ++next_;
        return next_ == 0 ? fallback_ : points_[next_ - 1].value;
    }
    // Whether the value asked last stays in force at every time up to micros.
    bool holdsUntil(double micros) const { return next_ >= size_ || points_[next_].micros >= micros; }

private:
    const ControlPoint* points_;
    std::size_t size_;
    std::size_t next_;  // the first point not before the time asked last
    std::int32_t fallback_;
};

}  // namespace converter
