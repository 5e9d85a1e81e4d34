#include "converter/Releases.h"

#include "converter/ProgramReleases.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <cstddef>

namespace converter {

namespace {

// The last step any note of the tracks sounds.
template <typename Tracks>
std::int32_t lastEnd(const Tracks& tracks) {
    std::int32_t last = 0;
    for (const TrackState& track : tracks) last = std::max(last, track.lastEnd);
    return last;
}

}  // namespace

void holdReleases(MelodyTracks& melody, const DrumTracks& drums, double stepMicros, std::int32_t end,
                  ArrangeReport& report) {
    if (end < 0) end = std::max(lastEnd(melody), lastEnd(drums));
    for (TrackState& track : melody) {
        for (std::size_t n = 0; n < track.notes.size(); ++n) {
            Placed& note = track.notes[n];
            const std::int32_t ms = programReleaseMs[static_cast<std::size_t>(note.program % programReleaseMs.size())];
            if (ms == 0) continue;
            const std::int32_t next = n + 1 < track.notes.size() ? std::min(track.notes[n + 1].start, end) : end;
            const std::int32_t room = std::min(next - (note.start + note.length), support::songformat::maxLength - note.length);
            const std::int32_t added = std::min(room, stepOf(ms * 1000.0, stepMicros));
            if (added <= 0) continue;
            note.length = static_cast<std::uint8_t>(note.length + added);  // room keeps it within maxLength
            ++report.heldOn;
        }
        if (!track.notes.empty()) track.lastEnd = track.notes.back().start + track.notes.back().length;
    }
}

}  // namespace converter
