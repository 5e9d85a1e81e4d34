#pragma once
// One track of a song: its notes in the order they were added, and the beat at which the next
// note or rest begins. Also writes the track's note data of the Organya file.

#include "compiler/Note.h"
#include "compiler/bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compiler {

class Track {
public:
    // An empty track whose first note will start at beat sBeat.
    explicit Track(std::int32_t sBeat);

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

    std::vector<Note> notes;
    std::int32_t startingBeat;      // beat at which the next note or rest begins
    std::int32_t lastNotePitch = 0;  // pitch of the latest added note; 0 before the first
};

}  // namespace compiler
