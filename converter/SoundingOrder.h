#pragma once
// The order in which the events of a decoded MIDI file sound: every track's events merged by
// tick, one event at a time.

#include "converter/MidiFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace converter {

// An event with the tick it sounds at, counted from the start of the song.
struct TimedEvent {
    std::uint64_t tick;
    const SmfEvent* event;
};

// All events of all tracks in the order they sound; at one tick, in track order and then file
// order. Format 2 tracks are independent sequences, so they play one after another. Each track's
// events are already in time order, so the next event is always the earliest of the tracks'
// next ones: the order a stable sort by tick gives, taken one event at a time, without a merged
// copy of every event.
class SoundingOrder {
public:
    explicit SoundingOrder(const SmfFile& smf);
    // Takes the next event into timed; false when every event has been taken. Inline: it is called
    // once per event of the song.
    bool next(TimedEvent& timed);

private:
    struct Track {
        std::uint64_t tick;  // of its next event
        std::uint64_t offset;  // added to the track's ticks
        std::span<const SmfEvent> events;  // those not yet taken
    };

    // Whether track a's next event comes after track b's: later, or at one tick in a later track.
    bool after(std::size_t a, std::size_t b) const;

    std::vector<Track> tracks_;       // those with events
    std::vector<std::size_t> order_;  // the tracks with events left, in the order their next events sound
};

inline bool SoundingOrder::next(TimedEvent& timed) {
    if (order_.empty()) return false;
    Track& track = tracks_[order_.front()];
    timed = {track.tick, track.events.data()};
    track.events = track.events.subspan(1);
    if (track.events.empty()) {
        order_.erase(order_.begin());
        return true;
    }
    track.tick = track.offset + track.events.front().tick;
    // The track moves back past those whose next events now come before its own.
    for (std::size_t o = 0; o + 1 < order_.size() && after(order_[o], order_[o + 1]); ++o)
        std::swap(order_[o], order_[o + 1]);
    return true;
}

inline bool SoundingOrder::after(std::size_t a, std::size_t b) const {
    return tracks_[a].tick > tracks_[b].tick || (tracks_[a].tick == tracks_[b].tick && a > b);
}

}  // namespace converter
