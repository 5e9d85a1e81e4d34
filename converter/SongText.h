#pragma once
// The one writer of song texts: the header settings, then track blocks of note and rest lines.
// Every line ends with "\r\n"; a text-mode file write stores each as "\r\r\n".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
};

class SongText {
public:
    // A text holding the header lines of settings.
    explicit SongText(const SongSettings& settings);
    // The same, written into the memory of storage, whose text is dropped: a large buffer that is
    // no longer needed takes the song text without new memory.
    SongText(const SongSettings& settings, std::string storage);

    // "# text": a comment line, to stand outside the blocks, where no reader takes it for a note. text
    // holds no line end and no brace, and so cannot open or close a block.
    void comment(std::string_view text);
    // "track {"
    void openBlock();
    // "symbol : length : volume : panning"
    void note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning);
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
