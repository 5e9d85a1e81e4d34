#include "converter/Balance.h"

#include "converter/ProgramWaves.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <cstddef>

namespace converter {

namespace {

constexpr std::int32_t maxVolume = support::songformat::maxVolume;
// One volume step is 8 x 100 / 127 hundredths of a decibel: a player sets a sound's level to
// (volume x 100 / 127 - 255) x 8 hundredths of a decibel.
constexpr std::int32_t stepHundredthsTimes127 = 800;

// The volume after a part whose gain (synthesizer level minus decoder level, hundredths of a
// decibel) is below referenceGain is turned down by half the difference. A louder part stays at
// the volume of the curve: the curve reaches the top of the range. Half, because an Organya note
// holds its level to the end where a piano or plucked note decays: turned down by the whole
// difference, decaying parts lost the attacks that mark the rhythm (measured with
// bench/fidelity.sh: onset fell from 0.60 to 0.55 of the songs' means, against 0.61 at half).
std::int32_t balanced(std::int32_t volume, std::int32_t gain) {
    const std::int32_t below = std::min(0, gain - referenceGain);
    const std::int32_t steps = below * 127 / stepHundredthsTimes127 / 2;
    return std::clamp(volume + steps, 0, maxVolume);
}

template <typename Array>
const typename Array::value_type& at(const Array& values, std::int32_t index) {
    return values[static_cast<std::size_t>(std::clamp(index, 0, static_cast<std::int32_t>(values.size()) - 1))];
}

}  // namespace

std::int32_t waveForProgram(std::int32_t program) { return at(programSounds, program).wave; }

std::int32_t waveFor(std::int32_t program, std::int32_t chosen) {
    return chosen == byPrograms ? waveForProgram(program) : chosen;
}

std::int32_t melodyVolume(std::int32_t volume, std::int32_t program) {
    return melodyVolume(volume, program, waveForProgram(program));
}

std::int32_t melodyVolume(std::int32_t volume, std::int32_t program, std::int32_t wave) {
    return balanced(volume, at(programSounds, program).level - at(waveLevels, wave));
}

std::int32_t drumVolume(std::int32_t volume, std::int32_t midiKey, std::int32_t sample) {
    return balanced(volume, at(drumKeyLevels, midiKey) - at(sampleLevels, sample));
}

}  // namespace converter
