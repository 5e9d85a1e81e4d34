#include "compiler/Note.h"

#include <utility>

namespace compiler {

static_assert(sizeof(Note) <= 24, "a note stays small: tracks hold up to a million of them");

Note::Note() : hasLists(true), values{} {
    values.lists = new Lists{};
}

Note::Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, const std::vector<std::int32_t>& vol,
           const std::vector<std::int32_t>& pan)
    : pitch(p), length(l), startBeat(s), isRest(r) {
    if (vol.size() == 1 && pan.size() == 1) {
        values.single = Single{vol[0], pan[0]};
    } else {
        values.lists = new Lists{vol, pan};
        hasLists = true;
    }
}

Note::Note(std::int32_t p, std::int32_t l, std::int32_t s, bool r, std::int32_t vol, std::int32_t pan)
    : pitch(p), length(l), startBeat(s), isRest(r), values{Single{vol, pan}} {}

Note::Note(const Note& other)
    : pitch(other.pitch), length(other.length), startBeat(other.startBeat), isRest(other.isRest), hasLists(other.hasLists) {
    if (hasLists) {
        values.lists = new Lists(*other.values.lists);
    } else {
        values.single = other.values.single;
    }
}

Note::Note(Note&& other) noexcept
    : pitch(other.pitch),
      length(other.length),
      startBeat(other.startBeat),
      isRest(other.isRest),
      hasLists(other.hasLists),
      values(other.values) {
    // The lists now belong to this note; the moved-from note keeps a single pair of values.
    other.hasLists = false;
    other.values.single = Single{0, 0};
}

Note& Note::operator=(const Note& other) {
    if (this != &other) *this = Note(other);
    return *this;
}

Note& Note::operator=(Note&& other) noexcept {
    if (this != &other) {
        release();
        pitch = other.pitch;
        length = other.length;
        startBeat = other.startBeat;
        isRest = other.isRest;
        hasLists = std::exchange(other.hasLists, false);
        values = std::exchange(other.values, Values{Single{0, 0}});
    }
    return *this;
}

Note::~Note() {
    release();
}

void Note::release() {
    if (hasLists) delete values.lists;
    hasLists = false;
    values.single = Single{0, 0};
}

std::vector<std::int32_t> Note::getVolume() const {
    return hasLists ? values.lists->volume : std::vector<std::int32_t>{values.single.volume};
}

std::vector<std::int32_t> Note::getPanning() const {
    return hasLists ? values.lists->panning : std::vector<std::int32_t>{values.single.panning};
}

}  // namespace compiler
