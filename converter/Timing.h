#pragma once
// A decoded MIDI file played through in real time: every note with the microseconds it starts
// and ends at, the tempo map and the time signature, ready to be placed on a grid of steps.

#include "converter/Controllers.h"
#include "converter/MidiFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace converter {

constexpr std::int32_t midiChannelCount = 16;
constexpr std::int32_t midiKeyCount = 128;
constexpr double defaultQuarterMicros = 500000.0;  // 120 beats per minute
constexpr std::int32_t defaultBarBeats = 4;
constexpr std::int32_t drumChannel = 9;  // MIDI channel 10, a drum part unless the file says otherwise

struct SourceNote {
    double startMicros = 0;
    double endMicros = 0;
    std::uint8_t channel = 0;  // 0..15
    std::uint8_t midiKey = 0;  // 0..127
    std::uint8_t volume = 0;   // Organya volume 0..254
    std::uint8_t velocity = 0;  // the note-on's, 1..127
    std::uint8_t pan = 0;      // Organya panning 0..12
    std::uint8_t program = 0;  // General MIDI program 0..127
    // One bit each, so that a note takes 24 bytes: a song holds tens of thousands.
    bool ended : 1 = false;
    bool held : 1 = false;  // released while the sustain pedal was down
    bool drum : 1 = false;  // played on a drum part: it rings out on its own, pedal or not
};

struct TempoSpan {
    double startMicros = 0;
    double quarterMicros = defaultQuarterMicros;
    std::uint64_t startTick = 0;
};

// A time signature of the music from its tick on.
struct SignatureSpan {
    std::uint64_t startTick = 0;
    std::int32_t barBeats = defaultBarBeats;
    std::int32_t beatUnit = 4;
};

// A loop mark of the file: a marker or text event, or a controller that marks a loop.
enum class LoopMarkKind {
    markerStart,   // marker or cue point "loopStart"
    markerEnd,     // "loopEnd"
    bracketStart,  // text event "[" in the first track
    bracketEnd,    // "]"
    songStart,     // controller 118 (EMIDI/XMI song loop) with a count of forever
    songEnd,       // controller 119
    trackStart,    // controller 116 (track loop) with a count of forever
    trackEnd,      // controller 117
    rpgStart,      // controller 111 at value 0
    rpgOther,      // controller 110: controller 111 is then no loop mark
};

struct LoopMark {
    std::uint64_t tick = 0;
    LoopMarkKind kind = LoopMarkKind::markerStart;
};

struct Performance {
    std::vector<SourceNote> notes;  // in order of their note-ons
    std::vector<TempoSpan> tempos;  // in time order; the first starts at 0
    std::int32_t barBeats = defaultBarBeats;
    std::int32_t beatUnit = 4;  // the time signature's denominator
    bool timed = true;          // ticks per quarter note (false: SMPTE frames, no tempo)
    std::int32_t zeroLength = 0;  // notes ended by a note-off at the tick they began
    std::int32_t neverEnded = 0;  // notes still sounding at the end: ended at the last event
    std::int32_t heldByPedal = 0;  // notes released while the sustain pedal was down
    double ticksPerQuarter = 1;     // SMPTE files: the ticks of a quarter at 120 beats per minute
    double microsPerTick = 0;       // SMPTE files: the fixed length of a tick; 0 = by the tempo map
    std::vector<SignatureSpan> signatures;  // in tick order; the first starts at tick 0
    std::vector<LoopMark> loopMarks;        // in the order they sound
    std::uint64_t endTick = 0;              // the latest end of a track
    Controls controls;             // the channels' controllers and bends over time
};

// The channels played as drum parts, one bit per channel (bit 0: MIDI channel 1).
using ChannelSet = std::uint16_t;
constexpr ChannelSet allChannels = 0xFFFF;
constexpr bool inSet(ChannelSet set, std::int32_t channel) {
    return channel >= 0 && channel < 16 && ((static_cast<std::uint32_t>(set) >> static_cast<std::uint32_t>(channel)) & 1U) != 0;
}

// Every note of smf on the given channels at the time it sounds, with the volume, panning and
// program its channel gave it then. A note is a drum when its channel is in drums; without
// drums, when its channel is a drum part then: channel 10, unless the GS drum-part message makes
// it a normal part, and any channel made a drum part by that message or by bank select 127 (XG
// drum kits).
Performance perform(const SmfFile& smf, ChannelSet channels = allChannels,
                    std::optional<ChannelSet> drums = std::nullopt);

// The time in microseconds of a tick (a fraction of one allowed) through the tempo map.
double microsAtTick(const Performance& song, double tick);

// The tick sounding at a time in microseconds: the inverse of microsAtTick.
double tickAtMicros(const Performance& song, double micros);

// The tick where beat (from 0) of bar (from 0) of the music begins, through its time signatures.
double tickAtBar(const Performance& song, double bar, double beat);

// The bar (from 0) and the beat in it (from 0, with its fraction) sounding at tick.
struct BarPosition {
    std::int64_t bar = 0;
    double beat = 0;
};
BarPosition barAtTick(const Performance& song, double tick);

struct MainTempo {
    double quarterMicros = defaultQuarterMicros;
    std::int32_t sharePermille = 0;  // share of the song's duration in this tempo, 0..1000
};

// When the last note stops, in microseconds from the start.
double songEndMicros(const Performance& song);

// The tempo in force for the longest time before the last note ends (of equals, the one heard
// first), and its share of that time; songEnd is when the last note ends (songEndMicros).
MainTempo mainTempo(const Performance& song, double songEnd);

}  // namespace converter
