#include "converter/Balance.h"

#include "converter/ProgramWaves.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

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
constexpr std::int32_t balanceSteps(std::int32_t gain) {
    const std::int32_t below = std::min(0, gain - referenceGain);
    return below * 127 / stepHundredthsTimes127 / 2;
}

// The index of values nearest to index, within them.
template <typename Array>
constexpr std::size_t within(const Array& values, std::int32_t index) {
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<std::int32_t>(values.size()) - 1));
}

template <typename Array>
const typename Array::value_type& at(const Array& values, std::int32_t index) {
    return values[within(values, index)];
}

// The balanceSteps of every part's gain against every sound it may play on, worked out as the
// programs are built: a volume is asked for every note.
template <std::size_t Parts, std::size_t Sounds>
using StepTable = std::array<std::array<std::int16_t, Sounds>, Parts>;

template <std::size_t Parts, std::size_t Sounds>
constexpr StepTable<Parts, Sounds> stepTable(const std::array<std::int32_t, Parts>& parts,
                                             const std::array<std::int32_t, Sounds>& sounds) {
    StepTable<Parts, Sounds> table{};
    for (std::size_t p = 0; p < Parts; ++p)
        for (std::size_t s = 0; s < Sounds; ++s)
            table[p][s] = static_cast<std::int16_t>(balanceSteps(parts[p] - sounds[s]));
    return table;
}

constexpr std::array<std::int32_t, 128> programLevels = [] {
    std::array<std::int32_t, 128> levels{};
    for (std::size_t p = 0; p < levels.size(); ++p) levels[p] = programSounds[p].level;
    return levels;
}();
constexpr auto melodyTable = stepTable(programLevels, waveLevels);
constexpr auto drumTable = stepTable(drumKeyLevels, sampleLevels);

// Eighteen programs play the wave that measured best on whole songs instead of the one closest
// to them alone. Each of the 27 waves of the table was tried on every fidelity song that plays one
// of the 60 programs with the most notes there, in two rounds (the 25 programs with the most notes,
// then the next 35), the best sum of the three figures (audio_compare.py --game) kept where the
// songs held aside did not fall (a program they do not play was left as it was). Over the
// fidelity songs, with the game drums chosen alike, chroma +0.0115, onset +0.022, timbre +0.012;
// over 84 songs held aside +0.0048, +0.0091, +0.0054. The acoustic grand piano measured best on
// 84 (over 52 held-aside songs: chroma +0.006, timbre +0.003), the electric bass (finger) on 91
// (timbre +0.017 over 15). Pad 4 (choir), played by one song of the fidelity and held-aside
// sets, then took wave 0 over wave 4, both pure: there onset +0.022 and timbre +0.007, and on a
// made phrase of choir chords and melody onset +0.007 and timbre +0.029.
constexpr std::array<std::int32_t, 128> songWaves = [] {
    std::array<std::int32_t, 128> waves{};
    for (std::size_t p = 0; p < waves.size(); ++p) waves[p] = programSounds[p].wave;
    constexpr std::array<std::pair<std::size_t, std::int32_t>, 18> measured = {
        {{0, 84}, {3, 49}, {11, 84}, {17, 6}, {29, 58}, {30, 54}, {32, 49}, {33, 91}, {34, 91}, {36, 29}, {37, 60},
         {38, 91}, {56, 58}, {61, 91}, {65, 91}, {89, 5}, {91, 0}, {98, 24}}};
    for (const auto& [program, wave] : measured) waves[program] = wave;
    return waves;
}();

}  // namespace

std::int32_t keyedVolume(std::int32_t volume, std::int32_t midiKey) {
    return volume <= 0 ? 0 : std::clamp(volume + keyGainSteps(midiKey), 0, maxVolume);
}

std::int32_t waveForProgram(std::int32_t program) { return at(songWaves, program); }

std::int32_t waveFor(std::int32_t program, std::int32_t chosen) {
    return chosen == byPrograms ? waveForProgram(program) : chosen;
}

std::int32_t melodyVolume(std::int32_t volume, std::int32_t program) {
    return melodyVolume(volume, program, waveForProgram(program));
}

std::int32_t melodyVolume(std::int32_t volume, std::int32_t program, std::int32_t wave) {
    return std::clamp(volume + melodySteps(program, wave), 0, maxVolume);
}

std::int32_t melodySteps(std::int32_t program, std::int32_t wave) {
    return melodyTable[within(programLevels, program)][within(waveLevels, wave)];
}

double controllerDb(std::int32_t volume, std::int32_t expression) {
    const double share = volume / 127.0 * (expression / 127.0);
    return share > 0 ? 40.0 * std::log10(share) : silentDb;
}

void Decibels::keep(std::int32_t volume, std::int32_t expression) {
    volume_ = volume;
    expression_ = expression;
    Level& kept = levels_[static_cast<std::size_t>(volume & 0x7F)];
    if (volume != kept.volume || expression != kept.expression)
        kept = {volume, expression, controllerDb(volume, expression)};
    db_ = kept.db;
}

std::int32_t controlledVolume(double velocityDb, double db, std::int32_t balance) {
    if (db == silentDb || velocityDb == silentDb) return 0;
    const double total = velocityDb + db;
    const double nearer = 255.0 + total / controllerStepDb + 0.5;
    // In range and not negative, the floor is the whole part, without a call into the maths library.
    const bool inRange = nearer >= 0 && nearer < maxVolume + 1;
    const double volume = inRange ? nearer : std::clamp(std::floor(nearer), 0.0, double{maxVolume});
    return std::clamp(static_cast<std::int32_t>(volume) + balance, 0, maxVolume);
}

std::int32_t drumVolume(std::int32_t volume, std::int32_t midiKey, std::int32_t sample) {
    return std::clamp(volume + drumTable[within(drumKeyLevels, midiKey)][within(sampleLevels, sample)], 0, maxVolume);
}

}  // namespace converter
