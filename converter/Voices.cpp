#include "converter/Voices.h"

#include <algorithm>
#include <cmath>

namespace converter {

std::int32_t stepOf(double micros, double stepMicros) {
    const double nearer = micros / stepMicros + 0.5;
    // Not negative and below maxStep, the floor is the whole part, without a call into the maths library.
    if (nearer >= 0 && nearer < maxStep) return static_cast<std::int32_t>(nearer);
    const double step = std::floor(nearer);
    return static_cast<std::int32_t>(std::clamp(step, 0.0, static_cast<double>(maxStep)));
}

void place(TrackState& track, const GridNote& note) {
    track.notes.push_back({note.start, note.length, note.key, note.volume, note.pan, note.program, note.index, 0,
                           note.channel, note.midiKey, note.wave, {}, {}});
    track.lastStart = note.start;
    track.lastEnd = note.start + note.length;
}

bool cutAt(TrackState& track, std::int32_t step) {
    if (track.notes.empty() || track.lastEnd <= step) return false;
    Placed& last = track.notes.back();
    last.length = step - last.start;
    track.lastEnd = step;
    return true;
}

std::size_t stepCount(const std::vector<GridNote>& notes) {
    std::size_t steps = 0;
    for (std::size_t first = 0; first < notes.size(); first = stepEnd(notes, first)) ++steps;
    return steps;
}

}  // namespace converter
