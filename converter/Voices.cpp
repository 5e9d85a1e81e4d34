/*
 * Counts runs of neighbouring notes with equal start, so the list must come sorted by start.
 */
#include "converter/Voices.h"

namespace converter {

std::size_t stepCount(const std::vector<GridNote>& notes) {
    std::size_t steps = 0;
    for (std::size_t first = 0; first < notes.size(); first = stepEnd(notes, first)) ++steps;
    return steps;
}

}  // namespace converter
