#pragma once
// Notes that change while they sound: the volume and pan entries a melody note gets from its
// channel's volume, expression and pan controllers and from the way its instrument dies away,
// within the events a track may hold.

#include "converter/Arranger.h"
#include "converter/Melody.h"
#include "converter/Timing.h"

#include <cstdint>

namespace converter {

constexpr std::int32_t gameTrackEvents = 4096;  // the game's fixed array of events per track

// Gives every note of tracks its volume and pan lists (Placed::volumes, Placed::pans) on a grid
// of waitMs per step, set where the level or panning moves audibly, thinned on a track that
// would pass gameTrackEvents events. Counts the entries, envelopes and thinned tracks in report.
void addExpression(MelodyTracks& tracks, const Performance& song, std::int32_t waitMs, ArrangeReport& report);

}  // namespace converter
