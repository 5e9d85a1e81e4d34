// The wave table and the loudness balance the arranger takes from converter/ProgramWaves.h.
#include "converter/Arranger.h"
#include "converter/Balance.h"
#include "converter/ProgramWaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace converter;

namespace {

// Programs whose measured gain is at or above the reference: the balance leaves their volumes
// as the velocity curve gives them.
bool playsAtCurve(std::int32_t program) {
    for (std::int32_t v = 0; v <= 254; ++v)
        if (melodyVolume(v, program) != v) return false;
    return true;
}

TEST(Balance, EveryProgramHasAWaveAndALevel) {
    for (std::int32_t p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        EXPECT_GE(waveForProgram(p), 0);
        EXPECT_LT(waveForProgram(p), 100);
        EXPECT_LE(programSounds[static_cast<std::size_t>(p)].level, 0);
    }
    // Out-of-range programs take the nearest one's wave.
    EXPECT_EQ(waveForProgram(-1), waveForProgram(0));
    EXPECT_EQ(waveForProgram(500), waveForProgram(127));
}

TEST(Balance, QuieterMeasuredPartsAreTurnedDownNeverUp) {
    std::int32_t atCurve = 0;
    std::int32_t turnedDown = 0;
    for (std::int32_t p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        if (playsAtCurve(p)) {
            ++atCurve;
            continue;
        }
        ++turnedDown;
        EXPECT_LT(melodyVolume(254, p), 254);
        for (std::int32_t v = 1; v <= 254; ++v) {
            EXPECT_LE(melodyVolume(v, p), v);
            EXPECT_GE(melodyVolume(v, p), melodyVolume(v - 1, p));  // louder stays louder
        }
    }
    // The reference sits among the programs: some play at the curve, some below it.
    EXPECT_GT(atCurve, 0);
    EXPECT_GT(turnedDown, 0);
}

TEST(Balance, VolumesStayInRangeWhateverTheInput) {
    struct Case { std::int32_t volume, program, key, sample; };
    const Case cases[] = {{0, 0, 36, 0}, {254, 127, 81, 42}, {-40, -3, -3, -3}, {900, 300, 300, 300}, {254, 0, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_GE(melodyVolume(c.volume, c.program), 0);
        EXPECT_LE(melodyVolume(c.volume, c.program), 254);
        EXPECT_GE(drumVolume(c.volume, c.key, c.sample), 0);
        EXPECT_LE(drumVolume(c.volume, c.key, c.sample), 254);
    }
}

TEST(Balance, DrumsAreBalancedByKeyAndSample) {
    for (std::int32_t key = 0; key < 128; ++key)
        for (std::int32_t sample = 0; sample < 43; ++sample) {
            const std::int32_t gain = drumKeyLevels[static_cast<std::size_t>(key)] - sampleLevels[static_cast<std::size_t>(sample)];
            // Turned down by half the shortfall, in volume steps of 800 / 127 hundredths of a decibel.
            const std::int32_t steps = gain >= referenceGain ? 0 : (referenceGain - gain) * 127 / 800 / 2;
            EXPECT_EQ(drumVolume(254, key, sample), std::max(0, 254 - steps)) << key << " " << sample;
        }
}

TEST(Balance, MelodyNotesPlayLouderTheLowerTheirKey) {
    // 38 steps (3 dB) from F#4 up, 12.5 steps more per octave below it; silence stays silent and
    // the loudest notes stay at the top of the range.
    struct Case { std::int32_t midiKey, volume, keyed; };
    const Case cases[] = {{127, 100, 138}, {66, 100, 138}, {60, 100, 144}, {54, 100, 150}, {42, 100, 163},
                          {0, 100, 206}, {60, 0, 0}, {60, 1, 45}, {60, 230, 254}, {127, 254, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midiKey);
        EXPECT_EQ(keyedVolume(c.volume, c.midiKey), c.keyed);
    }
}

}  // namespace
