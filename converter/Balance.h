#pragma once
// Loudness of the parts against each other: a note's Organya volume from the velocity curve, moved
// toward the balance the General MIDI synthesizer gives the parts, by the measured levels of
// converter/ProgramWaves.h.

#include "converter/RecentValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace converter {

// The Organya wave (0..99) that a melody track takes for a General MIDI program (0..127).
std::int32_t waveForProgram(std::int32_t program);

// Per MIDI channel (1 to 16): the wave 0..99 its melodic part plays, or byPrograms: that of each
// note's program.
using ChannelWaves = std::array<std::int32_t, 16>;
constexpr std::int32_t byPrograms = -1;
constexpr ChannelWaves byProgram() {
    ChannelWaves waves{};
    for (std::int32_t& wave : waves) wave = byPrograms;
    return waves;
}

// The wave of a note of program on a channel whose part plays chosen (byPrograms: none chosen).
std::int32_t waveFor(std::int32_t program, std::int32_t chosen);

// The volume steps (0.08 dB each) a melody note at midiKey plays above the level of its velocity
// and controllers, before it is balanced: 38 (3 dB), and 12.5 more per octave below F#4 (key 66).
// Inline: it is asked for every melody note.
//
// Measured with bench/fidelity.sh on its songs and on 84 songs held aside, as shares of the
// ceiling: melody notes at the volume of their velocity left the quiet parts and the low notes too
// soft beside the drums and the loud parts (the loud ones stay at the top of the range). 3 dB more
// gained, over the songs held aside, chroma +0.003, onset +0.002 and timbre +0.001; 1 dB more per
// octave below F#4 then chroma +0.002 and timbre +0.0025, and over the fidelity songs onset +0.004
// and timbre +0.003. A slope around C5, or of 1.5 dB, or notes above the key made quieter, gave
// more timbre but took one song's chroma under 0.80 of its ceiling; the drums 3 dB quieter
// instead lost on every figure.
inline std::int32_t keyGainSteps(std::int32_t midiKey) {
    constexpr std::int32_t fullFrom = 66;  // F#4
    constexpr std::int32_t gainSteps = 38;
    return gainSteps + std::max(0, fullFrom - midiKey) * 25 / 24;
}

// The volume (0..254) of a melody note of the given volume at midiKey, keyGainSteps louder; a
// silent note stays silent.
std::int32_t keyedVolume(std::int32_t volume, std::int32_t midiKey);

// The volume (0..254) of a melody note of the given volume and General MIDI program (0..127),
// played on the program's wave.
std::int32_t melodyVolume(std::int32_t volume, std::int32_t program);

// The same, played on the given wave (0..99).
std::int32_t melodyVolume(std::int32_t volume, std::int32_t program, std::int32_t wave);

// The volume steps (0 or fewer) a melody note of program played on wave is turned by: its
// melodyVolume is its volume moved by them, within 0..254.
std::int32_t melodySteps(std::int32_t program, std::int32_t wave);

// The volume step melody notes are given their volume by, in decibels: one step below 255 per
// controllerStepDb of their velocity's and channel controllers' level.
constexpr double controllerStepDb = 0.08;

// The level of silence, in decibels.
constexpr double silentDb = -std::numeric_limits<double>::infinity();

// The level the channel's volume and expression (0..127) give, in decibels; silentDb when silent.
double controllerDb(std::int32_t volume, std::int32_t expression);

// The volume (0..254) a melody note gets at a channel level of db decibels, as its start gets
// it: the velocity's velocityDb = 40 log10(velocity / 127) decibels added, one volume step a
// controllerStepDb below 255, then moved by balance, the melodySteps of its program on its wave.
std::int32_t controlledVolume(double velocityDb, double db, std::int32_t balance);

// The decibels of velocities and of the channel controllers' values, and the melodySteps of
// programs on waves, each worked out once: most notes of a song share a few of them. Inline:
// they are asked for every melody note.
class Decibels {
public:
    Decibels() { velocities_.fill(std::numeric_limits<double>::quiet_NaN()); }
    // 40 log10(velocity / 127); silentDb for 0.
    double velocity(std::uint8_t velocity) {
        double& db = velocities_[velocity];
        if (std::isnan(db)) db = velocity > 0 ? 40.0 * std::log10(velocity / 127.0) : silentDb;
        return db;
    }
    // controllerDb, kept for the values asked last and by volume for the expression asked last
    // with it: a song sets few values, but the notes of one track may take turns on two channels.
    double controllers(std::int32_t volume, std::int32_t expression) {
        if (volume != volume_ || expression != expression_) keep(volume, expression);
        return db_;
    }
    // controlledVolume of a note of velocity at midiKey under a channel volume and expression
    // (0..127) that hold, moved by balance: the notes of a song repeat a few velocities, keys and
    // controller values, and each combination is kept in the slot it falls on.
    std::int32_t heldVolume(std::uint8_t velocity, std::int32_t midiKey, std::int32_t volume, std::int32_t expression,
                            std::int32_t balance) {
        if (((velocity | midiKey | volume | expression) & ~0x7F) != 0 || balance < -mostKeptBalance ||
            balance > mostKeptBalance)
            return workOut(velocity, midiKey, volume, expression, balance);
        const auto key = std::uint32_t{velocity} << 21 | static_cast<std::uint32_t>(midiKey) << 14 |
                         static_cast<std::uint32_t>(volume) << 7 | static_cast<std::uint32_t>(expression);
        // A kept value holds the volume (0..254) in its low byte, the balance it was worked out for above.
        const std::uint32_t balanceBits = static_cast<std::uint32_t>(balance) << 8;
        std::uint32_t value = 0;
        if (kept_.find(key, value) && (value & ~0xFFU) == balanceBits) return static_cast<std::int32_t>(value & 0xFFU);
        const std::int32_t held = workOut(velocity, midiKey, volume, expression, balance);
        kept_.keep(key, balanceBits | static_cast<std::uint32_t>(held));
        return held;
    }
    // melodySteps, kept for the program and wave asked last: a track's notes mostly share them.
    std::int32_t balance(std::int32_t program, std::int32_t wave) {
        if (program != program_ || wave != wave_) {
            program_ = program;
            wave_ = wave;
            balance_ = melodySteps(program, wave);
        }
        return balance_;
    }

private:
    std::int32_t workOut(std::uint8_t velocity, std::int32_t midiKey, std::int32_t volume, std::int32_t expression,
                         std::int32_t balance) {
        const double velocityDb = this->velocity(velocity) + keyGainSteps(midiKey) * controllerStepDb;
        return controlledVolume(velocityDb, controllers(volume, expression), balance);
    }
    // Takes the decibels of volume and expression as the values asked last.
    void keep(std::int32_t volume, std::int32_t expression);

    struct Level {
        std::int32_t volume = -1;  // none yet
        std::int32_t expression = -1;
        double db = 0;
    };
    static constexpr std::int32_t mostKeptBalance = (1 << 23) - 1;  // what a kept value's 24 high bits hold
    RecentValues<9> kept_;  // heldVolume's values
    std::array<double, 256> velocities_;  // NaN: not worked out yet
    std::array<Level, 128> levels_{};
    std::int32_t volume_ = -1;
    std::int32_t expression_ = -1;
    double db_ = 0;
    std::int32_t program_ = -1;
    std::int32_t wave_ = -1;
    std::int32_t balance_ = 0;
};

// The volume (0..254) of a drum note of the given volume and MIDI drum key (0..127), played on
// Organya percussion sample (0..42).
std::int32_t drumVolume(std::int32_t volume, std::int32_t midiKey, std::int32_t sample);

}  // namespace converter
