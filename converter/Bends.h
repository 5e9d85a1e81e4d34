#pragma once
// Pitch bends: a bent melody note becomes a run of notes on its track, one per semitone the
// bend takes it to.

#include "converter/ArrangeReport.h"
#include "converter/Melody.h"
#include "converter/Timing.h"

#include <cstdint>

namespace converter {

// Replaces each note of tracks whose channel bends it half a semitone or more by notes at the
// semitones nearest to the bent pitch, each over the steps where the bend comes nearest to it,
// on a grid of stepMicros. A track whose notes would pass maxNotes keeps its notes unbent.
// Counts the notes bent, the notes they became and the bends left out in report.
void followBends(MelodyTracks& tracks, const Performance& song, double stepMicros, std::int32_t maxNotes,
                 ArrangeReport& report);

}  // namespace converter
