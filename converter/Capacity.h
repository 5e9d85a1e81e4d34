#pragma once
// The game holds at most 4,096 events per track: a longer track overflows it. Tracks over that
// are split onto empty tracks where there are any, then thinned of what the ear misses least.

#include "converter/Voices.h"
#include "support/SongFormat.h"

#include <cstdint>
#include <span>

namespace converter {

constexpr std::int32_t maxTrackEvents = static_cast<std::int32_t>(support::songformat::gameTrackEvents);

// What keeping the tracks to maxTrackEvents did. Counts are notes.
struct CapCounts {
    std::int32_t moved = 0;    // moved to an empty track
    std::int32_t thinned = 0;  // left out
};

// Keeps every track of tracks to maxTrackEvents notes. The notes beyond that of a track go, in
// order, to the first empty track that spare allows (spare[i]: track i may take another track's
// notes; takenFrom[i] is then set to the index of the track they came from); then the quietest
// notes of a track still too long are left out (of equals, the shortest, then the later).
CapCounts capTracks(std::span<TrackState> tracks, std::span<const bool> spare, std::span<std::int32_t> takenFrom);

}  // namespace converter
