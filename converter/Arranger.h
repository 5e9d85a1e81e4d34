#pragma once
// Arrangement of a decoded MIDI file for Organya: every note placed at the step nearest to the
// time it sounds, on the eight melody tracks (one note at a time each) or the eight percussion
// tracks (one drum group each), written as a song text that Tonepress compiles.

#include "converter/ArrangeReport.h"
#include "converter/Balance.h"
#include "converter/GridChoice.h"
#include "converter/Loops.h"
#include "converter/MidiFile.h"
#include "converter/SongText.h"
#include "converter/Timing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace converter {

// The players an arrangement is made for.
enum class Target {
    game,    // the game's engines: a drum sound by track (9 to 14), tracks 15 and 16 silent, no pi
    editor,  // the editors and the decoders that follow them: numbered samples on all 8 tracks
};

struct ArrangeOptions {
    // Grid steps per quarter note, 1 to maxStepsPerBeat; 0 chooses: of 4 to 32 whose steps lie
    // within 5 ms of the notes' starts on average, the one whose wait in whole milliseconds runs
    // closest to the beat (of equals, the coarsest).
    std::int32_t stepsPerBeat = 0;
    Target target = Target::game;
    LoopRequest loop;       // sides not given come from the loop marks, or the default
    bool loopMarks = true;  // false: the file's loop marks are ignored
    std::int32_t transpose = 0;         // semitones added to every melodic note (drums keep theirs)
    ChannelSet channels = allChannels;  // the channels arranged; the notes of the others are left out
    std::optional<ChannelSet> drums;    // the channels played as drums; none: as the file says
    ChannelWaves waves = byProgram();   // per channel: the wave of its part, or byPrograms
    bool suggestGrid = true;  // false: report.easierGrid stays 0, for a run that shows no summary
};

// The song text (the arranged header, then 16 track blocks, as SongText writes them) of the
// arrangement of smf, its lines ending as ends says. report is overwritten with what was done;
// when the loop asked for does not fit the song, report.problem says why and the text is "".
std::string arrange(const SmfFile& smf, const ArrangeOptions& options, ArrangeReport& report,
                    LineEnds ends = LineEnds::text);
// The same for a file no longer needed once played: its events go as soon as the notes are
// taken from them, and the memory they leave serves the arrangement.
std::string arrange(SmfFile&& smf, const ArrangeOptions& options, ArrangeReport& report,
                    LineEnds ends = LineEnds::text);

}  // namespace converter
