#pragma once
// How a melody note falls as its instrument dies away: the measured fall of its program, by key,
// as volume steps from its start. All of it is inline: a Fall is made for every melody note, and
// the few steps of its making cost more as a call.

#include "converter/ProgramDecays.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace converter {

// The measured fall per second of program at midiKey, hundredths of a decibel.
inline std::int32_t fallRate(const ProgramDecay& decay, std::int32_t midiKey) {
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
inline bool diesAway(std::int32_t program) {
    constexpr std::int32_t firstBass = 32;  // General MIDI's bass family: programs 32 to 39
    constexpr std::int32_t familySize = 8;
    static constexpr std::array<bool, 128> dying = [] {
        std::array<bool, 128> programs{};
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const bool bass = p >= firstBass && p < firstBass + familySize;
            const auto& rates = programDecays[p].rates;
            programs[p] = !bass && std::any_of(rates.begin(), rates.end(), [](std::int32_t r) { return r > 0; });
        }
        return programs;
    }();
    return dying[static_cast<std::size_t>(std::clamp(program, 0, 127))];
}

// How a note of one program and key falls as its instrument dies away, worked out once per note
// and followed to any depth.
class Fall {
public:
    // The fall of program (General MIDI, 0..127) at midiKey; none for a program that holds.
    Fall(std::int32_t program, std::int32_t midiKey);
    // No fall: a note that holds.
    Fall() = default;
    // Whether the note's instrument dies away.
    bool dies() const { return dies_; }
    // The deepest fall followed when it is at most depth hundredths of a decibel; 0 = the note holds.
    std::int32_t limit(std::int32_t depth) const {
        if (!dies_ || depth <= 0) return 0;
        return floor_ > 0 ? std::min(floor_, depth) : depth;
    }
    // How many volume steps the note has fallen ms (0 or more) after it began, at most limit
    // hundredths of a decibel. The fall is never negative, so it is worked out unsigned.
    std::int32_t steps(std::int64_t ms, std::int32_t limit) const {
        if (limit <= 0 || ms <= holdMs_) return 0;
        const std::uint64_t fall = std::min<std::uint64_t>(
            std::uint64_t{rate_} * static_cast<std::uint64_t>(ms - holdMs_) / 1000, static_cast<std::uint64_t>(limit));
        return static_cast<std::int32_t>((fall * stepsPer8Db + 400) / 800);
    }
    // Whether steps() gives the same at both limits at every time up to ms: the fall reaches
    // neither limit by then, or they are one.
    bool sameUntil(std::int64_t ms, std::int32_t limit, std::int32_t other) const {
        if (limit == other || ms <= holdMs_) return true;
        const std::uint64_t fall = std::uint64_t{rate_} * static_cast<std::uint64_t>(ms - holdMs_) / 1000;
        return fall <= static_cast<std::uint64_t>(std::max(0, std::min(limit, other)));
    }
    // The first time, ms after its start, from which steps(ms, limit) is at least fallen; -1 when
    // it never is. The least fall in hundredths that rounds to fallen steps, then the least ms
    // whose fall reaches it: steps() worked backwards, exactly.
    std::int64_t firstFallen(std::int32_t fallen, std::int32_t limit) const {
        if (fallen <= 0) return 0;
        const std::uint64_t hundredths = std::uint64_t{static_cast<std::uint32_t>(fallen)} * 800 - 400;
        const std::uint64_t least = (hundredths + stepsPer8Db - 1) / stepsPer8Db;
        if (limit <= 0 || rate_ == 0 || least > static_cast<std::uint64_t>(limit)) return -1;
        return holdMs_ + static_cast<std::int64_t>((least * 1000 + rate_ - 1) / rate_);
    }
    // The first of the steps from to last of a note whose step 0 lies sinceStart steps of waitMs
    // (1 or more) from its start at which it has fallen at least fallen steps (at most limit
    // hundredths of a decibel), as the time of firstFallen gives it; last when none before has.
    std::int32_t firstStep(std::int32_t fallen, std::int32_t limit, std::int32_t sinceStart, std::int32_t waitMs,
                           std::int32_t from, std::int32_t last) const {
        const std::int64_t ms = firstFallen(fallen, limit);
        if (ms < 0) return last;
        const std::int64_t step = (ms + waitMs - 1) / waitMs - sinceStart;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(step, from, last));
    }
    // The steps the note has fallen once it falls no further: steps() never passes it, and keeps
    // it from the first time it reaches it.
    std::int32_t deepest(std::int32_t limit) const {
        if (limit <= 0 || rate_ == 0) return 0;
        return static_cast<std::int32_t>((std::uint64_t{static_cast<std::uint32_t>(limit)} * stepsPer8Db + 400) / 800);
    }

private:
    static constexpr std::int32_t stepsPer8Db = 127;  // the player's volume step: 127 of them make 8 dB

    std::int32_t holdMs_ = 0;
    std::uint32_t rate_ = 0;
    std::int32_t floor_ = 0;
    bool dies_ = false;
};

// The falls of notes, kept by key for the program asked last at that key: a song's notes share
// a few programs and keys, and a fall is asked for every melody note.
class Falls {
public:
    const Fall& of(std::int32_t program, std::int32_t midiKey) {
        Kept& kept = kept_[static_cast<std::size_t>(midiKey & 0x7F)];
        if (kept.program != program || kept.midiKey != midiKey) kept = {program, midiKey, Fall(program, midiKey)};
        return kept.fall;
    }

private:
    struct Kept {
        std::int32_t program = -1;  // none yet
        std::int32_t midiKey = -1;
        Fall fall;
    };
    std::array<Kept, 128> kept_{};
};

inline Fall::Fall(std::int32_t program, std::int32_t midiKey) {
    if (!diesAway(program)) return;
    const ProgramDecay& decay = programDecays[static_cast<std::size_t>(std::clamp(program, 0, 127))];
    holdMs_ = decay.holdMs;
    rate_ = static_cast<std::uint32_t>(fallRate(decay, midiKey));
    floor_ = decay.floor;
    dies_ = true;
}

}  // namespace converter
