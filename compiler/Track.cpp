#include "compiler/Track.h"

#include "support/fileio.h"

#include <array>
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

bool NoteArena::extend(void* p, std::size_t bytes, std::size_t newBytes) {
    char* const piece = static_cast<char*>(p);
    constexpr std::size_t alignment = alignof(std::max_align_t);
    const std::size_t rounded = bytes + (alignment - bytes % alignment) % alignment;
    if (piece < memory.get() || piece >= memory.get() + size || piece + rounded != memory.get() + used) return false;
    const auto offset = static_cast<std::size_t>(piece - memory.get());
    const std::size_t newRounded = newBytes + (alignment - newBytes % alignment) % alignment;
    if (newRounded < newBytes || newRounded > size - offset) return false;
    used = offset + newRounded;
    return true;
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
    : notes(std::move(arena)), startingBeat(sBeat) {}

void Track::store(Note&& note) {
    const auto isByte = [](std::int32_t v) { return v >= 0 && v <= 0xFF; };
    if (note.volumeCount() == 1 && note.panningCount() == 1 && isByte(note.getPitch()) && isByte(note.getLength()) &&
        note.getLength() > 0 && isByte(note.volumeAt(0)) && isByte(note.panningAt(0))) {
        notes.push_back({note.getStartBeat(), static_cast<std::uint8_t>(note.getPitch()),
                         static_cast<std::uint8_t>(note.getLength()), static_cast<std::uint8_t>(note.volumeAt(0)),
                         static_cast<std::uint8_t>(note.panningAt(0))});
        return;
    }
    extraEntryCount += static_cast<std::size_t>(extraEntries(note));
    notes.push_back({static_cast<std::int32_t>(unusualNotes.size()), 0, 0, 0, 0});
    unusualNotes.push_back(std::move(note));
}

void Track::addNote(std::int32_t pitch, std::int32_t length, const std::vector<std::int32_t>& volume,
                    const std::vector<std::int32_t>& panning) {
    store(Note(pitch, length, startingBeat, false, volume, panning));
    startingBeat = wrapAdd(startingBeat, length);
    lastNotePitch = pitch;
}

void Track::addNote(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    const auto isByte = [](std::int32_t v) { return v >= 0 && v <= 0xFF; };
    if (isByte(pitch) && isByte(length) && length > 0 && isByte(volume) && isByte(panning)) {
        // The usual note, packed at once.
        notes.push_back({startingBeat, static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(length),
                         static_cast<std::uint8_t>(volume), static_cast<std::uint8_t>(panning)});
    } else {
        store(Note(pitch, length, startingBeat, false, volume, panning));
    }
    startingBeat = wrapAdd(startingBeat, length);
    lastNotePitch = pitch;
}

void Track::addRest(std::int32_t l) {
    startingBeat = wrapAdd(startingBeat, l);
}

void Track::setStartingBeat(std::int32_t s) {
    startingBeat = s;
}

std::vector<Note> Track::getNotes() const {
    std::vector<Note> list;
    list.reserve(notes.size());
    for (const PackedNote& p : notes) {
        if (p.length == 0) {
            list.push_back(unusualNotes[static_cast<std::size_t>(p.start)]);
        } else {
            list.emplace_back(p.pitch, p.length, p.start, false, p.volume, p.panning);
        }
    }
    return list;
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
    return notes.size() + extraEntryCount;
}

template <class Sink>
void Track::emitNoteData(Sink&& sink) const {
    // Five arrays, one after the other: positions (4 bytes per entry), then pitches, lengths,
    // volumes and panning (1 byte each). Each is built in a small buffer that is handed on when full.
    constexpr std::size_t bufferBytes = 1 << 14;
    std::array<std::uint8_t, bufferBytes> buffer;
    std::size_t used = 0;
    const auto put = [&](std::uint8_t byte) {
        if (used == bufferBytes) {
            sink(buffer.data(), used);
            used = 0;
        }
        buffer[used++] = byte;
    };
    // Calls entry(note, j) for entry j of every note whose values do not fit a packed note, and
    // packed(p) for every packed note, in order.
    const auto forEachEntry = [this](auto&& packed, auto&& entry) {
        for (const PackedNote& p : notes) {
            if (p.length != 0) {
                packed(p);
                continue;
            }
            const Note& note = unusualNotes[static_cast<std::size_t>(p.start)];
            const auto noteEntries = static_cast<std::size_t>(extraEntries(note)) + 1;
            for (std::size_t j = 0; j < noteEntries; ++j) entry(note, j);
        }
    };
    const auto putDword = [&](std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) put(static_cast<std::uint8_t>((bits >> shift) & 0xFFu));
    };
    forEachEntry([&](const PackedNote& p) { putDword(p.start); },
                 [&](const Note& note, std::size_t j) {
                     putDword(wrapAdd(note.getStartBeat(), static_cast<std::int32_t>(j)));
                 });
    // Beats after a note's own entry only change volume or panning; the rest is "unchanged".
    forEachEntry([&](const PackedNote& p) { put(p.pitch); },
                 [&](const Note& note, std::size_t j) { put(lowByte(j == 0 ? note.getPitch() : unchanged)); });
    // A length of exactly 0 plays as 1.
    forEachEntry([&](const PackedNote& p) { put(p.length); },
                 [&](const Note& note, std::size_t j) {
                     put(lowByte(j > 0 || note.getLength() == 0 ? 1 : note.getLength()));
                 });
    forEachEntry([&](const PackedNote& p) { put(p.volume); },
                 [&](const Note& note, std::size_t j) { put(lowByte(volumeEntry(note, j))); });
    forEachEntry([&](const PackedNote& p) { put(p.panning); },
                 [&](const Note& note, std::size_t j) { put(lowByte(panningEntry(note, j))); });
    if (used > 0) sink(buffer.data(), used);
}

void Track::appendBytes(Bytes& out) const {
    emitNoteData([&out](const std::uint8_t* bytes, std::size_t count) { out.insert(out.end(), bytes, bytes + count); });
}

void Track::writeBytes(support::OutputFile& file) const {
    emitNoteData([&file](const std::uint8_t* bytes, std::size_t count) { file.write(bytes, count); });
}

std::string Track::toHex() const {
    Bytes bytes;
    bytes.reserve(8 * entryCount());
    appendBytes(bytes);
    return toHexText(bytes);
}

}  // namespace compiler
