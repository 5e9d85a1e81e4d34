#pragma once
// Notes whose instrument sounds on after they end, and notes longer than the file holds.

#include "converter/ArrangeReport.h"
#include "converter/Drums.h"
#include "converter/Melody.h"
#include "converter/Timing.h"

#include <cstdint>

namespace converter {

// Lets each melody note whose program sounds on after the note ends (programReleaseMs: pads,
// harps, bells, some strings, as the synthesizer plays them) hold on into the silence after it on
// its track, for that long at most: never into the track's next note, past end, or beyond the
// longest note. end is the loop's end, or when there is none yet the last step any note of the
// tracks sounds, so that the song keeps its length. Counts in report the notes held on.
// Carries on each melody note that was cut to the longest note the file holds, where its
// instrument does not die away, by further notes at its key on its track up to its real end:
// never into the track's next note, past end (the loop's end; -1: none yet) or beyond maxNotes
// notes on the track. Counts in report the notes carried on.
void carryLongNotes(MelodyTracks& melody, const Performance& song, double stepMicros, std::int32_t end,
                    std::int32_t maxNotes, ArrangeReport& report);

void holdReleases(MelodyTracks& melody, const DrumTracks& drums, double stepMicros, std::int32_t end,
                  ArrangeReport& report);

}  // namespace converter
