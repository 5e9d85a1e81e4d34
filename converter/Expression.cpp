#include "converter/Expression.h"

#include "converter/Balance.h"
#include "converter/ProgramDecays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace converter {

namespace {

constexpr std::int32_t maxVolume = 254;
constexpr std::int32_t fullController = 127;
constexpr std::int32_t centreController = 64;
constexpr std::int32_t panSteps = 12;
constexpr double controllerStepDb = 0.08;  // the volume step notes are given their volume by
constexpr std::int32_t stepsPer8Db = 127;  // the player's volume step: 127 of them make 8 dB
constexpr double silent = -std::numeric_limits<double>::infinity();
constexpr std::int32_t firstBass = 32;  // General MIDI's bass family: programs 32 to 39
constexpr std::int32_t familySize = 8;

// How finely a track's lists follow the changes, finest first; a track takes the first whose
// events fit. The player moves 0.063 dB per volume step: entries of 8 steps (half a decibel) kept
// the attacks of a phrase as well as finer ones, coarser entries blur them a little more each
// time (16: onset 0.01 to 0.03 lower, 32: 0.04 to 0.09). On whole songs 8 and 16 measured
// alike, 16 writing a third fewer values but hardly fewer events: a list takes an event on every
// step up to its last value, so it is the depth of a fall, not the step, that makes a list
// short. A pan step moves one side 4.3 dB, so every change of the Organya pan is heard. A
// shallower fall ends the lists of decaying notes sooner, where most of a busy track's events go.
struct Thinning {
    std::int32_t volumeStep;  // least change of volume written; 0 = no lists at all
    std::int32_t fallDepth;   // deepest fall of a decaying note, hundredths of a decibel; 0 = none
};
constexpr std::array<Thinning, 6> thinnings = {{{8, 1600}, {16, 1600}, {16, 800}, {32, 400}, {32, 0}, {0, 0}}};
constexpr std::int32_t panStep = 1;

struct NoteTimes {
    const SourceNote& source;
    const ChannelControls& controls;
    double stepMicros;
    std::int32_t waitMs;
};

// The level a channel volume and expression (controller values) give, in decibels; -inf when silent.
double controllerDb(std::int32_t volume, std::int32_t expression) {
    const double share = volume / 127.0 * (expression / 127.0);
    return share > 0 ? 40.0 * std::log10(share) : silent;
}

std::int32_t organyaPan(std::int32_t controller) {
    return (controller * panSteps + fullController / 2) / fullController;
}

// The measured fall per second of program at midiKey, hundredths of a decibel.
std::int32_t fallRate(const ProgramDecay& decay, std::int32_t midiKey) {
    if (midiKey <= decayKeys.front()) return decay.rates.front();
    for (std::size_t i = 1; i < decayKeys.size(); ++i) {
        if (midiKey > decayKeys[i]) continue;
        const std::int32_t span = decayKeys[i] - decayKeys[i - 1];
        const std::int32_t into = midiKey - decayKeys[i - 1];
        return (decay.rates[i - 1] * (span - into) + decay.rates[i] * into) / span;
    }
    return decay.rates.back();
}

// Whether notes of program fall as it dies away. The basses hold: over the fidelity songs their
// slow fall, followed, moved the mean figures by 0.003 at most, but cost one band song 0.04 of
// timbre where holding them cost no song more than 0.03 of any figure.
bool diesAway(std::int32_t program) {
    if (program >= firstBass && program < firstBass + familySize) return false;
    const ProgramDecay& decay = programDecays[static_cast<std::size_t>(std::clamp(program, 0, 127))];
    return std::any_of(decay.rates.begin(), decay.rates.end(), [](std::int32_t r) { return r > 0; });
}

// How many volume steps a note of program at midiKey has fallen ms after it began, falling at
// most depth hundredths of a decibel (0 for a program that does not die away).
std::int32_t fallSteps(std::int32_t program, std::int32_t midiKey, std::int64_t ms, std::int32_t depth) {
    const ProgramDecay& decay = programDecays[static_cast<std::size_t>(std::clamp(program, 0, 127))];
    if (depth <= 0 || ms <= decay.holdMs) return 0;
    std::int64_t fall = std::int64_t{fallRate(decay, midiKey)} * (ms - decay.holdMs) / 1000;
    if (decay.floor > 0) fall = std::min<std::int64_t>(fall, decay.floor);
    fall = std::min<std::int64_t>(fall, depth);
    return static_cast<std::int32_t>((fall * stepsPer8Db + 400) / 800);
}

// The volume a note of velocity gets at a channel level of db decibels, as its start gets it: the
// velocity's 40 log10(velocity / 127) decibels added, one volume step a controllerStepDb below 255,
// then balanced against the other parts as its program is on the wave it plays.
std::int32_t volumeAt(std::int32_t velocity, double db, std::int32_t program, std::int32_t wave) {
    if (db == silent || velocity <= 0) return 0;
    const double total = 40.0 * std::log10(velocity / 127.0) + db;
    const double volume = std::clamp(std::floor(255.0 + total / controllerStepDb + 0.5), 0.0, double{maxVolume});
    return melodyVolume(static_cast<std::int32_t>(volume), program, wave);
}

// The volume the note wants on each of its steps: the volume its channel's controllers give it
// then (its own volume at its start), less the fall of its instrument.
std::vector<std::int32_t> wantedVolumes(const Placed& note, const NoteTimes& at, const Thinning& thin) {
    std::vector<std::int32_t> volumes(static_cast<std::size_t>(note.length));
    const std::int32_t depth = diesAway(note.program) ? thin.fallDepth : 0;
    // The level follows the channel's volume and expression: worked out again only where they change.
    bool known = false;
    std::int32_t lastVolume = 0;
    std::int32_t lastExpression = 0;
    std::int32_t controlled = 0;
    for (std::int32_t s = 0; s < note.length; ++s) {
        std::int32_t level = note.volume;
        if (s > 0 || note.sinceStart != 0) {
            const double micros = (note.start + s + 0.5) * at.stepMicros;
            const std::int32_t channelVolume = valueBefore(at.controls.volume, micros, fullController);
            const std::int32_t expression = valueBefore(at.controls.expression, micros, fullController);
            if (!known || channelVolume != lastVolume || expression != lastExpression) {
                controlled = volumeAt(at.source.velocity, controllerDb(channelVolume, expression), note.program, note.wave);
                known = true;
                lastVolume = channelVolume;
                lastExpression = expression;
            }
            level = controlled;
        }
        const std::int64_t ms = std::int64_t{note.sinceStart + s} * at.waitMs;
        const std::int32_t volume = level - fallSteps(note.program, at.source.midiKey, ms, depth);
        volumes[static_cast<std::size_t>(s)] = std::clamp(volume, 0, maxVolume);
    }
    return volumes;
}

std::vector<std::int32_t> wantedPans(const Placed& note, const NoteTimes& at) {
    std::vector<std::int32_t> pans(static_cast<std::size_t>(note.length));
    for (std::int32_t s = 0; s < note.length; ++s) {
        const double micros = (note.start + s + 0.5) * at.stepMicros;
        pans[static_cast<std::size_t>(s)] =
            s == 0 && note.sinceStart == 0 ? note.pan : organyaPan(valueBefore(at.controls.pan, micros, centreController));
    }
    return pans;
}

// The list of wanted values: the first, then a value wherever it has moved at least least from
// the last one written (or reached silence), unchangedStep elsewhere, ending at the last value.
std::vector<std::int32_t> audibleSteps(const std::vector<std::int32_t>& wanted, std::int32_t least) {
    std::vector<std::int32_t> list;
    if (wanted.empty()) return list;
    list.reserve(wanted.size());
    std::int32_t last = wanted.front();
    std::size_t end = 1;
    list.push_back(last);
    for (std::size_t s = 1; s < wanted.size(); ++s) {
        const std::int32_t value = wanted[s];
        const bool audible = std::abs(value - last) >= least || (value == 0 && last != 0);
        list.push_back(audible ? value : unchangedStep);
        if (!audible) continue;
        last = value;
        end = s + 1;
    }
    list.resize(end);
    return list;
}

// Sets the lists of every note of track as thin says; the events they take.
std::int64_t setLists(TrackState& track, const Performance& song, std::int32_t waitMs, const Thinning& thin) {
    std::int64_t events = 0;
    for (Placed& note : track.notes) {
        note.volumes.clear();
        note.pans.clear();
        if (thin.volumeStep > 0) {
            const SourceNote& source = song.notes[static_cast<std::size_t>(note.index)];
            const NoteTimes at{source, song.controls.channel(source.channel), waitMs * 1000.0, waitMs};
            note.volumes = audibleSteps(wantedVolumes(note, at, thin), thin.volumeStep);
            note.pans = audibleSteps(wantedPans(note, at), panStep);
        }
        events += static_cast<std::int64_t>(std::max({std::size_t{1}, note.volumes.size(), note.pans.size()}));
    }
    return events;
}

}  // namespace

void addExpression(MelodyTracks& tracks, const Performance& song, std::int32_t waitMs, ArrangeReport& report) {
    for (TrackState& track : tracks) {
        std::size_t level = 0;
        while (level + 1 < thinnings.size() && setLists(track, song, waitMs, thinnings[level]) > maxTrackEvents) ++level;
        if (level + 1 == thinnings.size()) setLists(track, song, waitMs, thinnings[level]);
        if (level > 0) ++report.thinnedTracks;
        for (const Placed& note : track.notes) {
            report.stepEntries += std::max<std::int32_t>(
                0, static_cast<std::int32_t>(std::max(note.volumes.size(), note.pans.size())) - 1);
            if (thinnings[level].fallDepth > 0 && note.sinceStart == 0 && diesAway(note.program)) ++report.envelopes;
        }
    }
}

}  // namespace converter
