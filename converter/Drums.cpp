#include "converter/Drums.h"

#include "converter/Timing.h"

#include <algorithm>
#include <utility>

namespace converter {

namespace {

struct DrumGroup {
    std::int32_t instrument;                                  // Organya percussion sample
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // MIDI drum key -> Organya key
};

// The eight percussion tracks. Key 27 plays a sample at about its recorded rate (27 x 800 + 100
// samples per second against 22,050); drums of one group differ by a few keys around it.
const std::array<DrumGroup, drumTrackCount>& drumGroups() {
    static const std::array<DrumGroup, drumTrackCount> groups = {{
        {0, {{35, 24}, {36, 27}}},                                    // bass drums: bass drum 1
        {2, {{38, 27}, {40, 30}, {37, 33}, {39, 31}}},                // snares, side stick, clap: snare 1
        {5, {{42, 27}, {44, 25}}},                                    // closed and pedal hi-hat
        {6, {{46, 27}}},                                              // open hi-hat
        {11, {{41, 23}, {43, 26}, {45, 29}}},                         // low toms: tom 2
        {4, {{47, 25}, {48, 28}, {50, 31}}},                          // high toms: tom 1
        {7, {{49, 27}, {57, 30}, {52, 24}, {55, 34}, {51, 36}, {59, 36}, {53, 40}}},  // cymbals: crash
        {8, {}},                                                      // everything else: percussion 1
    }};
    return groups;
}

constexpr std::int32_t otherPercussion = 7;
constexpr std::int32_t recordedRateKey = 27;
constexpr std::int32_t middleMidiKey = 60;

struct DrumSound {
    std::int32_t group;
    std::int32_t key;
};

DrumSound drumSound(std::int32_t midiKey) {
    const auto& groups = drumGroups();
    for (std::int32_t g = 0; g < drumTrackCount; ++g)
        for (const auto& [from, to] : groups[static_cast<std::size_t>(g)].keys)
            if (from == midiKey) return {g, to};
    // Other percussion keeps its order of pitch, half a key per MIDI key around key 27.
    return {otherPercussion, std::clamp(recordedRateKey + (midiKey - middleMidiKey) / 2, 0, keyCount - 1)};
}

using PerKey = std::array<std::int32_t, midiKeyCount>;
using PerTrack = std::array<std::int32_t, drumTrackCount>;

PerTrack notesPerTrack(const std::vector<GridNote>& drums, const PerKey& trackOfKey) {
    PerTrack used{};
    for (const GridNote& note : drums) ++used[static_cast<std::size_t>(trackOfKey[note.midiKey])];
    return used;
}

// How often each key is struck at a step where another key of its track is struck too.
PerKey clashes(const std::vector<GridNote>& drums, const PerKey& trackOfKey) {
    PerKey clashes{};
    PerKey stepSeen;  // the last step each key was counted at
    stepSeen.fill(-1);
    PerTrack keysAtStep{};
    for (std::size_t first = 0; first < drums.size();) {
        const std::int32_t step = drums[first].start;
        const std::size_t end = stepEnd(drums, first);
        for (std::size_t i = first; i < end; ++i) {
            const auto key = static_cast<std::size_t>(drums[i].midiKey);
            if (stepSeen[key] == step) continue;
            stepSeen[key] = step;
            ++keysAtStep[static_cast<std::size_t>(trackOfKey[key])];
        }
        for (std::size_t i = first; i < end; ++i) {
            const auto key = static_cast<std::size_t>(drums[i].midiKey);
            if (keysAtStep[static_cast<std::size_t>(trackOfKey[key])] > 1) ++clashes[key];
        }
        keysAtStep.fill(0);
        first = end;
    }
    return clashes;
}

}  // namespace

std::int32_t drumKey(std::int32_t midiKey) { return drumSound(midiKey).key; }

std::int32_t drumSample(std::int32_t midiKey) {
    return drumGroups()[static_cast<std::size_t>(drumSound(midiKey).group)].instrument;
}

DrumInstruments planDrumTracks(std::vector<GridNote>& drums) {
    PerKey trackOfKey{};
    for (std::int32_t k = 0; k < midiKeyCount; ++k) trackOfKey[static_cast<std::size_t>(k)] = drumSound(k).group;
    DrumInstruments instruments{};
    for (std::size_t t = 0; t < drumGroups().size(); ++t) instruments[t] = drumGroups()[t].instrument;
    for (std::int32_t round = 0; round < drumTrackCount; ++round) {
        const PerTrack used = notesPerTrack(drums, trackOfKey);
        const auto spare = std::find(used.begin(), used.end(), 0) - used.begin();
        if (spare == drumTrackCount) break;
        const PerKey clash = clashes(drums, trackOfKey);
        const auto worst = std::max_element(clash.begin(), clash.end()) - clash.begin();
        if (clash[static_cast<std::size_t>(worst)] == 0) break;
        auto& track = trackOfKey[static_cast<std::size_t>(worst)];
        instruments[static_cast<std::size_t>(spare)] = instruments[static_cast<std::size_t>(track)];
        track = static_cast<std::int32_t>(spare);
    }
    for (GridNote& note : drums) note.group = static_cast<std::uint8_t>(trackOfKey[note.midiKey]);
    return instruments;
}

// Of the hits of one track at one step the most important is kept; a new hit ends the last one
// of its track.
void arrangeDrums(const std::vector<GridNote>& drums, DrumTracks& tracks, ArrangeReport& report) {
    std::vector<const GridNote*> group;
    for (std::size_t first = 0; first < drums.size();) {
        const std::size_t end = stepEnd(drums, first);
        group.clear();
        for (; first < end; ++first) group.push_back(&drums[first]);
        std::sort(group.begin(), group.end(), [](const GridNote* a, const GridNote* b) {
            return a->group != b->group ? a->group < b->group : moreImportant(a, b);
        });
        for (const GridNote* note : group) {
            TrackState& track = tracks[note->group];
            if (track.lastStart >= note->start) {
                ++report.droppedDrums;
                continue;
            }
            cutAt(track, note->start);
            place(track, *note);
            ++report.drumsPlaced;
            ++report.faithful;
        }
    }
}

}  // namespace converter
