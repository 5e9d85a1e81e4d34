#include "converter/Signposts.h"

#include "converter/GeneralMidiNames.h"
#include "converter/Timing.h"
#include "converter/WaveNames.h"
#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace converter {

namespace {

constexpr std::size_t valueCount = 128;  // programs, or MIDI keys

// How many notes of each channel a track holds, per program or per MIDI key.
using Uses = std::array<std::array<std::int32_t, valueCount>, midiChannelCount>;
// Which channels a track holds notes of.
using Channels = std::array<bool, midiChannelCount>;

// The values a channel used, the most used first (of equals, the lower).
std::vector<std::int32_t> byUse(const std::array<std::int32_t, valueCount>& uses) {
    std::vector<std::int32_t> values;
    for (std::size_t v = 0; v < valueCount; ++v)
        if (uses[v] > 0) values.push_back(static_cast<std::int32_t>(v));
    std::stable_sort(values.begin(), values.end(), [&](std::int32_t a, std::int32_t b) {
        return uses[static_cast<std::size_t>(a)] > uses[static_cast<std::size_t>(b)];
    });
    return values;
}

std::string joined(const std::vector<std::string>& names, std::string_view between) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : std::string(between)) + name;
    return text;
}

// "channel 1 NAMES; channel 4 NAMES" over the channels the track holds, in channel order, with
// describe(channel, the values it used) as NAMES; "empty" for an empty track. Only the channels
// held are looked through: a track seldom holds more than one or two of the sixteen.
template <typename Describe>
std::string channelsText(const Uses& uses, const Channels& held, Describe describe) {
    std::vector<std::string> parts;
    for (std::size_t c = 0; c < uses.size(); ++c) {
        if (!held[c]) continue;
        const std::vector<std::int32_t> values = byUse(uses[c]);
        parts.push_back("channel " + support::toString(static_cast<std::int32_t>(c) + 1) + " " + describe(c, values));
    }
    return parts.empty() ? "empty" : joined(parts, "; ");
}

std::string heading(std::int32_t number) {
    return std::string(support::songformat::signpostWord) + support::toString(number) + ": ";
}

template <typename Array>
std::string_view nameIn(const Array& names, std::int32_t index) {
    return names[static_cast<std::size_t>(std::clamp(index, 0, static_cast<std::int32_t>(names.size()) - 1))];
}

}  // namespace

std::string melodySignpost(std::int32_t number, const TrackState& track, std::int32_t wave) {
    Uses uses{};
    Channels held{};
    for (const Placed& note : track.notes) {
        ++uses[note.channel % midiChannelCount][note.program % valueCount];
        held[note.channel % midiChannelCount] = true;
    }
    const auto programs = [](std::size_t, const std::vector<std::int32_t>& values) {
        std::vector<std::string> names;
        for (const std::int32_t program : values) names.emplace_back(nameIn(programNames, program));
        return joined(names, ", ");
    };
    return heading(number) + channelsText(uses, held, programs) + "; wave " + support::toString(wave) + " (" +
           std::string(nameIn(waveNames, wave)) + ")";
}

std::string drumSignpost(std::int32_t number, const TrackState& track, std::int32_t sample, bool forGame) {
    static constexpr std::array<std::string_view, 6> gameSounds = {"bass drum", "snare", "closed hi-hat",
                                                                   "open hi-hat", "tom", "percussion"};
    Uses keys{};
    Uses kits{};
    Channels held{};
    for (const Placed& note : track.notes) {
        ++keys[note.channel % midiChannelCount][note.midiKey % valueCount];
        ++kits[note.channel % midiChannelCount][note.program % valueCount];
        held[note.channel % midiChannelCount] = true;
    }
    // A channel's kit is the program most of its notes here were played with.
    const auto drums = [&](std::size_t channel, const std::vector<std::int32_t>& values) {
        std::vector<std::string> names;
        for (const std::int32_t key : values) names.push_back(drumKeyName(key));
        return kitName(byUse(kits[channel]).front()) + ": " + joined(names, ", ");
    };
    std::string text = heading(number) + channelsText(keys, held, drums) + "; ";
    const auto track0 = static_cast<std::size_t>(number - melodyTrackCount - 1);
    if (!forGame)
        return text + "sample " + support::toString(sample) + " (" + std::string(nameIn(drumSampleNames, sample)) + ")";
    if (track0 >= gameSounds.size()) return text + "silent in the game";
    return text + "the game's " + std::string(gameSounds[track0]) + " (sample " + support::toString(sample) + ")";
}

}  // namespace converter
