#pragma once
// Where an arrangement loops: the loop marks of the file (markers, text events, controllers), a
// loop asked for in bars and beats of the music or in seconds, and the notes made to sound the
// same on every pass.

#include "converter/Timing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace converter {

// One side of a loop asked for: bar (from 1) and beat (from 1) of the music, or seconds.
struct LoopPoint {
    bool given = false;
    bool inSeconds = false;
    double bar = 1;
    double beat = 1;
    double seconds = 0;
};

struct LoopRequest {
    LoopPoint start;
    LoopPoint end;
};

// The loop of "START-END" (either side may be left out): "9-41", "9.3-41", "12.5s-70s", "9-";
// false when the text is not of that form.
bool parseLoop(std::string_view text, LoopRequest& request);

// The loop chosen for a song, in microseconds of its music.
struct SongLoop {
    double startMicros = 0;
    double endMicros = -1;  // -1: the end of the bar in which the last note stops
    std::string source;     // where it came from, for the summary
    std::string note;       // a loop mark that could not be used, for standard error; or ""
};

// The loop of song: the sides of request given, the others from the marks (unless useMarks is
// false) or the default. problem is set, for the user, when a side asked for lies outside the
// song or the end does not come after the start.
SongLoop chooseLoop(const Performance& song, const LoopRequest& request, bool useMarks, std::string& problem);

// What making the notes loop did. Counts are notes.
struct LoopCuts {
    std::int32_t struckAgain = 0;  // sounding across the loop start: struck again there
    std::int32_t cut = 0;          // sounding past the loop end: cut there
    std::int32_t after = 0;        // starting at or after the loop end: never heard, left out
};

// The song with every note cut to the loop's end, those after it left out, and every melody note
// sounding across its start struck again there, so that every pass sounds the same.
LoopCuts applyLoop(Performance& song, const SongLoop& loop);

// "bar 9", "bar 9 beat 3" or "12.5 s": where a time of the music lies, for the summary.
std::string musicPlace(const Performance& song, double micros);

}  // namespace converter
