#include "converter/Melody.h"

#include "converter/Balance.h"
#include "converter/Timing.h"

#include <algorithm>
#include <vector>

namespace converter {

namespace {

constexpr std::int32_t programCount = 128;
constexpr std::size_t waveCount = 100;
constexpr std::size_t byteValues = 256;
constexpr std::int32_t pianoSoundsMs = 600;  // a piano note longer than this is heard as dying away

using Group = std::vector<const GridNote*>;  // notes that start at one step
using PerChannel = std::array<std::int32_t, midiChannelCount>;

struct ChannelUse {
    PerChannel notes{};
    PerChannel mostAtOnce{};  // the most notes it sounds at one time
    std::size_t steps = 0;    // the steps at which notes start, of all channels
};

// How many notes each channel plays, and the most it sounds at once.
ChannelUse channelUse(const std::vector<GridNote>& melody) {
    ChannelUse use;
    // Notes come in order of their start; per channel, the ends of its notes still sounding, a
    // few, in no order: those ended by a note's start are let go when the next note of the
    // channel comes.
    // Each list keeps its room: the ends still sounding are the first count.
    // A note that starts with the channel's note before it ends none of the others: the list is
    // looked through once per chord.
    struct Sounding {
        std::vector<std::int32_t> ends;
        std::size_t count = 0;
        std::int32_t lastStart = -1;
    };
    std::array<Sounding, midiChannelCount> sounding;
    std::int32_t lastStart = -1;  // no note starts before step 0
    for (const GridNote& note : melody) {
        if (note.start != lastStart) ++use.steps;
        lastStart = note.start;
        const auto channel = static_cast<std::size_t>(note.channel % midiChannelCount);
        Sounding& its = sounding[channel];
        // The ends after this start are kept, in order.
        const std::int32_t start = note.start;
        std::size_t kept = its.count;
        if (start != its.lastStart) {
            kept = 0;
            for (std::size_t i = 0; i < its.count; ++i)
                if (its.ends[i] > start) its.ends[kept++] = its.ends[i];
            its.lastStart = start;
        }
        if (kept == its.ends.size()) its.ends.push_back(0);
        its.ends[kept++] = note.start + note.length;
        its.count = kept;
        ++use.notes[channel];
        use.mostAtOnce[channel] = std::max(use.mostAtOnce[channel], static_cast<std::int32_t>(kept));
    }
    return use;
}

// At most one channel per track, those with the most notes first (of equals, the lower).
std::vector<std::int32_t> busiestChannels(const ChannelUse& use) {
    std::vector<std::int32_t> busiest;
    for (std::int32_t c = 0; c < midiChannelCount; ++c)
        if (use.notes[static_cast<std::size_t>(c)] > 0) busiest.push_back(c);
    std::stable_sort(busiest.begin(), busiest.end(), [&](std::int32_t a, std::int32_t b) {
        return use.notes[static_cast<std::size_t>(a)] > use.notes[static_cast<std::size_t>(b)];
    });
    if (busiest.size() > static_cast<std::size_t>(melodyTrackCount)) busiest.resize(melodyTrackCount);
    return busiest;
}

// How many melody tracks each channel is meant to own: one each for the busiest channels,
// then one more at a time to the channel whose most simultaneous notes are least covered.
PerChannel trackShares(const ChannelUse& use) {
    const std::vector<std::int32_t> busiest = busiestChannels(use);
    PerChannel share{};
    for (std::int32_t c : busiest) share[static_cast<std::size_t>(c)] = 1;
    for (auto left = melodyTrackCount - static_cast<std::int32_t>(busiest.size()); left > 0; --left) {
        std::int32_t pick = -1;
        std::int32_t want = 0;
        for (std::int32_t c : busiest) {
            const auto i = static_cast<std::size_t>(c);
            if (use.mostAtOnce[i] - share[i] > want) {
                want = use.mostAtOnce[i] - share[i];
                pick = c;
            }
        }
        if (pick < 0) break;
        ++share[static_cast<std::size_t>(pick)];
    }
    return share;
}

// The tracks a rule looks through, first to before end.
struct TrackRange {
    std::int32_t first = 0;
    std::int32_t end = melodyTrackCount;
};

// The tracks each channel owns, and those that belong to no channel: runs of tracks, as
// planOwners gives them out in channel order and leaves the rest over at the end.
struct Owners {
    std::array<TrackRange, midiChannelCount> ofChannel{};
    TrackRange ofNone{};
};

// Tracks go to their channels in channel order; tracks left over belong to no channel.
Owners planOwners(const ChannelUse& use, MelodyTracks& tracks) {
    const PerChannel share = trackShares(use);
    Owners owners;
    std::int32_t t = 0;
    for (std::int32_t c = 0; c < midiChannelCount; ++c) {
        TrackRange& owned = owners.ofChannel[static_cast<std::size_t>(c)];
        owned.first = t;
        for (std::int32_t k = 0; k < share[static_cast<std::size_t>(c)]; ++k)
            tracks[static_cast<std::size_t>(t++)].owner = c;
        owned.end = t;
    }
    owners.ofNone.first = t;
    return owners;
}

// Which tracks a rule looks through: all, those of the note's channel, or those of no channel.
enum class Scan : std::uint8_t { all, itsChannel, noChannel };

template <Scan scan>
TrackRange rangeOf(const Owners& owners, const GridNote& note) {
    if constexpr (scan == Scan::itsChannel) {
        if (note.channel >= midiChannelCount) return {0, 0};  // a channel no track is meant for
        return owners.ofChannel[note.channel];
    } else if constexpr (scan == Scan::noChannel) {
        return owners.ofNone;
    } else {
        return {};
    }
}

bool isFree(const TrackState& track, const GridNote&, std::int32_t step) { return track.lastEnd <= step; }

bool freeWithItsWave(const TrackState& track, const GridNote& note, std::int32_t step) {
    return track.lastEnd <= step && !track.notes.empty() && track.notes.back().wave == note.wave;
}

bool anyTrack(const TrackState&, const GridNote&, std::int32_t) { return true; }

using Fits = bool (*)(const TrackState& track, const GridNote& note, std::int32_t step);

// The track a rule gives a note starting at step, or -1: of the tracks scan looks through, the
// first that fits, or with oldest the one that fits whose last note began earliest. A track that
// has a note at step already is never taken.
template <Scan scan, Fits fits, bool oldest>
std::int32_t chooseTrack(const MelodyTracks& tracks, const Owners& owners, const GridNote& note, std::int32_t step) {
    const TrackRange range = rangeOf<scan>(owners, note);
    std::int32_t best = -1;
    for (std::int32_t t = range.first; t < range.end; ++t) {
        const TrackState& track = tracks[static_cast<std::size_t>(t)];
        if (track.lastStart >= step || !fits(track, note, step)) continue;
        if (!oldest) return t;
        if (best < 0 || track.lastStart < tracks[static_cast<std::size_t>(best)].lastStart) best = t;
    }
    return best;
}

using GroupPlaced = std::array<bool, melodyTrackCount>;  // per note of a group: whether it has a track

// Places each note of the group not yet placed on the track the rule gives it, most important
// first; how many it placed.
template <Scan scan, Fits fits, bool oldest>
std::size_t placeBy(const Group& group, std::int32_t step, MelodyTracks& tracks, const Owners& owners,
                    GroupPlaced& placed, ArrangeReport& report) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (placed[i]) continue;
        const std::int32_t t = chooseTrack<scan, fits, oldest>(tracks, owners, *group[i], step);
        if (t < 0) continue;
        TrackState& track = tracks[static_cast<std::size_t>(t)];
        if (cutAt(track, step)) ++report.cutShort;
        place(track, *group[i]);
        placed[i] = true;
        ++count;
        ++report.melodyPlaced;
        if (!group[i]->moved) ++report.faithful;
    }
    return count;
}

// Each rule in turn is tried for every note of the group not yet placed, most important first:
// a free track of its channel, of no channel, playing its wave, any free track. The last two
// take a sounding note's track, of its channel or any, and that note is cut short.
void placeGroup(const Group& group, std::int32_t step, MelodyTracks& tracks, const Owners& owners,
                ArrangeReport& report) {
    GroupPlaced placed{};
    std::size_t left = group.size();
    left -= placeBy<Scan::itsChannel, isFree, false>(group, step, tracks, owners, placed, report);
    // Most songs leave no track to no channel: then its rule is not tried note by note.
    if (left > 0 && owners.ofNone.first < owners.ofNone.end)
        left -= placeBy<Scan::noChannel, isFree, false>(group, step, tracks, owners, placed, report);
    if (left > 0) left -= placeBy<Scan::all, freeWithItsWave, false>(group, step, tracks, owners, placed, report);
    if (left > 0) left -= placeBy<Scan::all, isFree, false>(group, step, tracks, owners, placed, report);
    if (left > 0) left -= placeBy<Scan::itsChannel, anyTrack, true>(group, step, tracks, owners, placed, report);
    if (left > 0) placeBy<Scan::all, anyTrack, true>(group, step, tracks, owners, placed, report);
}

// The same key twice on one channel at one step is one sound: the most important is kept.
// lastGroup holds, per channel and key, the number of the last group that played it.
void dropRepeatedKeys(Group& group, std::int32_t groupNumber, std::vector<std::int32_t>& lastGroup,
                      ArrangeReport& report) {
    std::size_t kept = 0;
    for (const GridNote* note : group) {
        auto& seen = lastGroup[static_cast<std::size_t>(note->channel * midiKeyCount + note->key)];
        if (seen == groupNumber) {
            ++report.droppedDoublings;
            continue;
        }
        seen = groupNumber;
        group[kept++] = note;
    }
    group.resize(kept);
}

// More notes begin than there are tracks: first keys doubled by another channel are dropped,
// least important first, then the quietest and shortest.
void dropCrowded(Group& group, ArrangeReport& report) {
    std::array<std::int32_t, keyCount> keyUses{};
    for (const GridNote* note : group) ++keyUses[static_cast<std::size_t>(note->key)];
    std::size_t kept = group.size();
    for (std::size_t i = group.size(); i-- > 0 && kept > static_cast<std::size_t>(melodyTrackCount);) {
        auto& uses = keyUses[static_cast<std::size_t>(group[i]->key)];
        if (uses < 2) continue;
        --uses;
        group[i] = nullptr;
        --kept;
        ++report.droppedDoublings;
    }
    group.erase(std::remove(group.begin(), group.end(), nullptr), group.end());
    if (group.size() > static_cast<std::size_t>(melodyTrackCount)) {
        report.droppedCrowded += static_cast<std::int32_t>(group.size()) - melodyTrackCount;
        group.resize(melodyTrackCount);
    }
}

// The program most of a track's notes were played with (of equals, the lowest); 0 when empty.
std::int32_t mainProgram(const TrackState& track) {
    std::array<std::int32_t, programCount> uses{};
    for (const Placed& note : track.notes) ++uses[static_cast<std::size_t>(note.program)];
    return static_cast<std::int32_t>(std::max_element(uses.begin(), uses.end()) - uses.begin());
}

// The Organya key of a MIDI key: keys outside 0..95 move by whole octaves.
std::int32_t melodyKey(std::int32_t midiKey) {
    std::int32_t key = midiKey - keyBelowMidi;
    while (key < 0) key += 12;
    while (key >= keyCount) key -= 12;
    return key;
}

}  // namespace

std::uint32_t voiceOf(const GridNote& note, double stepMicros, const MelodyChoices& choices) {
    constexpr std::int32_t longest = 255;  // the most steps a note lasts
    const Ending ending = endingForProgram(note.program);
    const std::int32_t most =
        ending.mostMs > 0 ? std::clamp(stepOf(ending.mostMs * 1000.0, stepMicros), 1, longest) : 0;
    const std::int32_t wave = waveFor(note.program, choices.waves[note.channel % choices.waves.size()]);
    const std::uint32_t key = static_cast<std::uint8_t>(melodyKey(note.midiKey + choices.transpose));
    const std::uint32_t volume =
        static_cast<std::uint8_t>(melodyVolume(keyedVolume(note.volume, note.midiKey), note.program, wave));
    const std::uint32_t waveByte = static_cast<std::uint8_t>(wave);
    return waveByte | volume << 8 | static_cast<std::uint32_t>(most) << 16 | key << 24;
}

void arrangeMelody(const std::vector<GridNote>& melody, MelodyTracks& tracks, ArrangeReport& report) {
    const ChannelUse use = channelUse(melody);
    const Owners owners = planOwners(use, tracks);
    // A track takes at most one note of each step.
    for (TrackState& track : tracks) track.notes.reserve(use.steps);
    std::vector<std::int32_t> lastGroup(midiChannelCount * midiKeyCount, -1);
    Group group;
    std::int32_t groupNumber = 0;
    for (std::size_t first = 0; first < melody.size(); ++groupNumber) {
        const std::int32_t step = melody[first].start;
        const std::size_t end = stepEnd(melody, first);
        group.resize(end - first);
        for (std::size_t i = 0; first < end; ++first, ++i) group[i] = &melody[first];
        if (group.size() > 1) {  // a note alone is in order, and doubles no key of its group
            sortNotes(group, [](const GridNote* a, const GridNote* b) { return moreImportant(a, b); });
            dropRepeatedKeys(group, groupNumber, lastGroup, report);
        }
        if (group.size() > static_cast<std::size_t>(melodyTrackCount)) dropCrowded(group, report);
        placeGroup(group, step, tracks, owners, report);
    }
}

Ending endingForProgram(std::int32_t program) {
    // One ending per General MIDI family of eight programs, each chosen by rendering songs that
    // family leads with every choice (full length; cut to 150, 300, 600 or 1200 ms; pi) and
    // keeping the closest. Only the piano came closer cut short, at 600 ms; no family came
    // closer with the pi flag, whose few periods of wave sound too short.
    static constexpr std::array<Ending, 16> familyEnding = {{{pianoSoundsMs, false}}};
    return familyEnding[static_cast<std::size_t>(std::clamp(program, 0, programCount - 1) / 8)];
}

bool trackPi(const TrackState& track) { return endingForProgram(mainProgram(track)).pi; }

std::int32_t trackWave(const TrackState& track, ArrangeReport& report) {
    if (track.notes.empty()) return waveForProgram(0);  // notes written in later sound as a piano would
    // Counted by the byte each note holds, then folded onto the waves.
    std::array<std::int32_t, byteValues> held{};
    for (const Placed& note : track.notes) ++held[note.wave];
    std::array<std::int32_t, waveCount> uses{};
    for (std::size_t w = 0; w < held.size(); ++w) uses[w % waveCount] += held[w];
    const auto wave = static_cast<std::size_t>(std::max_element(uses.begin(), uses.end()) - uses.begin());
    report.otherInstrument += static_cast<std::int32_t>(track.notes.size()) - held[wave];
    return static_cast<std::int32_t>(wave);
}

}  // namespace converter
