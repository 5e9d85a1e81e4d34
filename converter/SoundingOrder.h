#pragma once
// The order in which the events of a decoded MIDI file sound: every track's events merged by
// tick, one event at a time.

#include "converter/MidiFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace converter {

// An event with the tick it sounds at, counted from the start of the song, and the track it
// comes from.
struct TimedEvent {
    std::uint64_t tick;
    const SmfEvent* event;
    std::size_t track;  // among the tracks with events
};

// All events of all tracks in the order they sound; at one tick, in track order and then file
// order. Format 2 tracks are independent sequences, so they play one after another. Each track's
// events are already in time order, so the next event is always the earliest of the tracks'
// next ones: the order a stable sort by tick gives, taken one event at a time from a heap of the
// tracks (a file may hold 65,535 of them), without a merged copy of every event.
class SoundingOrder {
public:
    // The order of smf's events; smf holds at most 65,536 tracks, as a file does (its header
    // counts them in 16 bits).
    explicit SoundingOrder(const SmfFile& smf);
    // Takes the next event into timed; false, with timed left as it was, when every event has been
    // taken. Inline: it is called once per event of the song.
    bool next(TimedEvent& timed);
    // The data bytes of the event just taken from track, one that has them (hasPayload): asked
    // for each such event in turn. A track put together without its payloads gives none.
    std::string_view payload(std::size_t track) {
        std::span<const std::string_view>& payloads = tracks_[track].payloads;
        if (payloads.empty()) return {};
        const std::string_view taken = payloads.front();
        payloads = payloads.subspan(1);
        return taken;
    }

private:
    struct Track {
        std::uint64_t offset;  // added to the track's ticks
        const SmfEvent* next;  // the first of the events not yet taken
        const SmfEvent* end;   // past the last
        std::span<const std::string_view> payloads;  // of those not yet taken
    };
    // A track by the tick of its next event: the tick above the track's number, in one number
    // that orders them both at once. At most 65,536 tracks of fewer than 2^32 ticks each keep
    // even format 2 tracks, played one after another, below 2^48 ticks. A track with no events
    // left, and none at all, sound after every other.
    struct Next {
        static constexpr std::uint32_t trackBits = 16;
        static constexpr std::uint64_t noneKey = ~std::uint64_t{0};
        std::uint64_t key = noneKey;
        Next() = default;
        Next(std::uint64_t tick, std::size_t track) : key(tick << trackBits | track) {}
        std::uint64_t tick() const { return key >> trackBits; }
        std::size_t track() const { return static_cast<std::size_t>(key & ((1U << trackBits) - 1)); }
    };
    // Whether a's next event sounds after b's: later, or at one tick in a later track. The heap
    // keeps the track that sounds first on top. A type, not a function, so that the heap's steps
    // take it inline; a comparison of one number, not a branch on the ticks' equality.
    struct After {
        bool operator()(const Next& a, const Next& b) const { return a.key > b.key; }
    };

    // The track just taken goes back in its place: a few tracks are kept in order, by moving
    // past it the ones that sound before it; many in a heap.
    void sink(Next moved);
    void sinkInHeap(Next moved);

    std::vector<Track> tracks_;
    // Up to this many tracks with events are kept in order: a track's next event mostly sounds
    // just after one or two of the others' (few tracks sound at once, even in a file of many),
    // which a step along the row passes more cheaply than a step down the heap.
    static constexpr std::size_t mostInRow = 32;
    bool inRow_ = false;
    // The tracks with events, the one that sounds first on top (in order, when inRow_); a track
    // stays when its events run out, and sinks. Past them come as many that are none, so that
    // every track has two below it: the steps test no size, as none of those ever moves.
    std::vector<Next> heap_;
};

inline bool SoundingOrder::next(TimedEvent& timed) {
    const Next first = heap_.front();
    if (first.key == Next::noneKey) return false;
    const std::size_t number = first.track();
    Track& track = tracks_[number];
    timed = {first.tick(), track.next, number};
    ++track.next;
    // The track's next event goes down the heap as far as the others sound before it: mostly
    // not far, as a track's events tend to follow each other.
    sink(track.next == track.end ? Next() : Next(track.offset + track.next->tick, number));
    return true;
}

inline void SoundingOrder::sink(Next moved) {
    if (!inRow_) {
        sinkInHeap(moved);
        return;
    }
    std::size_t at = 0;
    for (; After{}(moved, heap_[at + 1]); ++at) heap_[at] = heap_[at + 1];
    heap_[at] = moved;
}

inline void SoundingOrder::sinkInHeap(Next moved) {
    std::size_t at = 0;
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (After{}(heap_[child], heap_[child + 1])) ++child;
        if (!After{}(moved, heap_[child])) break;
        heap_[at] = heap_[child];
        at = child;
    }
    heap_[at] = moved;
}

}  // namespace converter
