#pragma once
// A channel track: the notes and rests of one track of the event listing, kept in sixteen lists
// by MIDI channel, and the two passes that turn tick lengths into small whole numbers.

#include "converter/Note.h"
#include "support/fileio.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <string>
#include <vector>

namespace converter {

// The entries of one channel, in order: a list in chunks of 1024 entries. Chunks never move, so a
// growing list copies nothing, and they are cut from large shared blocks (backed by huge pages
// where the system offers them) that are faulted in a few large pages at a time.
class ChannelList {
public:
    template <bool isConst>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Note;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<isConst, const Note*, Note*>;
        using reference = std::conditional_t<isConst, const Note&, Note&>;
        using List = std::conditional_t<isConst, const ChannelList, ChannelList>;

        Iterator() = default;
        Iterator(List* l, std::size_t i) : list(l), index(i) {}
        reference operator*() const { return (*list)[index]; }
        pointer operator->() const { return &(*list)[index]; }
        Iterator& operator++() { ++index; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++index; return old; }
        Iterator& operator--() { --index; return *this; }
        Iterator operator--(int) { Iterator old = *this; --index; return old; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index == b.index; }
        // Distance in entries, as a vector's iterators give it.
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index) - static_cast<difference_type>(b.index);
        }

    private:
        List* list = nullptr;
        std::size_t index = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    ChannelList() = default;
    ChannelList(const ChannelList& other);
    ChannelList& operator=(const ChannelList& other);
    ChannelList(ChannelList&& other) noexcept;
    ChannelList& operator=(ChannelList&& other) noexcept;
    ~ChannelList();

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void push_back(const Note& note);
    Note& operator[](std::size_t i) { return chunks[i / chunkNotes][i % chunkNotes]; }
    const Note& operator[](std::size_t i) const { return chunks[i / chunkNotes][i % chunkNotes]; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }
    std::reverse_iterator<iterator> rbegin() { return std::reverse_iterator<iterator>(end()); }
    std::reverse_iterator<iterator> rend() { return std::reverse_iterator<iterator>(begin()); }
    std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator<const_iterator>(end()); }
    std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator<const_iterator>(begin()); }

    static constexpr std::size_t chunkNotes = 1024;

private:
    void release();

    std::vector<Note*> chunks;
    std::size_t count = 0;
};

class MidiTrack {
public:
    static constexpr std::int32_t channelCount = 16;

    MidiTrack() = default;

    // Number of entries, notes and rests, in all sixteen channels.
    std::int32_t length() const;

    // Appends a copy of note to channel chan; a channel outside 0..15 takes nothing.
    // Returns the entry's index in its channel, or -1 when nothing was added.
    std::int32_t addToChannel(std::int32_t chan, const Note& note);

    // Ends the entry at index in channel chan, as modifyLastNoteWithPitch does for the entry it
    // finds; the reader uses it with the index it remembered for the pitch. Returns the entry,
    // or the -1, -1, -1 entry when there is no such entry.
    Note endEntry(std::int32_t chan, std::int32_t index, std::int32_t time);

    // Ends the latest entry of value pitch in channel chan: its length becomes time minus its
    // start. Returns the changed entry, or an entry of -1, -1, -1 when nothing matched
    // (a channel outside 0..15 never matches).
    Note modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time);

    // First pass: divides every positive length by the gcd of all positive lengths.
    void changeNoteLengths();

    // Second pass: divides every positive length by the shortest positive length (at most 900000).
    void changeNoteLengthsAgain();

    // The song-text track block: "track {", one line per written entry, "}", each ended by "\r\n".
    std::string toText() const;

    // Exact size of toText() in characters.
    std::size_t textSize() const;

    // Appends toText() to out.
    void appendText(std::string& out) const;

    // Writes toText() at out, which has room for textSize() characters; returns the end.
    char* writeText(char* out) const;

    // Writes toText() to file as a file stores it in text mode: each "\n" as "\r\n".
    void writeStoredText(support::OutputFile& file) const;

    // Copy of the entries of channel chan, in order (empty outside 0..15).
    std::vector<Note> getChannel(std::int32_t chan) const;

private:
    // Hands the block text to out (put, room, advance); stored: every line end as in a file.
    template <class Out>
    void emitText(Out& out, bool stored) const;
    // Euclid's algorithm on truncating remainders; gcd(a, 0) is a.
    static std::int32_t gcd(std::int32_t a, std::int32_t b);
    // gcd in which -1 stands for a missing value.
    static std::int32_t g(std::int32_t a, std::int32_t b);
    // gcd of the lengths that take part in normalisation, folded with g from the last length
    // back to the first; -1 when there are none.
    std::int32_t findNoteLengthGcd() const;
    // Shortest length that takes part in normalisation, or 900000 when none is shorter.
    std::int32_t getMinNoteLength() const;
    // Divides every length that takes part in normalisation by divisor (positive divisors only).
    void divideLengths(std::int32_t divisor);

    std::array<ChannelList, channelCount> channels;
};

}  // namespace converter
