#include "converter/Releases.h"

#include "converter/Fall.h"
#include "converter/ProgramReleases.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace converter {

namespace {

// The last step any note of the tracks sounds.
template <typename Tracks>
std::int32_t lastEnd(const Tracks& tracks) {
    std::int32_t last = 0;
    for (const TrackState& track : tracks) last = std::max(last, track.lastEnd);
    return last;
}

// Appends note to out, then, where it was cut to the longest note the file holds and its
// instrument does not die away, the notes that carry it on at its key: each as long as the file
// holds, up to its real end, the track's next note at next, end (where there is one) and room
// notes. True when any was added.
bool appendCarried(std::vector<Placed>& out, const Placed& note, const Performance& song, double stepMicros,
                   std::int32_t next, std::int32_t end, std::int64_t room) {
    out.push_back(note);
    constexpr std::int32_t longest = support::songformat::maxLength;
    if (note.length != longest || note.sinceStart != 0 || diesAway(note.program)) return false;
    std::int32_t last = std::min(next, stepOf(song.notes[static_cast<std::size_t>(note.index)].endMicros, stepMicros));
    if (end >= 0) last = std::min(last, end);
    bool carried = false;
    for (std::int32_t at = note.start + longest; at < last && room > 0; at += longest, --room) {
        Placed piece = note;
        piece.start = at;
        piece.length = static_cast<std::uint8_t>(std::min(longest, last - at));
        piece.sinceStart = static_cast<std::uint8_t>(longest);  // as far from its start as the byte holds
        out.push_back(piece);
        carried = true;
    }
    return carried;
}

}  // namespace

void carryLongNotes(MelodyTracks& melody, const Performance& song, double stepMicros, std::int32_t end,
                    std::int32_t maxNotes, ArrangeReport& report) {
    std::vector<Placed> notes;
    for (TrackState& track : melody) {
        const auto cut = [](const Placed& note) { return note.length == support::songformat::maxLength; };
        if (std::none_of(track.notes.begin(), track.notes.end(), cut)) continue;
        notes.clear();
        std::int32_t carried = 0;
        const auto count = static_cast<std::int64_t>(track.notes.size());
        for (std::int64_t n = 0; n < count; ++n) {
            const std::int32_t next = n + 1 < count ? track.notes[static_cast<std::size_t>(n + 1)].start
                                                    : std::numeric_limits<std::int32_t>::max();
            // Room for the notes still to come stays: none of them is left out for a carried one.
            const std::int64_t room = maxNotes - static_cast<std::int64_t>(notes.size()) - (count - n);
            if (appendCarried(notes, track.notes[static_cast<std::size_t>(n)], song, stepMicros, next, end, room)) ++carried;
        }
        if (carried == 0) continue;
        report.carried += carried;
        report.carryNotes += static_cast<std::int32_t>(notes.size() - track.notes.size());
        track.notes.swap(notes);
        track.lastEnd = track.notes.back().start + track.notes.back().length;
    }
}

void holdReleases(MelodyTracks& melody, const DrumTracks& drums, double stepMicros, std::int32_t end,
                  ArrangeReport& report) {
    if (end < 0) end = std::max(lastEnd(melody), lastEnd(drums));
    for (TrackState& track : melody) {
        for (std::size_t n = 0; n < track.notes.size(); ++n) {
            Placed& note = track.notes[n];
            const std::int32_t ms = programReleaseMs[static_cast<std::size_t>(note.program % programReleaseMs.size())];
            if (ms == 0) continue;
            const std::int32_t next = n + 1 < track.notes.size() ? std::min(track.notes[n + 1].start, end) : end;
            const std::int32_t room = std::min(next - (note.start + note.length), support::songformat::maxLength - note.length);
            const std::int32_t added = std::min(room, stepOf(ms * 1000.0, stepMicros));
            if (added <= 0) continue;
            note.length = static_cast<std::uint8_t>(note.length + added);  // room keeps it within maxLength
            ++report.heldOn;
        }
        if (!track.notes.empty()) track.lastEnd = track.notes.back().start + track.notes.back().length;
    }
}

}  // namespace converter
