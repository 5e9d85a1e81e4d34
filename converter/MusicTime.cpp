#include "converter/Timing.h"

#include <algorithm>
#include <cmath>

namespace converter {

namespace {

// The tempo span in force at tick: the last one starting at or before it.
const TempoSpan& spanAtTick(const Performance& song, double tick) {
    std::size_t i = 0;
    while (i + 1 < song.tempos.size() && static_cast<double>(song.tempos[i + 1].startTick) <= tick) ++i;
    return song.tempos[i];
}

double ticksPerBar(const SignatureSpan& signature, double ticksPerQuarter) {
    return ticksPerQuarter * 4.0 * signature.barBeats / signature.beatUnit;
}

}  // namespace

double microsAtTick(const Performance& song, double tick) {
    if (song.microsPerTick > 0) return tick * song.microsPerTick;
    if (song.tempos.empty()) return tick * defaultQuarterMicros / song.ticksPerQuarter;
    const TempoSpan& span = spanAtTick(song, tick);
    return span.startMicros + (tick - static_cast<double>(span.startTick)) * span.quarterMicros / song.ticksPerQuarter;
}

double tickAtMicros(const Performance& song, double micros) {
    if (song.microsPerTick > 0) return micros / song.microsPerTick;
    if (song.tempos.empty()) return micros * song.ticksPerQuarter / defaultQuarterMicros;
    std::size_t i = 0;
    while (i + 1 < song.tempos.size() && song.tempos[i + 1].startMicros <= micros) ++i;
    const TempoSpan& span = song.tempos[i];
    return static_cast<double>(span.startTick) + (micros - span.startMicros) * song.ticksPerQuarter / span.quarterMicros;
}

double tickAtBar(const Performance& song, double bar, double beat) {
    double barStart = 0;  // the bar where the signature of signatures[i] begins, and its tick
    double tickStart = 0;
    for (std::size_t i = 0; i < song.signatures.size(); ++i) {
        const SignatureSpan& signature = song.signatures[i];
        const double length = ticksPerBar(signature, song.ticksPerQuarter);
        const bool last = i + 1 == song.signatures.size();
        // A signature lasts up to the next one, which begins a bar of its own; a part bar before
        // it counts as a bar.
        const double bars = last ? 0 : std::ceil((static_cast<double>(song.signatures[i + 1].startTick) - tickStart) / length);
        if (last || bar < barStart + bars) {
            const double beatTicks = song.ticksPerQuarter * 4.0 / signature.beatUnit;
            return tickStart + (bar - barStart) * length + beat * beatTicks;
        }
        barStart += bars;
        tickStart = static_cast<double>(song.signatures[i + 1].startTick);
    }
    return (bar * 4.0 + beat) * song.ticksPerQuarter;
}

BarPosition barAtTick(const Performance& song, double tick) {
    double barStart = 0;
    double tickStart = 0;
    for (std::size_t i = 0; i < song.signatures.size(); ++i) {
        const SignatureSpan& signature = song.signatures[i];
        const double length = ticksPerBar(signature, song.ticksPerQuarter);
        const bool last = i + 1 == song.signatures.size();
        const double bars = last ? 0 : std::ceil((static_cast<double>(song.signatures[i + 1].startTick) - tickStart) / length);
        if (last || tick < static_cast<double>(song.signatures[i + 1].startTick)) {
            const double beatTicks = song.ticksPerQuarter * 4.0 / signature.beatUnit;
            const double inBars = std::floor((tick - tickStart) / length + 1e-9);
            BarPosition position;
            position.bar = static_cast<std::int64_t>(barStart + inBars);
            position.beat = std::max(0.0, (tick - tickStart - inBars * length) / beatTicks);
            return position;
        }
        barStart += bars;
        tickStart = static_cast<double>(song.signatures[i + 1].startTick);
    }
    return {static_cast<std::int64_t>(tick / (4.0 * song.ticksPerQuarter)), 0};
}

}  // namespace converter
