/*
 * Sets up the merge that next then runs: a cursor for each track with events, and their first
 * ticks in a sorted row or a heap.
 */
#include "converter/SoundingOrder.h"

#include <algorithm>

namespace converter {

SoundingOrder::SoundingOrder(const SmfFile& smf) {
    tracks_.reserve(smf.tracks.size());
    heap_.reserve(2 * smf.tracks.size() + 1);
    std::uint64_t offset = 0;
    for (const SmfTrack& track : smf.tracks) {
        if (!track.events.empty()) {
            heap_.push_back({offset + track.events.front().tick, tracks_.size()});
            tracks_.push_back({offset, track.events.data(), track.events.data() + track.events.size(), track.payloads});
        }
        // Format 2 alone goes on: with last ticks of 100 and 50, the third track starts at 150.
        if (smf.format != 2) continue;
        std::uint64_t last = 0;
        for (const SmfEvent& event : track.events) last = std::max<std::uint64_t>(last, event.tick);
        offset += last;
    }
    // In order, the tracks are a heap as well.
    inRow_ = heap_.size() <= mostInRow;
    if (!inRow_) std::make_heap(heap_.begin(), heap_.end(), After{});
    for (std::size_t i = 1; inRow_ && i < heap_.size(); ++i) {
        const Next taken = heap_[i];
        std::size_t at = i;
        for (; at > 0 && After{}(heap_[at - 1], taken); --at) heap_[at] = heap_[at - 1];
        heap_[at] = taken;
    }
    // Resized after the ordering, so the none entries stay behind the tracks. Without events one
    // remains, for next to read as the front.
    heap_.resize(2 * heap_.size() + 1);
}

}  // namespace converter
