#pragma once
// One track of a song: its notes in the order they were added, and the beat at which the next
// note or rest begins. Also writes the track's note data of the Organya file.

#include "compiler/Note.h"
#include "compiler/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace compiler {

// One block of memory that the tracks of a song share for their note lists: a song's notes fill
// one large buffer (backed by huge pages where the system offers them) instead of sixteen
// middle-sized ones that fault in page by page. Space is handed out in order; giving back the
// latest piece makes its room free again, other pieces stay taken until the arena goes.
class NoteArena {
public:
    explicit NoteArena(std::size_t bytes);
    NoteArena(const NoteArena&) = delete;
    NoteArena& operator=(const NoteArena&) = delete;

    // Room for bytes, or nullptr when the arena has not that much left.
    void* take(std::size_t bytes);
    // False when p is not the arena's; otherwise the piece is given back.
    bool give(void* p, std::size_t bytes);

private:
    std::unique_ptr<char[]> memory;
    std::size_t size;
    std::size_t used = 0;
};

// Allocates from a shared arena while it has room, from the heap otherwise (and always without
// an arena).
template <class T>
class NoteAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    NoteAllocator() = default;
    explicit NoteAllocator(std::shared_ptr<NoteArena> a) : arena(std::move(a)) {}
    template <class U>
    NoteAllocator(const NoteAllocator<U>& other) : arena(other.arena) {}

    T* allocate(std::size_t n) {
        if (arena && n <= static_cast<std::size_t>(-1) / sizeof(T)) {
            if (void* p = arena->take(n * sizeof(T))) return static_cast<T*>(p);
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        if (arena && arena->give(p, n * sizeof(T))) return;
        std::allocator<T>{}.deallocate(p, n);
    }
    friend bool operator==(const NoteAllocator& a, const NoteAllocator& b) { return a.arena == b.arena; }

    std::shared_ptr<NoteArena> arena;
};

class Track {
public:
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
    // Makes room for n notes in all, so a long track grows without repeated copying.
    void reserveNotes(std::size_t n);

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
    // The note data as hex text; empty for a track without notes.
    std::string toHex() const;

private:
    static std::int32_t min(std::int32_t a, std::int32_t b);
    static std::int32_t max(std::int32_t a, std::int32_t b);
    // Further entries a note takes after its own: one per extra volume/panning value, at most
    // one per beat of its length.
    static std::int32_t extraEntries(const Note& note);

    std::vector<Note, NoteAllocator<Note>> notes;
    std::int32_t startingBeat;      // beat at which the next note or rest begins
    std::int32_t lastNotePitch = 0;  // pitch of the latest added note; 0 before the first
};

}  // namespace compiler
