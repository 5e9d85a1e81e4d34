#include "converter/SoundingOrder.h"

#include <algorithm>
#include <utility>

namespace converter {

SoundingOrder::SoundingOrder(const SmfFile& smf) {
    tracks_.reserve(smf.tracks.size());
    std::uint64_t offset = 0;
    for (const SmfTrack& track : smf.tracks) {
        if (!track.events.empty()) tracks_.push_back({offset + track.events.front().tick, offset, track.events});
        if (smf.format != 2) continue;
        std::uint64_t last = 0;
        for (const SmfEvent& event : track.events) last = std::max<std::uint64_t>(last, event.tick);
        offset += last;
    }
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        order_.push_back(t);
        for (std::size_t o = order_.size() - 1; o > 0 && after(order_[o - 1], order_[o]); --o)
            std::swap(order_[o - 1], order_[o]);
    }
}

}  // namespace converter
