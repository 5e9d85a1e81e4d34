/*
 * Stores a note's values exactly as given, moving the two by-value lists into its members.
 */
#include "compiler/Note.h"

#include <utility>

namespace compiler {

Note::Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, std::vector<std::int32_t> vol,
           std::vector<std::int32_t> pan)
    : pitch(p), length(l), startBeat(s), isRest(r), volume(std::move(vol)), panning(std::move(pan)) {}

}  // namespace compiler
