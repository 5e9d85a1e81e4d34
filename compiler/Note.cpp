#include "compiler/Note.h"

namespace compiler {

Note::Note() : lists(std::make_unique<Lists>()) {}

Note::Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, const std::vector<std::int32_t>& vol,
           const std::vector<std::int32_t>& pan)
    : pitch(p), length(l), startBeat(s), isRest(r) {
    if (vol.size() == 1 && pan.size() == 1) {
        volume = vol[0];
        panning = pan[0];
    } else {
        lists = std::make_unique<Lists>(Lists{vol, pan});
    }
}

Note::Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, std::int32_t vol, std::int32_t pan)
    : pitch(p), length(l), startBeat(s), isRest(r), volume(vol), panning(pan) {}

Note::Note(const Note& other)
    : pitch(other.pitch),
      length(other.length),
      startBeat(other.startBeat),
      isRest(other.isRest),
      volume(other.volume),
      panning(other.panning),
      lists(other.lists ? std::make_unique<Lists>(*other.lists) : nullptr) {}

Note& Note::operator=(const Note& other) {
    if (this != &other) *this = Note(other);
    return *this;
}

std::vector<std::int32_t> Note::getVolume() const {
    return lists ? lists->volume : std::vector<std::int32_t>{volume};
}

std::vector<std::int32_t> Note::getPanning() const {
    return lists ? lists->panning : std::vector<std::int32_t>{panning};
}

}  // namespace compiler
