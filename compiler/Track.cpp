#include "compiler/Track.h"

#include "support/fileio.h"

#include <cstddef>
#include <limits>

namespace compiler {

namespace {

// Organya's marker for "unchanged" in the pitch, volume and panning arrays.
constexpr std::int32_t unchanged = 0xFF;

std::int32_t count32(std::size_t n) {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(n < most ? n : most);
}

// Value j of a list, or the "unchanged" marker past its end.
std::int32_t volumeEntry(const Note& note, std::size_t j) {
    return j < note.volumeCount() ? note.volumeAt(j) : unchanged;
}

std::int32_t panningEntry(const Note& note, std::size_t j) {
    return j < note.panningCount() ? note.panningAt(j) : unchanged;
}

}  // namespace

NoteArena::NoteArena(std::size_t bytes) : memory(std::make_unique_for_overwrite<char[]>(bytes)), size(bytes) {
    support::adviseHugePages(memory.get(), size);
}

void* NoteArena::take(std::size_t bytes) {
    // Every piece starts on a boundary that suits any note.
    constexpr std::size_t alignment = alignof(std::max_align_t);
    const std::size_t rounded = bytes + (alignment - bytes % alignment) % alignment;
    if (rounded < bytes || rounded > size - used) return nullptr;
    void* piece = memory.get() + used;
    used += rounded;
    return piece;
}

bool NoteArena::give(void* p, std::size_t bytes) {
    char* const piece = static_cast<char*>(p);
    if (piece < memory.get() || piece >= memory.get() + size) return false;
    // The latest piece: its room serves the next request.
    constexpr std::size_t alignment = alignof(std::max_align_t);
    const std::size_t rounded = bytes + (alignment - bytes % alignment) % alignment;
    if (piece + rounded == memory.get() + used) used = static_cast<std::size_t>(piece - memory.get());
    return true;
}

Track::Track(std::int32_t sBeat) : startingBeat(sBeat) {}

Track::Track(std::int32_t sBeat, std::shared_ptr<NoteArena> arena)
    : notes(NoteAllocator<Note>(std::move(arena))), startingBeat(sBeat) {}

void Track::addNote(std::int32_t pitch, std::int32_t length, const std::vector<std::int32_t>& volume,
                    const std::vector<std::int32_t>& panning) {
    notes.emplace_back(pitch, length, startingBeat, false, volume, panning);
    startingBeat = wrapAdd(startingBeat, length);
    lastNotePitch = pitch;
}

void Track::addNote(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    notes.emplace_back(pitch, length, startingBeat, false, volume, panning);
    startingBeat = wrapAdd(startingBeat, length);
    lastNotePitch = pitch;
}

void Track::addRest(std::int32_t l) {
    startingBeat = wrapAdd(startingBeat, l);
}

void Track::setStartingBeat(std::int32_t s) {
    startingBeat = s;
}

void Track::reserveNotes(std::size_t n) {
    support::reserveLarge(notes, n);
}

std::vector<Note> Track::getNotes() const {
    return std::vector<Note>(notes.begin(), notes.end());
}

std::int32_t Track::min(std::int32_t a, std::int32_t b) {
    return a < b ? a : b;
}

std::int32_t Track::max(std::int32_t a, std::int32_t b) {
    return a > b ? a : b;
}

std::int32_t Track::extraEntries(const Note& note) {
    const std::int32_t spread = min(note.getLength(), max(count32(note.volumeCount()), count32(note.panningCount())));
    return spread > 1 ? spread - 1 : 0;
}

std::size_t Track::entryCount() const {
    std::size_t count = 0;
    for (const Note& note : notes) count += 1 + static_cast<std::size_t>(extraEntries(note));
    return count;
}

void Track::appendBytes(Bytes& out) const {
    // The five arrays (positions 4 bytes per entry, then pitches, lengths, volumes and panning,
    // 1 byte each) are filled side by side in one pass over the notes.
    const std::size_t entries = entryCount();
    const std::size_t base = out.size();
    out.resize(base + 8 * entries);
    std::uint8_t* position = out.data() + base;
    std::uint8_t* pitch = position + 4 * entries;
    std::uint8_t* length = pitch + entries;
    std::uint8_t* volume = length + entries;
    std::uint8_t* panning = volume + entries;
    for (const Note& note : notes) {
        const auto noteEntries = static_cast<std::size_t>(extraEntries(note)) + 1;
        for (std::size_t j = 0; j < noteEntries; ++j) {
            const std::int32_t start = wrapAdd(note.getStartBeat(), static_cast<std::int32_t>(j));
            writeDwordLE(position, start);
            position += 4;
            // Beats after a note's own entry only change volume or panning; the rest is "unchanged".
            *pitch++ = lowByte(j == 0 ? note.getPitch() : unchanged);
            // A length of exactly 0 plays as 1.
            *length++ = lowByte(j > 0 || note.getLength() == 0 ? 1 : note.getLength());
            *volume++ = lowByte(volumeEntry(note, j));
            *panning++ = lowByte(panningEntry(note, j));
        }
    }
}

std::string Track::toHex() const {
    Bytes bytes;
    bytes.reserve(8 * entryCount());
    appendBytes(bytes);
    return toHexText(bytes);
}

}  // namespace compiler
