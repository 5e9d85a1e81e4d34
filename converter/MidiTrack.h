#pragma once
// A channel track: the notes and rests of one track of the event listing, kept in sixteen lists
// by MIDI channel, and the two passes that turn tick lengths into small whole numbers.

#include "converter/Note.h"
#include "converter/SongText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace converter {

class TrackBuilder;

class MidiTrack {
public:
    static constexpr std::int32_t channelCount = 16;

    MidiTrack() = default;

    // Number of entries, notes and rests, in all sixteen channels.
    std::int32_t length() const;

    // Appends a copy of note to channel chan; a channel outside 0..15 takes nothing.
    void addToChannel(std::int32_t chan, const Note& note);

    // Ends the latest entry of value pitch in channel chan (rests have value 0): its length
    // becomes time minus its start. Returns the changed entry, or an entry of -1, -1, -1 when
    // nothing matched (a channel outside 0..15 never matches).
    Note modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time);

    // First pass: divides every positive length by the gcd of all positive lengths.
    void changeNoteLengths();

    // Second pass: divides every positive length by the shortest positive length (at most 900000).
    void changeNoteLengthsAgain();

    // Appends the track block to song: one line per entry of channels 0 to 15 in order, a length
    // of -1 written as 1; entries of length 0 or below -1 cannot be played and are left out.
    void toText(SongText& song) const;

    // The entries of channel chan, in order (none outside 0..15).
    const std::vector<Note>& getChannel(std::int32_t chan) const;

private:
    friend class TrackBuilder;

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
    // Remembers index as that of the latest entry of value in channel chan.
    void rememberLatest(std::int32_t chan, std::int32_t value, std::int32_t index);
    // The divisor of both normalisation passes at once, for lengths whose gcd (folded with g) and
    // shortest positive length are given (any divisor will do when there is no positive length).
    static std::int32_t normalisingDivisor(std::int32_t lengthGcd, std::int32_t shortest);
    // Index of the latest entry of value in channel chan, or -1.
    std::int32_t latest(std::int32_t chan, std::int32_t value) const;

    std::array<std::vector<Note>, channelCount> channels;
    // Index of the latest entry of each value in each channel, so that a note-off finds the
    // entry it ends at once instead of walking back through a long channel; -1 = none. MIDI
    // pitches by value (each channel's list as long as its highest pitch needs), others apart.
    std::array<std::vector<std::int32_t>, channelCount> latestPitch;
    std::unordered_map<std::int64_t, std::int32_t> latestOther;
};

// A channel track while the listing reader fills it. The channels a track uses take lists of a
// pool in the order they are first used, so that a listing whose tracks use other channels needs
// no more lists than a track uses; the lists' memory serves track after track, and they are copied
// into the channels at their final sizes when the track is complete. The calls made for every
// event of the listing are defined here, so that the reader's loop makes no call for them.
class TrackBuilder {
public:
    TrackBuilder() { latestPitch.fill(-1); }
    // The channels point into the builder's own pool.
    TrackBuilder(const TrackBuilder&) = delete;
    TrackBuilder& operator=(const TrackBuilder&) = delete;

    // Number of entries, as MidiTrack::length.
    std::int32_t length() const { return count; }

    // As MidiTrack::addToChannel.
    void addToChannel(std::int32_t chan, const Note& note) {
        if (chan < 0 || chan >= MidiTrack::channelCount) return;
        std::vector<Note>*& list = lists[static_cast<std::size_t>(chan)];
        if (!list) list = &pool[used++];
        const auto place = static_cast<std::int32_t>(list->size());
        const std::size_t slot = pitchSlot(chan, note.getValue());
        if (slot < latestPitch.size()) {
            latestPitch[slot] = place;
        } else {
            rememberOther(chan, note.getValue(), place);
        }
        list->push_back(note);
        ++count;
    }

    // As MidiTrack::modifyLastNoteWithPitch, without the changed entry.
    void modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time) {
        if (chan < 0 || chan >= MidiTrack::channelCount) return;
        const std::size_t slot = pitchSlot(chan, pitch);
        const std::int32_t place = slot < latestPitch.size() ? latestPitch[slot] : latestOther(chan, pitch);
        // A channel with a latest entry has its list.
        if (place >= 0) (*lists[static_cast<std::size_t>(chan)])[static_cast<std::size_t>(place)].endAt(time);
    }

    // The track that the same calls would have made of a MidiTrack; the builder starts again empty.
    MidiTrack take();

    // The same track after MidiTrack::changeNoteLengths and changeNoteLengthsAgain.
    MidiTrack takeNormalised();

    // Those two passes on the entries so far, which take() then gives as they are.
    void normalise();

    // Appends the block of the track to song as MidiTrack::toText would, when every character it
    // puts stays before limit, a position in the song's memory; otherwise the song is left as it
    // was, and false.
    bool writeBlock(SongText& song, std::size_t limit) const;

    // Starts again empty, as take() does, without making the track.
    void clear();

private:
    static constexpr std::size_t pitchValues = 128;
    static constexpr std::size_t channelPitches = MidiTrack::channelCount * pitchValues;

    // The place of value in latestPitch, past its end for a value outside the MIDI pitches.
    static std::size_t pitchSlot(std::int32_t chan, std::int32_t value) {
        if (value < 0 || value >= static_cast<std::int32_t>(pitchValues)) return channelPitches;
        return static_cast<std::size_t>(chan) * pitchValues + static_cast<std::size_t>(value);
    }
    // Remembers place as that of the latest entry of value, outside the MIDI pitches, in chan.
    void rememberOther(std::int32_t chan, std::int32_t value, std::int32_t place);
    // Place of the latest entry of value, outside the MIDI pitches, in channel chan, or -1.
    std::int32_t latestOther(std::int32_t chan, std::int32_t value) const;

    std::array<std::vector<Note>, MidiTrack::channelCount> pool;  // the lists, in order of use
    std::size_t used = 0;                                         // lists of the pool in use
    std::array<std::vector<Note>*, MidiTrack::channelCount> lists{};  // of each channel; null = none yet
    std::int32_t count = 0;                                       // entries in all lists
    // The place of the latest entry of each MIDI pitch in each channel (channel by channel), as
    // one table that needs no growing; -1 = none. Other values apart, by otherValueKey.
    std::array<std::int32_t, channelPitches> latestPitch{};
    std::unordered_map<std::int64_t, std::int32_t> latestOthers;
};

}  // namespace converter
