#pragma once
// The one writer of song texts: the header settings, then track blocks of note and rest lines.
// Every line ends with "\r\n"; a text-mode file write stores each as "\r\r\n".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace converter {

constexpr std::int32_t songTrackCount = 16;

// The settings a song text's header states, one line each, in this order.
struct SongSettings {
    std::int32_t tempo = 128;  // milliseconds per step
    std::int32_t barBeats = 4;  // "TimeSignature = barBeats/beatSteps"
    std::int32_t beatSteps = 4;
    std::int32_t startingMeasure = 0;  // -1 = the loop starts at startingBeat
    std::int32_t endingMeasure = 255;  // -1 = the loop ends at endingBeat
    std::int32_t startingBeat = 0;
    std::int32_t endingBeat = 4080;
    std::array<std::int32_t, songTrackCount> frequencies{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                                         1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    std::array<std::int32_t, songTrackCount> instruments{};  // Organya wave or drum number per track
    std::array<bool, songTrackCount> pi{};  // melody tracks: each note plays its wave a few times, unlooped
    bool stepLists = false;  // "StepLists = true": volume and panning fields may hold a value per step
};

class SongText {
public:
    // A text holding the header lines of settings.
    explicit SongText(const SongSettings& settings);
    // The same, written into the memory of storage, whose text is dropped: a large buffer that is
    // no longer needed takes the song text without new memory.
    SongText(const SongSettings& settings, std::string storage);

    // "track {"
    void openBlock();
    // "symbol : length : volume : panning"
    void note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning);
    // The same with a value per step from the note's start in the volume and panning fields
    // (unchanged = keep the value before), in the notation "StepLists = true" switches on:
    // "200,.,.,180*3" is 200, two steps unchanged, then 180 on three steps. Each list holds a value.
    void note(std::string_view symbol, std::int32_t length, const std::vector<std::int32_t>& volumes,
              const std::vector<std::int32_t>& pannings, std::int32_t unchanged);
    // "R : length"
    void rest(std::int32_t length);
    // "}"
    void closeBlock();

    // The text written so far.
    const std::string& text() const& { return out; }
    std::string text() && { return std::move(out); }

private:
    void line(std::string_view text);

    std::string out;
};

}  // namespace converter
