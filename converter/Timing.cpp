#include "converter/Timing.h"

#include "converter/Clock.h"
#include "converter/SoundingOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace converter {

namespace {

constexpr std::int32_t fullController = 127;
constexpr std::int32_t centreController = 64;
constexpr std::int32_t pedalDownFrom = 64;
constexpr std::int32_t maxVolume = 254;  // 255 means "unchanged" in the file

constexpr std::uint8_t metaStatus = 0xFF;
constexpr std::uint8_t tempoType = 0x51;
constexpr std::uint8_t timeSignatureType = 0x58;
constexpr std::uint8_t noteOff = 0x80;
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t programChange = 0xC0;
constexpr std::uint8_t bankSelect = 0;  // most significant byte of the bank
constexpr std::int32_t drumBank = 127;    // the XG drum kits
constexpr std::uint8_t sysexStatus = 0xF0;
constexpr std::uint8_t pitchBend = 0xE0;
constexpr std::uint8_t volumeController = 7;
constexpr std::uint8_t panController = 10;
constexpr std::uint8_t expressionController = 11;
constexpr std::uint8_t sustainController = 64;  // the damper pedal: down from value 64 on
constexpr std::uint8_t resetControllers = 121;
constexpr std::uint8_t textType = 0x01;
constexpr std::uint8_t markerType = 0x06;
constexpr std::uint8_t cuePointType = 0x07;
constexpr std::uint8_t endOfTrackType = 0x2F;
constexpr std::uint8_t rpgLoopController = 111;
constexpr std::uint8_t rpgOtherController = 110;
constexpr std::uint8_t trackLoopStart = 116;
constexpr std::uint8_t trackLoopEnd = 117;
constexpr std::uint8_t songLoopStart = 118;
constexpr std::uint8_t songLoopEnd = 119;
constexpr std::int32_t foreverCount = 0;      // a loop start's count that loops without end
constexpr std::int32_t alsoForeverCount = 127;

// The most notes the file can strike: one per event. Room left unfilled is never touched.
std::size_t mostNotes(const SmfFile& smf) {
    std::size_t count = 0;
    for (const SmfTrack& track : smf.tracks) count += track.events.size();
    return count;
}

// Organya volume of a note. General MIDI gives velocity, channel volume and expression each
// 40 log10(value / 127) decibels; one Organya volume step is 0.08 dB below 255.
std::int32_t noteVolume(std::int32_t velocity, std::int32_t channelVolume, std::int32_t expression) {
    const double share = (velocity / 127.0) * (channelVolume / 127.0) * (expression / 127.0);
    if (share <= 0) return 0;
    const double decibels = 40.0 * std::log10(share);
    const double volume = std::floor(255.0 + decibels / 0.08 + 0.5);
    return static_cast<std::int32_t>(std::clamp(volume, 0.0, static_cast<double>(maxVolume)));
}

struct ChannelState {
    std::int32_t volume = fullController;  // absent controllers scale nothing
    std::int32_t expression = fullController;
    std::int32_t pan = organyaPan(centreController);  // the Organya panning the pan controller gives
    std::int32_t program = 0;
    bool drumPart = false;             // set as a drum part by the GS message (channel 10 from the start)
    bool drumBankChosen = false;       // bank 127 selected
    bool pedal = false;                // the sustain pedal is down
    std::vector<std::int32_t> held{};  // notes released while it is down, still sounding

    // noteVolume of a note of velocity (0..127) on the channel, kept per velocity while the
    // channel's volume and expression stay: its notes mostly share a few velocities.
    std::int32_t noteVolumeAt(std::int32_t velocity) {
        if (changed_) {
            changed_ = false;
            kept_.fill(-1);
        }
        std::int16_t& kept = kept_[static_cast<std::size_t>(velocity & 0x7F)];
        if (kept < 0) kept = static_cast<std::int16_t>(noteVolume(velocity, volume, expression));
        return kept;
    }

    void control(std::int32_t number, std::int32_t value) {
        if (number == bankSelect) drumBankChosen = value == drumBank;
        if (number == volumeController) setLevel(volume, value);
        if (number == expressionController) setLevel(expression, value);
        if (number == panController) pan = organyaPan(value);
        if (number == sustainController) pedal = value >= pedalDownFrom;
        if (number == resetControllers) {
            setLevel(expression, fullController);
            pedal = false;
        }
    }

private:
    // A new volume or expression makes the note volumes kept so far stale.
    void setLevel(std::int32_t& level, std::int32_t value) {
        changed_ = changed_ || level != value;
        level = value;
    }

    bool changed_ = true;  // kept_ holds no note volumes of the volume and expression now
    std::array<std::int16_t, midiKeyCount> kept_{};  // per velocity; -1 = not worked out
};

// What a channel event of a status byte does; the notes of channels not played do nothing.
enum class Action : std::uint8_t { none, strike, lift, control, program, bend };

// Plays the merged events in order, keeping the channels' state and the notes they sound.
class Performer {
public:
    // A performance of smf, whose notes it takes room for at once.
    Performer(const SmfFile& smf, ChannelSet channels, std::optional<ChannelSet> drums)
        : clock_(smf.division), channelsPlayed_(channels), drums_(drums) {
        if (!smf.tracks.empty()) firstTrack_ = smf.tracks.front().events;
        song_.notes.reserve(mostNotes(smf));
        channels_[drumChannel].drumPart = true;
        sounding_.fill(-1);
        song_.timed = clock_.timed();
        song_.tempos.push_back({});
        song_.signatures.push_back({});
        song_.ticksPerQuarter = clock_.ticksPerQuarter();
        song_.microsPerTick = clock_.microsPerTick();
    }

    // Plays an event just taken from order, which holds its data bytes when it has them.
    void play(const TimedEvent& timed, SoundingOrder& order) {
        const double now = clock_.micros(timed.tick);
        if (!hasPayload(*timed.event)) {
            channelEvent(*timed.event, timed.tick, now);
            return;
        }
        const std::string_view payload = order.payload(timed.track);
        if (timed.event->status == sysexStatus) drumPartMessage(payload);
        if (timed.event->status != metaStatus) return;
        meta(*timed.event, payload, timed.tick, now);
        loopText(timed.event->metaType, payload, timed.tick, inFirstTrack(timed.event));
    }

    // The notes still sounding end with the last event, played at lastTick (0 when none was): the
    // events come in tick order. They are those that sounding_ holds: a note leaves it only as it
    // ends. The clock gives the last event's time as it did when that event was played, as time
    // never goes back.
    Performance finish(std::uint64_t lastTick) && {
        const double lastMicros = clock_.micros(lastTick);
        for (const std::int32_t index : sounding_) {
            if (index < 0) continue;
            song_.notes[static_cast<std::size_t>(index)].endMicros = lastMicros;
            ++song_.neverEnded;
        }
        song_.endTick = std::max(song_.endTick, lastTick);
        return std::move(song_);
    }

private:
    void meta(const SmfEvent& event, std::string_view payload, std::uint64_t tick, double now) {
        if (event.metaType == tempoType && payload.size() >= 3 && song_.timed) setTempo(payload, tick, now);
        if (event.metaType == timeSignatureType && payload.size() >= 2) setSignature(payload, tick);
        if (event.metaType == endOfTrackType) song_.endTick = std::max(song_.endTick, tick);
    }

    // Markers and cue points "loopStart" and "loopEnd" in any case; "[" and "]" in the first track.
    void loopText(std::uint8_t metaType, std::string_view payload, std::uint64_t tick, bool firstTrack) {
        if (metaType == markerType || metaType == cuePointType) {
            std::string text;
            for (const char c : payload) text += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            if (text == "loopstart") song_.loopMarks.push_back({tick, LoopMarkKind::markerStart});
            if (text == "loopend") song_.loopMarks.push_back({tick, LoopMarkKind::markerEnd});
        }
        if (metaType == textType && firstTrack && payload == "[")
            song_.loopMarks.push_back({tick, LoopMarkKind::bracketStart});
        if (metaType == textType && firstTrack && payload == "]")
            song_.loopMarks.push_back({tick, LoopMarkKind::bracketEnd});
    }

    // The GS message that makes a part a drum part or a normal one: F0 41 dev 42 12 40 1x 15 mm
    // sum F7, x the part (1..9 channels 1 to 9, 0 channel 10, A..F channels 11 to 16), mm 0 a
    // normal part, 1 or 2 a drum map. The payload holds the bytes after F0.
    void drumPartMessage(std::string_view payload) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(payload[i]); };
        if (payload.size() < 8 || byte(0) != 0x41 || byte(2) != 0x42 || byte(3) != 0x12 || byte(4) != 0x40 ||
            (byte(5) & 0xF0) != 0x10 || byte(6) != 0x15 || byte(7) > 2)
            return;
        const std::int32_t part = byte(5) & 0x0F;
        const std::int32_t channel = part == 0 ? drumChannel : part <= 9 ? part - 1 : part;
        channels_[static_cast<std::size_t>(channel)].drumPart = byte(7) != 0;
    }

    bool isDrum(const ChannelState& state, std::int32_t channel) const {
        return drums_ ? inSet(*drums_, channel) : state.drumPart || state.drumBankChosen;
    }

    void loopController(std::int32_t number, std::int32_t value, std::uint64_t tick) {
        const bool forever = value == foreverCount || value == alsoForeverCount;
        if (number == rpgLoopController && value == 0) song_.loopMarks.push_back({tick, LoopMarkKind::rpgStart});
        if (number == rpgOtherController) song_.loopMarks.push_back({tick, LoopMarkKind::rpgOther});
        if (number == songLoopStart && forever) song_.loopMarks.push_back({tick, LoopMarkKind::songStart});
        if (number == songLoopEnd) song_.loopMarks.push_back({tick, LoopMarkKind::songEnd});
        if (number == trackLoopStart && forever) song_.loopMarks.push_back({tick, LoopMarkKind::trackStart});
        if (number == trackLoopEnd) song_.loopMarks.push_back({tick, LoopMarkKind::trackEnd});
    }

    // A tempo of 0 is ignored; a tempo at the time of the previous one replaces it.
    void setTempo(std::string_view payload, std::uint64_t tick, double now) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(payload[i]); };
        const std::uint32_t quarter = (std::uint32_t{byte(0)} << 16) | (std::uint32_t{byte(1)} << 8) | byte(2);
        if (quarter == 0) return;
        clock_.setTempo(tick, quarter);
        if (song_.tempos.back().startMicros >= now) song_.tempos.back().quarterMicros = quarter;
        else song_.tempos.push_back({now, static_cast<double>(quarter), tick});
    }

    // The first time signature is the song text's; one the grid cannot use leaves 4/4. Every one
    // counts for the bars of the music.
    void setSignature(std::string_view payload, std::uint64_t tick) {
        const std::int32_t beats = static_cast<std::uint8_t>(payload[0]);
        const std::int32_t unitPower = static_cast<std::uint8_t>(payload[1]);
        const bool first = !sawSignature_;
        sawSignature_ = true;
        if (beats <= 0 || unitPower > 6) return;
        if (first) {
            song_.barBeats = beats;
            song_.beatUnit = 1 << unitPower;
        }
        // A signature takes effect at the start of a bar; one written mid-bar starts the next bar
        // of the old signature only in sloppy files, so it is taken where it stands.
        if (song_.signatures.back().startTick >= tick) song_.signatures.back() = {tick, beats, 1 << unitPower};
        else song_.signatures.push_back({tick, beats, 1 << unitPower});
    }

    void channelEvent(const SmfEvent& event, std::uint64_t tick, double now) {
        const std::int32_t channel = event.status & 0x0F;
        const std::int32_t data1 = event.data1 & 0x7F;
        const std::int32_t data2 = event.data2 & 0x7F;
        ChannelState& state = channels_[static_cast<std::size_t>(channel)];
        const auto key = static_cast<std::size_t>(channel * midiKeyCount + data1);
        switch (actions_[event.status]) {
        case Action::strike:
            if (data2 > 0) {
                std::int32_t& playing = sounding_[key];
                if (playing >= 0) endNote(playing, now);
                playing = startNote(state, channel, data1, data2, now);
                struck_[key] = tick;
                return;
            }
            [[fallthrough]];
        case Action::lift:
            release(state, sounding_[key], struck_[key], tick, now);
            return;
        case Action::control:
            song_.controls.control(channel, data1, data2, now);
            state.control(data1, data2);
            loopController(data1, data2, tick);
            if (!state.pedal) endHeld(state, channel, now);
            return;
        case Action::program:
            state.program = data1;
            return;
        case Action::bend:
            song_.controls.bend(channel, data1 | (data2 << 7), now);
            return;
        case Action::none:
            return;
        }
    }

    // The index of the new note.
    std::int32_t startNote(ChannelState& state, std::int32_t channel, std::int32_t key, std::int32_t velocity,
                           double now) {
        // Made where it is kept: a note put together apart and copied in would be read back
        // whole just after its bytes were written one at a time, which stalls the copy.
        SourceNote& note = song_.notes.emplace_back();
        note.startMicros = now;
        note.channel = static_cast<std::uint8_t>(channel);
        note.midiKey = static_cast<std::uint8_t>(key);
        note.volume = static_cast<std::uint8_t>(state.noteVolumeAt(velocity));
        note.velocity = static_cast<std::uint8_t>(velocity);
        note.pan = static_cast<std::uint8_t>(state.pan);
        note.program = static_cast<std::uint8_t>(state.program);
        note.drum = isDrum(state, channel);
        return notesStruck_++;
    }

    // A key let go while the pedal is down keeps sounding, until the pedal goes up or the key
    // is struck again. A note-off at the tick of its note-on (struck) makes a zero-length note.
    void release(ChannelState& state, std::int32_t& playing, std::uint64_t struck, std::uint64_t tick, double now) {
        if (playing < 0) return;
        SourceNote& note = song_.notes[static_cast<std::size_t>(playing)];
        if (state.pedal && !note.drum) {
            if (!note.held) {
                note.held = true;
                state.held.push_back(playing);
                ++song_.heldByPedal;
            }
            return;
        }
        endNote(playing, now);
        if (tick == struck) ++song_.zeroLength;
        playing = -1;
    }

    // The pedal went up: the notes it held stop, those struck again since have stopped already.
    void endHeld(ChannelState& state, std::int32_t channel, double now) {
        for (const std::int32_t index : state.held) {
            if (song_.notes[static_cast<std::size_t>(index)].ended) continue;
            endNote(index, now);
            const std::uint8_t key = song_.notes[static_cast<std::size_t>(index)].midiKey;
            sounding_[static_cast<std::size_t>(channel * midiKeyCount + key)] = -1;
        }
        state.held.clear();
    }

    // A second note-on of the key at the tick of the first only repeats the note (it is dropped
    // later as a doubling).
    void endNote(std::int32_t index, double now) {
        SourceNote& note = song_.notes[static_cast<std::size_t>(index)];
        note.endMicros = now;
        note.ended = true;
    }

    // The action of every status byte when the notes of the channels in played are played.
    static std::array<Action, 256> actionsOf(ChannelSet played) {
        std::array<Action, 256> actions{};
        for (std::int32_t channel = 0; channel < midiChannelCount; ++channel) {
            const bool notes = inSet(played, channel);
            const auto at = [&](std::uint8_t kind) -> Action& { return actions[static_cast<std::size_t>(kind | channel)]; };
            at(noteOn) = notes ? Action::strike : Action::none;
            at(noteOff) = notes ? Action::lift : Action::none;
            at(controlChange) = Action::control;
            at(programChange) = Action::program;
            at(pitchBend) = Action::bend;
        }
        return actions;
    }

    bool inFirstTrack(const SmfEvent* event) const {
        const std::less_equal<const SmfEvent*> notAfter;
        return !firstTrack_.empty() && notAfter(firstTrack_.data(), event) && notAfter(event, &firstTrack_.back());
    }

    Performance song_;
    Clock clock_;
    std::span<const SmfEvent> firstTrack_;  // the events of the file's first track
    ChannelSet channelsPlayed_;        // the notes of other channels are left out
    // What each status byte of a channel event does: one look instead of testing the event's kind
    // and whether its channel is played.
    std::array<Action, 256> actions_ = actionsOf(channelsPlayed_);
    std::optional<ChannelSet> drums_;  // the drum channels asked for; none: as the file says
    std::array<ChannelState, midiChannelCount> channels_{};
    // The index of the note sounding per channel and key; -1 = none.
    // Arrays in the performer, not lists of their own: an event reaches them without loading
    // where they are.
    std::array<std::int32_t, midiChannelCount * midiKeyCount> sounding_;
    // The tick of the note-on of the note sounding per channel and key.
    std::array<std::uint64_t, midiChannelCount * midiKeyCount> struck_{};
    bool sawSignature_ = false;
    std::int32_t notesStruck_ = 0;  // the notes' count, kept apart from their list's length
};

}  // namespace

Performance perform(const SmfFile& smf, ChannelSet channels, std::optional<ChannelSet> drums) {
    Performer performer(smf, channels, drums);
    SoundingOrder order(smf);
    // What next() gives is left as it was when no event is left: the last event's tick.
    TimedEvent timed{};
    while (order.next(timed)) performer.play(timed, order);
    return std::move(performer).finish(timed.tick);
}

}  // namespace converter
