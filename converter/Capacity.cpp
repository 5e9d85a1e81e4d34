/*
 * Brings each track down to cap notes in two passes over the same span. The first pass cuts the
 * tail off a full track and hands it to an empty spare one, which may be cut again in turn; the
 * second drops notes from tracks that found no taker. Both passes keep the order of the notes and
 * renew lastStart and lastEnd through refresh.
 */
#include "converter/Capacity.h"

#include <algorithm>
#include <vector>

namespace converter {

namespace {

constexpr auto cap = static_cast<std::size_t>(maxTrackEvents);

void refresh(TrackState& track) {
    track.lastStart = track.notes.empty() ? -1 : track.notes.back().start;
    track.lastEnd = track.notes.empty() ? 0 : track.notes.back().start + track.notes.back().length;
}

// The first empty track that may take notes, or tracks.size().
std::size_t emptyTrack(std::span<TrackState> tracks, std::span<const bool> spare) {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (i < spare.size() && spare[i] && tracks[i].notes.empty()) return i;
    return tracks.size();
}

// Leaves out the notes of track beyond cap that matter least; answers how many.
std::int32_t thin(TrackState& track) {
    // The track must hold more than cap notes: the subtraction is unsigned and would wrap.
    const std::size_t excess = track.notes.size() - cap;
    std::vector<std::size_t> order(track.notes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(excess), order.end(),
                     [&](std::size_t a, std::size_t b) {
                         const Placed& x = track.notes[a];
                         const Placed& y = track.notes[b];
                         if (x.volume != y.volume) return x.volume < y.volume;
                         if (x.length != y.length) return x.length < y.length;
                         // The index settles full ties, so the choice of notes doesn't depend on
                         // how nth_element moves them.
                         return a > b;
                     });
    std::vector<bool> dropped(track.notes.size(), false);
    for (std::size_t i = 0; i < excess; ++i) dropped[order[i]] = true;
    std::vector<Placed> kept;
    kept.reserve(cap);
    for (std::size_t i = 0; i < track.notes.size(); ++i)
        if (!dropped[i]) kept.push_back(track.notes[i]);
    track.notes = std::move(kept);
    refresh(track);
    return static_cast<std::int32_t>(excess);
}

}  // namespace

CapCounts capTracks(std::span<TrackState> tracks, std::span<const bool> spare, std::span<std::int32_t> takenFrom) {
    CapCounts counts;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // The taker becomes the next track to cut: with two spare tracks, 10000 notes end as 4096,
        // 4096 and 1808. takenFrom thus names the track just before in the chain, not its head.
        for (std::size_t from = t; tracks[from].notes.size() > cap;) {
            const std::size_t to = emptyTrack(tracks, spare);
            if (to == tracks.size()) break;
            TrackState& full = tracks[from];
            TrackState& taker = tracks[to];
            taker.notes.assign(full.notes.begin() + static_cast<std::ptrdiff_t>(cap), full.notes.end());
            if (to < takenFrom.size()) takenFrom[to] = static_cast<std::int32_t>(from);
            full.notes.resize(cap);
            refresh(full);
            refresh(taker);
            counts.moved += static_cast<std::int32_t>(taker.notes.size());
            from = to;
        }
    }
    // Thinning waits until all tracks are split, so notes are lost only when no spare track is
    // left.
    for (TrackState& track : tracks)
        if (track.notes.size() > cap) counts.thinned += thin(track);
    return counts;
}

}  // namespace converter
