#pragma once
// Notes that change while they sound: the volume and pan entries a melody note gets from its
// channel's volume, expression and pan controllers and from the way its instrument dies away,
// within the events a track may hold.

#include "converter/ArrangeReport.h"
#include "converter/Capacity.h"
#include "converter/Melody.h"
#include "converter/Timing.h"

#include <cstdint>

namespace converter {

// Gives every note of tracks its volume and pan lists (Placed::volumes, Placed::pans) on a grid
// of waitMs per step, set where the level or panning moves audibly, thinned on a track that
// would pass maxTrackEvents events. Counts the entries, envelopes and thinned tracks in report.
void addExpression(MelodyTracks& tracks, const Performance& song, std::int32_t waitMs, ArrangeReport& report);

}  // namespace converter
