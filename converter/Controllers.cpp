/*
 * Turns a channel's controller and pitch bend messages into time-ordered lists of points, one list
 * each for volume, expression, pan and bend, and then answers questions about those lists.
 * Messages have to arrive in time order, because a list grows at its end and a bend is converted
 * with the range in force when it arrives. Once the lists are filled, settledChannels finds the
 * step from which a channel's levels and pan no longer change, and valueBefore looks up a single
 * moment.
 */
#include "converter/Controllers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace converter {

namespace {

constexpr std::int32_t fullController = 127;
constexpr std::int32_t bendCentre = 8192;
constexpr std::int32_t dataEntry = 6;        // the selected parameter's value (semitones of a bend range)
constexpr std::int32_t dataEntryFine = 38;   // its fine part (cents of a bend range)
constexpr std::int32_t volumeController = 7;
constexpr std::int32_t panController = 10;
constexpr std::int32_t expressionController = 11;
constexpr std::int32_t parameterFine = 100;  // registered parameter number, low 7 bits
constexpr std::int32_t parameterCoarse = 101;  // and high 7 bits
constexpr std::int32_t nonRegisteredFine = 98;
constexpr std::int32_t nonRegisteredCoarse = 99;
constexpr std::int32_t resetControllers = 121;
constexpr std::int32_t bendRangeParameter = 0;
constexpr std::int32_t centsPerSemitone = 100;

// A value set again at the time of the one before replaces it.
void record(std::vector<ControlPoint>& points, double micros, std::int32_t value) {
    // Times in a list stay strictly increasing: a value with an equal or earlier time overwrites
    // the last point, which keeps its own time.
    if (!points.empty() && points.back().micros >= micros) points.back().value = value;
    else points.push_back({micros, value});
}

// The selected registered parameter from its two halves; -1 while either is unset.
void selectHalf(ChannelControls& c, std::int32_t coarse, std::int32_t fine) {
    // An unset selection reads as 127 in both halves, so one half alone cannot select the bend
    // range: coarse 0 gives 127, and fine 0 after it gives 0, the bend range.
    const std::int32_t current = c.parameter < 0 ? 0x3FFF : c.parameter;
    const std::int32_t high = coarse >= 0 ? coarse : current >> 7;
    const std::int32_t low = fine >= 0 ? fine : current & 0x7F;
    c.parameter = high == 0x7F && low == 0x7F ? -1 : (high << 7) | low;
}

constexpr std::int32_t centreController = 64;
// A channel that never sets its pan falls back to centrePan, so this must equal what an explicit
// 64 gives.
static_assert(organyaPan(centreController) == centrePan);

}  // namespace

void Controls::control(std::int32_t channel, std::int32_t number, std::int32_t value, double micros) {
    ChannelControls& c = channels_[static_cast<std::size_t>(channel & 0x0F)];
    if (number == volumeController) record(c.volume, micros, value);
    if (number == expressionController) record(c.expression, micros, value);
    if (number == panController) record(c.pan, micros, organyaPan(value));
    if (number == parameterCoarse) selectHalf(c, value, -1);
    if (number == parameterFine) selectHalf(c, -1, value);
    if (number == nonRegisteredCoarse || number == nonRegisteredFine) c.parameter = -1;
    // Semitones and cents are replaced separately: at 250 cents, a value of 12 gives 1250.
    if (c.parameter == bendRangeParameter && number == dataEntry)
        c.bendRangeCents = value * centsPerSemitone + c.bendRangeCents % centsPerSemitone;
    // Capped at 99 so that the cents never spill into the semitones, which the data entry above
    // reads back by division.
    if (c.parameter == bendRangeParameter && number == dataEntryFine)
        c.bendRangeCents = c.bendRangeCents / centsPerSemitone * centsPerSemitone + std::min(value, centsPerSemitone - 1);
    // Volume, pan and the bend range keep their values through a reset.
    if (number == resetControllers) {
        record(c.expression, micros, fullController);
        record(c.bend, micros, 0);
        c.parameter = -1;
    }
}

void Controls::bend(std::int32_t channel, std::int32_t value, double micros) {
    ChannelControls& c = channels_[static_cast<std::size_t>(channel & 0x0F)];
    // The division truncates toward zero: with a range of 200 cents, value 0 gives -200 and 16383
    // gives 199. Points already recorded keep their cents when the range changes later.
    const std::int64_t cents = std::int64_t{value - bendCentre} * c.bendRangeCents / bendCentre;
    record(c.bend, micros, static_cast<std::int32_t>(cents));
}

namespace {

// The least step k whose middle, (k + 0.5) * stepMicros, lies after micros, within the range
// of steps: a guess from the division, moved to the exact one.
std::int32_t firstStepAfter(double micros, double stepMicros) {
    const auto after = [&](std::int64_t k) { return micros < (static_cast<double>(k) + 0.5) * stepMicros; };
    constexpr double farthest = 1e12;  // far beyond the range of steps, either way
    const double guess = std::ceil(micros / stepMicros - 0.5);
    std::int64_t k = guess > farthest ? static_cast<std::int64_t>(farthest) : static_cast<std::int64_t>(-farthest);
    // Infinite or huge guesses skip the cast and the search, and end at the limits of the step
    // range. Otherwise rounding is corrected by testing the middles themselves: with steps of
    // 1000, micros 2500 guesses 2, whose middle is exactly 2500 and so not after it, and the
    // result is 3.
    if (guess > -farthest && guess < farthest) {
        k = static_cast<std::int64_t>(guess);
        while (after(k - 1)) --k;
        while (!after(k)) ++k;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(k, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

SettledChannels settledChannels(const Controls& controls, double stepMicros) {
    SettledChannels channels{};
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const ChannelControls& channel = controls.channel(static_cast<std::int32_t>(c));
        const Settled volume = settledOf(channel.volume, fullController);
        const Settled expression = settledOf(channel.expression, fullController);
        // Volume and expression act together, so the level is settled only after the later of the
        // two.
        const double levelsAfter = std::max(volume.after, expression.after);
        const Settled pan = settledOf(channel.pan, centrePan);
        channels[c] = {levelsAfter, volume.value, expression.value, pan, firstStepAfter(levelsAfter, stepMicros),
                       firstStepAfter(pan.after, stepMicros)};
    }
    return channels;
}

std::int32_t valueBefore(const std::vector<ControlPoint>& points, double micros, std::int32_t fallback) {
    return ControlWalk(points, micros, fallback).at(micros);
}

}  // namespace converter
