#pragma once
// One track of a song: its notes in the order they were added, and the beat at which the next
// note or rest begins. Also writes the track's note data of the Organya file.

#include "compiler/Note.h"
#include "compiler/bytes.h"
#include "support/fileio.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace compiler {

// One block of memory that the tracks of a song share for their note lists: a song's notes fill
// one large buffer (backed by huge pages where the system offers them) instead of sixteen
// middle-sized ones that fault in page by page. Space is handed out in order; the latest piece
// can grow in place, and giving it back makes its room free again. Other pieces stay taken until
// the arena goes.
class NoteArena {
public:
    explicit NoteArena(std::size_t bytes);
    NoteArena(const NoteArena&) = delete;
    NoteArena& operator=(const NoteArena&) = delete;

    // Room for bytes, or nullptr when the arena has not that much left.
    void* take(std::size_t bytes);
    // Grows the latest piece p from bytes to newBytes in place; false (nothing changed) when p is
    // not the latest piece or the arena has not the room.
    bool extend(void* p, std::size_t bytes, std::size_t newBytes);
    // False when p is not the arena's; otherwise the piece is given back.
    bool give(void* p, std::size_t bytes);

private:
    std::unique_ptr<char[]> memory;
    std::size_t size;
    std::size_t used = 0;
};

// A growable list of plain values kept in a shared arena while it has room, on the heap
// otherwise (and always without an arena). A list that is the arena's latest piece grows in place,
// so a track read line by line never copies its notes.
template <class T>
class ArenaList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ArenaList() = default;
    explicit ArenaList(std::shared_ptr<NoteArena> a) : arena(std::move(a)) {}
    ArenaList(const ArenaList& other) : arena(other.arena) { append(other); }
    ArenaList(ArenaList&& other) noexcept
        : arena(std::move(other.arena)), items(other.items), count(other.count), capacity(other.capacity) {
        other.items = nullptr;
        other.count = other.capacity = 0;
    }
    ArenaList& operator=(const ArenaList& other) {
        if (this != &other) {
            ArenaList copy(other);
            swap(copy);
        }
        return *this;
    }
    ArenaList& operator=(ArenaList&& other) noexcept {
        ArenaList taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~ArenaList() { release(items, capacity); }

    void push_back(const T& value) {
        if (count == capacity) grow(count + 1);
        items[count++] = value;
    }
    void reserve(std::size_t n) {
        if (n > capacity) grow(n);
    }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

private:
    void swap(ArenaList& other) noexcept {
        std::swap(arena, other.arena);
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }
    void append(const ArenaList& other) {
        reserve(other.count);
        if (other.count > 0) std::memcpy(static_cast<void*>(items), other.items, other.count * sizeof(T));
        count = other.count;
    }
    void grow(std::size_t need) {
        constexpr std::size_t step = 4096;  // growth in place costs no copy: small steps waste little
        constexpr std::size_t most = static_cast<std::size_t>(-1) / sizeof(T) / 2;
        if (need > most) throw std::bad_alloc();
        if (arena && items && arena->extend(items, capacity * sizeof(T), (need + step) * sizeof(T))) {
            capacity = need + step;
            return;
        }
        const std::size_t newCapacity = need > 2 * capacity ? need : 2 * capacity;
        T* fresh = nullptr;
        if (arena) fresh = static_cast<T*>(arena->take(newCapacity * sizeof(T)));
        if (!fresh) {
            fresh = static_cast<T*>(::operator new(newCapacity * sizeof(T)));
            support::adviseHugePages(fresh, newCapacity * sizeof(T));
        }
        if (count > 0) std::memcpy(static_cast<void*>(fresh), items, count * sizeof(T));
        release(items, capacity);
        items = fresh;
        capacity = newCapacity;
    }
    void release(T* p, std::size_t n) {
        if (!p) return;
        if (arena && arena->give(p, n * sizeof(T))) return;
        ::operator delete(p);
    }

    std::shared_ptr<NoteArena> arena;
    T* items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

class Track {
public:
    // Bytes of note storage that a usual note takes (a track reserves this much per note line).
    static constexpr std::size_t bytesPerNote = 8;
    // An empty track whose first note will start at beat sBeat.
    explicit Track(std::int32_t sBeat);
    // The same, keeping its notes in arena while it has room.
    Track(std::int32_t sBeat, std::shared_ptr<NoteArena> arena);

    // Appends a note starting at the current beat, then moves the beat on by length.
    void addNote(std::int32_t pitch, std::int32_t length, const std::vector<std::int32_t>& volume,
                 const std::vector<std::int32_t>& panning);
    // The same with one volume and one panning value.
    void addNote(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning);
    // Moves the beat on by l (back when l is negative); stores nothing.
    void addRest(std::int32_t l);
    void setStartingBeat(std::int32_t s);
    std::int32_t getStartingBeat() const { return startingBeat; }
    std::int32_t getLastNotePitch() const { return lastNotePitch; }
    bool isEmpty() const { return notes.empty(); }
    std::size_t noteCount() const { return notes.size(); }
    // A copy of the note list.
    std::vector<Note> getNotes() const;

    // Entries in each of the five note data arrays: one per note, plus the extra beats of notes
    // with more than one volume or panning value.
    std::size_t entryCount() const;
    // Appends the note data (positions, pitches, lengths, volumes, panning) to out.
    void appendBytes(Bytes& out) const;
    // Writes the same note data to file, in pieces.
    void writeBytes(support::OutputFile& file) const;
    // The note data as hex text; empty for a track without notes.
    std::string toHex() const;

private:
    // A note as song texts almost always give it: pitch, volume and panning in 0..255 and length
    // in 1..255, so its four values are exactly the bytes the file stores, plus its start. Any
    // other note is kept whole in unusualNotes and stands here with length 0 and its index there
    // in place of the start. Eight bytes a note keep a million-note song small.
    struct PackedNote {
        std::int32_t start;  // beat, or the index in unusualNotes when length is 0
        std::uint8_t pitch;
        std::uint8_t length;
        std::uint8_t volume;
        std::uint8_t panning;
    };
    static_assert(sizeof(PackedNote) == bytesPerNote);

    static std::int32_t min(std::int32_t a, std::int32_t b);
    static std::int32_t max(std::int32_t a, std::int32_t b);
    // Further entries a note takes after its own: one per extra volume/panning value, at most
    // one per beat of its length.
    static std::int32_t extraEntries(const Note& note);
    // Appends note, keeping it packed when its values allow.
    void store(Note&& note);
    // Hands the note data to sink(const std::uint8_t* bytes, std::size_t count) in pieces, in
    // file order.
    template <class Sink>
    void emitNoteData(Sink&& sink) const;

    ArenaList<PackedNote> notes;
    std::vector<Note> unusualNotes;
    std::size_t extraEntryCount = 0;  // sum of extraEntries over the notes
    std::int32_t startingBeat;        // beat at which the next note or rest begins
    std::int32_t lastNotePitch = 0;   // pitch of the latest added note; 0 before the first
};

}  // namespace compiler
