#include "compiler/Track.h"

namespace compiler {

namespace {

// Value j of a list, or the "unchanged" marker past its end.
std::int32_t valueAt(std::span<const std::int32_t> list, std::size_t j) {
    return j < list.size() ? list[j] : unchangedValue;
}

// Entries a note with lists takes after its own: one per further value, at most one per beat of
// its length.
std::size_t furtherEntries(std::int32_t length, std::size_t volumes, std::size_t panning) {
    const std::size_t values = volumes > panning ? volumes : panning;
    // This also keeps a zero or negative length from becoming a huge count in the cast below.
    // Length 4 with 3 volumes and 1 panning gives 2; length 2 with 5 volumes gives 1.
    if (length <= 1 || values <= 1) return 0;
    const auto beats = static_cast<std::size_t>(length);
    return (beats < values ? beats : values) - 1;
}

}  // namespace

Track::Track(std::int32_t sBeat) : startingBeat(sBeat) {}

void Track::addNote(std::int32_t pitch, std::int32_t length, std::vector<std::int32_t> volume,
                    std::vector<std::int32_t> panning) {
    addNote(pitch, length, std::span<const std::int32_t>(volume), std::span<const std::int32_t>(panning));
}

void Track::addNote(std::int32_t pitch, std::int32_t length, std::span<const std::int32_t> volume,
                    std::span<const std::int32_t> panning) {
    if (volume.size() == 1 && panning.size() == 1) {
        addNote(pitch, length, volume[0], panning[0]);
        return;
    }
    const std::size_t further = furtherEntries(length, volume.size(), panning.size());
    extraEntries += further;
    lists.push_back({notes.size(), further, listValues.size(), volume.size(), panning.size()});
    listValues.insert(listValues.end(), volume.begin(), volume.end());
    listValues.insert(listValues.end(), panning.begin(), panning.end());
    addNote(pitch, length, valueAt(volume, 0), valueAt(panning, 0));
}

void Track::setStartingBeat(std::int32_t s) {
    startingBeat = s;
}

std::vector<Note> Track::getNotes() const {
    std::vector<Note> list;
    list.reserve(notes.size());
    auto withLists = lists.begin();
    auto widened = wide.begin();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const NoteEntry& n = notes[i];
        WideValues values{i, n.pitch, n.length, n.volume, n.panning};
        if (widened != wide.end() && widened->note == i) values = *widened++;
        if (withLists != lists.end() && withLists->note == i) {
            const std::span<const std::int32_t> volume = volumeOf(*withLists);
            const std::span<const std::int32_t> panning = panningOf(*withLists);
            list.emplace_back(values.pitch, values.length, n.position, false,
                              std::vector<std::int32_t>(volume.begin(), volume.end()),
                              std::vector<std::int32_t>(panning.begin(), panning.end()));
            ++withLists;
        } else {
            list.emplace_back(values.pitch, values.length, n.position, false, std::vector{values.volume},
                              std::vector{values.panning});
        }
    }
    return list;
}

void Track::putNoteData(char* out) const {
    if (lists.empty()) {
        putNoteArrays(out, notes);
        return;
    }
    // The beats after a note's own entry only change volume or panning: the pitch stays.
    NoteArrays arrays(out, entryCount());
    std::size_t entry = 0;
    // Held apart from the members, which every byte written could change as far as the compiler
    // knows, and which it would then read again.
    const std::span<const NoteEntry> entries(notes);
    std::size_t i = 0;
    for (const ValueLists& values : lists) {
        // The notes up to this one, then its further beats.
        for (; i <= values.note; ++i) arrays.put(entry++, entries[i]);
        const std::span<const std::int32_t> volume = volumeOf(values);
        const std::span<const std::int32_t> panning = panningOf(values);
        for (std::size_t j = 1; j <= values.further; ++j) {
            arrays.put(entry++, entryOf(wrapAdd(entries[values.note].position, static_cast<std::int32_t>(j)),
                                        unchangedValue, 1, valueAt(volume, j), valueAt(panning, j)));
        }
    }
    for (; i < entries.size(); ++i) arrays.put(entry++, entries[i]);
}

std::string Track::toHex() const {
    Bytes bytes(bytesPerEntry * entryCount(), '\0');
    putNoteData(bytes.data());
    return hexText(bytes);
}

}  // namespace compiler
