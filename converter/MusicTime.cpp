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

// One time signature's stretch of the song: its first bar and tick, and its bar and beat lengths.
struct SignatureStretch {
    double barStart = 0;
    double tickStart = 0;
    double barTicks = 0;
    double beatTicks = 0;
};

// The stretch of the signature in force where inside says: given a stretch and the tick where
// the next signature begins (none for the last), whether the place looked for lies in it. A
// signature lasts up to the next one, which begins a bar of its own; a part bar before it counts
// as a bar.
template <typename Inside>
SignatureStretch stretchWhere(const Performance& song, Inside inside) {
    SignatureStretch stretch;
    for (std::size_t i = 0; i < song.signatures.size(); ++i) {
        const SignatureSpan& signature = song.signatures[i];
        stretch.barTicks = ticksPerBar(signature, song.ticksPerQuarter);
        stretch.beatTicks = song.ticksPerQuarter * 4.0 / signature.beatUnit;
        if (i + 1 == song.signatures.size()) return stretch;
        const auto next = static_cast<double>(song.signatures[i + 1].startTick);
        const double bars = std::ceil((next - stretch.tickStart) / stretch.barTicks);
        if (inside(stretch, bars, next)) return stretch;
        stretch.barStart += bars;
        stretch.tickStart = next;
    }
    stretch.barTicks = 4.0 * song.ticksPerQuarter;  // no signature: 4/4
    stretch.beatTicks = song.ticksPerQuarter;
    return stretch;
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
    const SignatureStretch s = stretchWhere(
        song, [bar](const SignatureStretch& at, double bars, double) { return bar < at.barStart + bars; });
    return s.tickStart + (bar - s.barStart) * s.barTicks + beat * s.beatTicks;
}

BarPosition barAtTick(const Performance& song, double tick) {
    const SignatureStretch s = stretchWhere(song, [tick](const SignatureStretch&, double, double next) { return tick < next; });
    const double inBars = std::floor((tick - s.tickStart) / s.barTicks + 1e-9);
    BarPosition position;
    position.bar = static_cast<std::int64_t>(s.barStart + inBars);
    position.beat = std::max(0.0, (tick - s.tickStart - inBars * s.barTicks) / s.beatTicks);
    return position;
}

double songEndMicros(const Performance& song) {
    double songEnd = 0;
    for (const SourceNote& note : song.notes) songEnd = std::max(songEnd, note.endMicros);
    return songEnd;
}

MainTempo mainTempo(const Performance& song, double songEnd) {
    struct Use {
        double quarterMicros;
        std::size_t first;  // the span it was first heard in
        double time;
    };
    std::vector<Use> uses;
    uses.reserve(song.tempos.size());
    for (std::size_t i = 0; i < song.tempos.size(); ++i) {
        const double begin = song.tempos[i].startMicros;
        const double end = i + 1 < song.tempos.size() ? song.tempos[i + 1].startMicros : songEnd;
        uses.push_back({song.tempos[i].quarterMicros, i, std::max(0.0, std::min(end, songEnd) - begin)});
    }
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
        return a.quarterMicros != b.quarterMicros ? a.quarterMicros < b.quarterMicros : a.first < b.first;
    });
    Use best{song.tempos.front().quarterMicros, 0, -1.0};
    for (std::size_t i = 0; i < uses.size();) {
        Use total{uses[i].quarterMicros, uses[i].first, 0.0};
        for (; i < uses.size() && uses[i].quarterMicros == total.quarterMicros; ++i) total.time += uses[i].time;
        if (total.time > best.time || (total.time == best.time && total.first < best.first)) best = total;
    }
    const double share = songEnd > 0 ? best.time / songEnd : 1.0;
    return {best.quarterMicros, static_cast<std::int32_t>(std::floor(share * 1000.0 + 0.5))};
}

}  // namespace converter
