#pragma once
// One track of a song: its notes in the order they were added, and the beat at which the next
// note or rest begins. Also gives the track's note data of the Organya file.

#include "compiler/Note.h"
#include "compiler/OrganyaFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace compiler {

class Track {
public:
    // An empty track whose first note will start at beat sBeat.
    explicit Track(std::int32_t sBeat);

    // Appends a note starting at the current beat, then moves the beat on by length.
    void addNote(std::int32_t pitch, std::int32_t length, std::vector<std::int32_t> volume,
                 std::vector<std::int32_t> panning);
    // The same with the lists viewed: the track keeps copies, so a reader can reuse its own.
    void addNote(std::int32_t pitch, std::int32_t length, std::span<const std::int32_t> volume,
                 std::span<const std::int32_t> panning);
    // The same with one volume and one panning value, the form of every song text note.
    void addNote(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning) {
        if (!entryKeepsValues(pitch, length, volume, panning)) wide.push_back({notes.size(), pitch, length, volume, panning});
        notes.push_back(entryOf(startingBeat, pitch, length, volume, panning));
        startingBeat = wrapAdd(startingBeat, length);
        lastNotePitch = pitch;
    }
    // The same for values that their entry keeps whole (entryKeepsValues), as nearly every note's.
    void addKeptNote(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning) {
        notes.push_back({startingBeat, static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(length),
                         static_cast<std::uint8_t>(volume), static_cast<std::uint8_t>(panning)});
        startingBeat = wrapAdd(startingBeat, length);
        lastNotePitch = pitch;
    }
    // Makes room for n more notes, so that adding them copies no notes.
    void reserve(std::size_t n) { notes.reserve(notes.size() + n); }
    // Moves the beat on by l (back when l is negative); stores nothing.
    void addRest(std::int32_t l) { startingBeat = wrapAdd(startingBeat, l); }
    void setStartingBeat(std::int32_t s);
    std::int32_t getStartingBeat() const { return startingBeat; }
    std::int32_t getLastNotePitch() const { return lastNotePitch; }
    bool isEmpty() const { return notes.empty(); }
    std::size_t noteCount() const { return notes.size(); }
    // A copy of the note list.
    std::vector<Note> getNotes() const;

    // Entries in each of the five note data arrays: one per note, plus one per further beat of
    // a note with several volume or panning values.
    std::size_t entryCount() const { return notes.size() + extraEntries; }
    // Writes the track's note data of the Organya file at out: bytesPerEntry * entryCount() bytes.
    void putNoteData(char* out) const;
    // The note data as hex text; empty for a track without notes.
    std::string toHex() const;

private:
    // a + b as 32-bit arithmetic wraps it: the beat of a song wraps so.
    static std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }

    // The volume and panning lists of a note that has other than one value in either, held in
    // listValues: the volumes from volumeFrom, then the panning values.
    struct ValueLists {
        std::size_t note;     // index in notes
        std::size_t further;  // entries after the note's own
        std::size_t volumeFrom;
        std::size_t volumeCount;
        std::size_t panningCount;
    };
    std::span<const std::int32_t> volumeOf(const ValueLists& values) const {
        return std::span(listValues).subspan(values.volumeFrom, values.volumeCount);
    }
    std::span<const std::int32_t> panningOf(const ValueLists& values) const {
        return std::span(listValues).subspan(values.volumeFrom + values.volumeCount, values.panningCount);
    }

    // The values of a note that its entry does not keep whole.
    struct WideValues {
        std::size_t note;  // index in notes
        std::int32_t pitch;
        std::int32_t length;
        std::int32_t volume;
        std::int32_t panning;
    };

    std::vector<NoteEntry> notes;  // one per note: its own entry of the file
    std::vector<WideValues> wide;   // the rare notes whose entries cut their values, in note order
    std::vector<ValueLists> lists;  // the rare notes with lists, in note order
    std::vector<std::int32_t> listValues;  // the values of their lists, one after the other
    std::size_t extraEntries = 0;   // further entries of the notes with lists
    std::int32_t startingBeat;      // beat at which the next note or rest begins
    std::int32_t lastNotePitch = 0;  // pitch of the latest added note; 0 before the first
};

}  // namespace compiler
