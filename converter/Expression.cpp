#include "converter/Expression.h"

#include "converter/AudibleList.h"
#include "converter/Balance.h"
#include "converter/Fall.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace converter {

namespace {

constexpr std::int32_t maxVolume = 254;
constexpr std::int32_t fullController = 127;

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

// The volume a note's channel controllers give it on steps of rising times, worked out again
// only where the channel's volume or expression moves.
class LevelWalk {
public:
    LevelWalk(const Placed& note, const SourceNote& source, const ChannelControls& controls, double from,
              Decibels& decibels)
        : volume_(controls.volume, from, fullController),
          expression_(controls.expression, from, fullController),
          decibels_(decibels),
          velocityDb_(decibels.velocity(source.velocity) + keyGainSteps(source.midiKey) * controllerStepDb),
          balance_(decibels.balance(note.program, note.wave)) {}
    std::int32_t at(double micros) {
        const std::int32_t volume = volume_.at(micros);
        const std::int32_t expression = expression_.at(micros);
        if (volume != volumeSet_ || expression != expressionSet_) {
            volumeSet_ = volume;
            expressionSet_ = expression;
            level_ = controlledVolume(velocityDb_, decibels_.controllers(volume, expression), balance_);
        }
        return level_;
    }
    // Whether the volume asked last stays at every time up to micros.
    bool holdsUntil(double micros) const { return volume_.holdsUntil(micros) && expression_.holdsUntil(micros); }

private:
    ControlWalk volume_;
    ControlWalk expression_;
    Decibels& decibels_;
    double velocityDb_;
    std::int32_t balance_;  // the melodySteps of the note's program on its wave
    std::int32_t volumeSet_ = -1;  // the controller values level_ was worked out for
    std::int32_t expressionSet_ = -1;
    std::int32_t level_ = 0;
};

// The micros at which the notes of step s of note are heard.
double stepMiddle(const Placed& note, std::int32_t s, double stepMicros) {
    return (note.start + s + 0.5) * stepMicros;
}

// The first step of note that takes its volume and panning from its channel's controllers: a
// note that begins there keeps its own on its first step.
std::int32_t firstControlled(const Placed& note) { return note.sinceStart == 0 ? 1 : 0; }

// When the steps of a note that take its channel's controllers are heard: the first of them
// (past the note's end where there is none), its step as settledChannels counts it, and the
// middles of that step and of the note's last, asked only where the controllers move.
struct Controlled {
    std::int32_t first;
    std::int32_t step;
    double stepMicros;
    double from(const Placed& note) const { return stepMiddle(note, first, stepMicros); }
    double last(const Placed& note) const { return stepMiddle(note, note.length - 1, stepMicros); }
};

Controlled controlledOf(const Placed& note, double stepMicros) {
    const std::int32_t first = firstControlled(note);
    return {first, note.start + first, stepMicros};
}

// What every thinning of note's volume list starts from.
HeldLevel heldLevel(const Placed& note, const Controlled& steps, const Performance& song, const SettledChannels& settled,
                    Decibels& decibels, Falls& falls) {
    const SourceNote& source = song.notes[static_cast<std::size_t>(note.index)];
    const Fall& fall = falls.of(note.program, source.midiKey);
    if (steps.first >= note.length) return {0, true, fall};
    const SettledChannel& channel = settled[source.channel & 0x0F];
    if (steps.step >= channel.levelsFrom) {
        // As a walk gives it where every point was set before the note: the level holds.
        const std::int32_t balance = decibels.balance(note.program, note.wave);
        return {decibels.heldVolume(source.velocity, source.midiKey, channel.volume, channel.expression, balance), true,
                fall};
    }
    const double from = steps.from(note);
    LevelWalk levels(note, source, song.controls.channel(source.channel), from, decibels);
    const std::int32_t level = levels.at(from);
    return {level, levels.holdsUntil(steps.last(note)), fall};
}

// The volume list of a note whose controllers move, written into steps: the volume they give it
// on each step (its own volume at its start), less the fall of its instrument. The steps end
// where the fall is complete and the level holds: every later step repeats that one.
StepList movingVolumes(std::vector<std::int32_t>& steps, const Placed& note, const Fall& fall,
                       const Performance& song, std::int32_t waitMs, const Thinning& thin, Decibels& decibels) {
    const std::int32_t limit = fall.limit(thin.fallDepth);
    const std::int32_t deepest = fall.deepest(limit);
    AudibleList list(steps, thin.volumeStep, note.volume);
    const std::int32_t first = firstControlled(note);
    // A note's own first step has not begun to fall.
    if (first > 0) list.add(std::clamp<std::int32_t>(note.volume, 0, maxVolume));
    const SourceNote& source = song.notes[static_cast<std::size_t>(note.index)];
    const double stepMicros = waitMs * 1000.0;
    LevelWalk levels(note, source, song.controls.channel(source.channel), stepMiddle(note, first, stepMicros), decibels);
    const double last = stepMiddle(note, note.length - 1, stepMicros);
    for (std::int32_t s = first; s < note.length; ++s) {
        const std::int32_t fallen = fall.steps(std::int64_t{note.sinceStart + s} * waitMs, limit);
        list.add(std::clamp(levels.at(stepMiddle(note, s, stepMicros)) - fallen, 0, maxVolume));
        if (fallen == deepest && levels.holdsUntil(last)) break;
    }
    return list.finish();
}

// Sets the volume list of note, which it writes into steps: the volume its channel's controllers
// give it on each step (its own volume at its start), less the fall of its instrument. A list
// of a held level and no fall takes no entry after the first controlled step.
void setVolumes(std::vector<std::int32_t>& steps, Placed& note, const HeldLevel& held, const Performance& song,
                std::int32_t waitMs, const Thinning& thin, Decibels& decibels) {
    if (held.holds) {
        HeldWriter list(steps);
        heldList(list, note, held, waitMs, held.fall.limit(thin.fallDepth), thin.volumeStep);
        note.setVolumes(list.list());
        return;
    }
    note.setVolumes(movingVolumes(steps, note, held.fall, song, waitMs, thin, decibels));
}

// Sets the pan list of note, panned at opening over the whole note from its first controlled
// step on, as most notes are: a list only where that is not the note's own, after the note's own
// first step.
inline void setPanning(std::vector<std::int32_t>& steps, Placed& note, std::int32_t first, std::int32_t opening) {
    const auto begin = static_cast<std::uint32_t>(steps.size());
    if (opening != note.pan) {
        if (first > 0) steps.push_back(note.pan);
        steps.push_back(opening);
    }
    note.setPans({begin, static_cast<std::uint32_t>(steps.size() - begin)});
}

// Sets the pan list of note: the panning its channel's controller gives it on each step (its own
// panning at its start), walked only as far as the controller moves.
void setPans(std::vector<std::int32_t>& steps, Placed& note, const Controlled& controlled, const Performance& song,
             const SettledChannels& settled, double stepMicros) {
    const std::int32_t first = controlled.first;
    if (first >= note.length) {
        note.setPans({static_cast<std::uint32_t>(steps.size()), 0});
        return;
    }
    // Every point set before the note, as a walk finds it: the last one's panning holds.
    const SettledChannel& channel = settled[note.channel & 0x0F];
    if (controlled.step >= channel.panFrom) {
        setPanning(steps, note, first, channel.pan.value);
        return;
    }
    const double last = controlled.last(note);
    const double from = controlled.from(note);
    ControlWalk pans(song.controls.channel(note.channel).pan, from, centrePan);
    const std::int32_t opening = pans.at(from);
    if (pans.holdsUntil(last)) {
        setPanning(steps, note, first, opening);
        return;
    }
    AudibleList list(steps, panStep, note.pan);
    if (first > 0) list.add(note.pan);
    list.add(opening);
    for (std::int32_t s = first + 1; s < note.length; ++s) {
        list.add(pans.at(stepMiddle(note, s, stepMicros)));
        if (pans.holdsUntil(last)) break;
    }
    note.setPans(list.finish());
}

// The lists a thinning set: those of the first notes of a track, whose values lie in steps.
struct Lists {
    const Thinning* thin = nullptr;  // none set yet
    std::size_t notes = 0;
    std::int64_t events = 0;  // the events setLists gave for them
    std::vector<std::int32_t> steps;
};

// Which volume lists of the first notes of one track, set by before (none: nullptr) into steps,
// are the ones thin sets.
class Staying {
public:
    Staying(const Thinning* before, std::size_t notes, const std::vector<std::int32_t>& steps, const Thinning& thin,
            std::int32_t waitMs)
        : steps_(steps),
          notes_(before != nullptr && before->volumeStep <= thin.volumeStep ? notes : 0),
          earlierDepth_(before != nullptr ? before->fallDepth : 0),
          depth_(thin.fallDepth),
          least_(thin.volumeStep),
          sameLeast_(before != nullptr && before->volumeStep == thin.volumeStep),
          waitMs_(waitMs) {}
    // Whether the list of note n, whose held level is held, stays: a fall the same at either
    // depth over the whole note (as one that does not die has), and the same least change or
    // values that move as far as thin's least change asks.
    bool stays(const Placed& note, std::size_t n, const HeldLevel& held) const {
        if (n >= notes_) return false;
        if (held.fall.dies()) {
            const std::int32_t before = held.fall.limit(earlierDepth_);
            const std::int32_t now = held.fall.limit(depth_);
            const std::int64_t lastMs = std::int64_t{note.sinceStart + note.length - 1} * waitMs_;
            if (before != now && !held.fall.sameUntil(lastMs, before, now)) return false;
        }
        return sameLeast_ || movesAtLeast(valuesOf(steps_, note.volumes()), least_);
    }

private:
    const std::vector<std::int32_t>& steps_;
    std::size_t notes_;  // the notes before set lists for; 0 where its least change is above thin's
    std::int32_t earlierDepth_;
    std::int32_t depth_;
    std::int32_t least_;
    bool sameLeast_;
    std::int32_t waitMs_;
};

// Whether the lists of the first notes of track stay as staying says, all of them.
bool allStay(const TrackState& track, const std::vector<HeldLevel>& levels, const Staying& staying,
             std::size_t notes) {
    for (std::size_t n = 0; n < notes; ++n)
        if (!staying.stays(track.notes[n], n, levels[n])) return false;
    return true;
}

// Sets the volume lists of every note of track, whose held levels are levels, as thin says (none
// at a volumeStep of 0, where the pan lists go too), taking those earlier set alike; the events
// the notes then take, at least. Stops once they are sure to pass most, each note not yet set
// taking one at least: the track takes another thinning then, which sets every list again.
// earlier then holds these lists.
std::int64_t setLists(TrackState& track, const std::vector<HeldLevel>& levels, const Performance& song,
                      std::int32_t waitMs, const Thinning& thin, std::int64_t most, Decibels& decibels, Lists& earlier) {
    // Where the lists before passed most and those of every note they set stay, these pass it alike.
    if (thin.volumeStep != 0 && earlier.thin != nullptr && earlier.events > most &&
        allStay(track, levels, Staying(earlier.thin, earlier.notes, track.volumeSteps, thin, waitMs), earlier.notes)) {
        earlier.thin = &thin;
        return earlier.events;
    }
    std::swap(earlier.steps, track.volumeSteps);
    track.volumeSteps.clear();
    const std::size_t count = track.notes.size();
    const auto notes = static_cast<std::int64_t>(count);
    if (thin.volumeStep == 0) {
        earlier.thin = &thin;
        earlier.notes = notes <= most ? count : 0;
        earlier.events = notes;
        for (std::size_t n = 0; n < earlier.notes; ++n) {
            track.notes[n].setVolumes({});
            track.notes[n].setPans({});
        }
        return notes;
    }
    std::int64_t events = 0;
    std::size_t n = 0;
    const Staying staying(earlier.thin, earlier.notes, earlier.steps, thin, waitMs);
    for (; n < count && events + notes - static_cast<std::int64_t>(n) <= most; ++n) {
        Placed& note = track.notes[n];
        if (staying.stays(note, n, levels[n])) {
            const auto values = valuesOf(earlier.steps, note.volumes());
            note.volumesFirst = static_cast<std::uint32_t>(track.volumeSteps.size());
            track.volumeSteps.insert(track.volumeSteps.end(), values.begin(), values.end());
        } else {
            setVolumes(track.volumeSteps, note, levels[n], song, waitMs, thin, decibels);
        }
        events += std::max<std::int32_t>(1, std::max(note.volumesSize, note.pansSize));
    }
    earlier.thin = &thin;
    earlier.notes = n;
    earlier.events = events + notes - static_cast<std::int64_t>(n);
    return earlier.events;
}

// The size of the volume list setVolumes gives note, counted without writing it where its
// controllers hold; scratch takes the list of a note whose controllers move.
std::int32_t volumesSize(const Placed& note, const HeldLevel& held, const Performance& song, std::int32_t waitMs,
                         const Thinning& thin, Decibels& decibels, std::vector<std::int32_t>& scratch) {
    if (held.holds) {
        HeldCount count;
        heldList(count, note, held, waitMs, held.fall.limit(thin.fallDepth), thin.volumeStep);
        return count.size();
    }
    scratch.clear();
    return static_cast<std::int32_t>(movingVolumes(scratch, note, held.fall, song, waitMs, thin, decibels).size);
}

// The events the notes of track take with the volume lists thin sets, as setLists gives them,
// without writing the lists: a list that stays as earlier set it takes its size. Stops, as
// setLists does, once they are sure to pass most.
std::int64_t countEvents(const TrackState& track, const std::vector<HeldLevel>& levels, const Performance& song,
                         std::int32_t waitMs, const Thinning& thin, std::int64_t most, Decibels& decibels,
                         Lists& earlier) {
    const std::size_t count = track.notes.size();
    const auto notes = static_cast<std::int64_t>(count);
    if (thin.volumeStep == 0) return notes;
    // Where the lists set passed most and those of every note they set stay, these pass it alike.
    const Staying staying(earlier.thin, earlier.notes, track.volumeSteps, thin, waitMs);
    if (earlier.thin != nullptr && earlier.events > most && allStay(track, levels, staying, earlier.notes))
        return earlier.events;
    std::int64_t events = 0;
    std::size_t n = 0;
    for (; n < count && events + notes - static_cast<std::int64_t>(n) <= most; ++n) {
        const Placed& note = track.notes[n];
        const std::int32_t size = staying.stays(note, n, levels[n])
                                      ? note.volumesSize
                                      : volumesSize(note, levels[n], song, waitMs, thin, decibels, earlier.steps);
        events += std::max<std::int32_t>(1, std::max<std::int32_t>(size, note.pansSize));
    }
    return events + notes - static_cast<std::int64_t>(n);
}

// The events the notes of track take with the lists thin sets, at least: sets them where they
// fit in maxTrackEvents, else stops once they are sure to pass it. A thinning of a shallower fall
// than the first's mostly passes on a track the first passed (it follows a coarser least change
// of the same fall, which reuses most of its lists): its lists are counted, and written only
// where they fit.
std::int64_t tryThinning(TrackState& track, const std::vector<HeldLevel>& levels, const Performance& song,
                         std::int32_t waitMs, const Thinning& thin, Decibels& decibels, Lists& earlier) {
    if (thin.fallDepth > 0 && thin.fallDepth < thinnings.front().fallDepth) {
        const std::int64_t events = countEvents(track, levels, song, waitMs, thin, maxTrackEvents, decibels, earlier);
        if (events > maxTrackEvents) return events;
    }
    return setLists(track, levels, song, waitMs, thin, maxTrackEvents, decibels, earlier);
}

}  // namespace

void addExpression(MelodyTracks& tracks, const Performance& song, std::int32_t waitMs, ArrangeReport& report) {
    std::vector<HeldLevel> levels;
    Decibels decibels;
    Falls falls;
    const double stepMicros = waitMs * 1000.0;
    Lists earlier;
    const SettledChannels settled = settledChannels(song.controls, stepMicros);
    for (TrackState& track : tracks) {
        // Panning and the controllers' levels do not thin: they are worked out once per note.
        levels.clear();
        track.panSteps.clear();
        levels.reserve(track.notes.size());
        std::int32_t envelopes = 0;  // the notes that begin here and fall, where the lists follow a fall
        for (Placed& note : track.notes) {
            const Controlled controlled = controlledOf(note, stepMicros);
            setPans(track.panSteps, note, controlled, song, settled, stepMicros);
            levels.push_back(heldLevel(note, controlled, song, settled, decibels, falls));
            if (note.sinceStart == 0 && levels.back().fall.dies()) ++envelopes;
        }
        std::size_t level = 0;
        earlier.thin = nullptr;
        std::int64_t events = 0;
        while (level + 1 < thinnings.size() &&
               (events = tryThinning(track, levels, song, waitMs, thinnings[level], decibels, earlier)) > maxTrackEvents)
            ++level;
        if (level + 1 == thinnings.size())
            events = setLists(track, levels, song, waitMs, thinnings[level], std::numeric_limits<std::int64_t>::max(),
                              decibels, earlier);
        if (level > 0) ++report.thinnedTracks;
        // The lists kept were set for every note, each taking one event and one more per entry after its first.
        report.stepEntries += static_cast<std::int32_t>(events - static_cast<std::int64_t>(track.notes.size()));
        if (thinnings[level].fallDepth > 0) report.envelopes += envelopes;
    }
}

}  // namespace converter
