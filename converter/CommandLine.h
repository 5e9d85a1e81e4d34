#pragma once
// Scorewright's command line: options before the files, "--name=value" as "--name value", "--"
// ending the options. The texts of its usage and help are kept here beside the rules they tell.

#include "converter/Arranger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// How the files named are converted.
enum class Mode {
    byKind,   // a MIDI file is arranged, a listing converted by the listing rules
    arrange,  // --arrange: every file arranged; a listing is refused
    literal,  // --literal: every file by the listing rules, a MIDI file as its event listing
    listing,  // --listing: the event listing of one file printed; nothing written
};

enum class Verbosity { quiet, summary, details };

struct CommandLine {
    Mode mode = Mode::byKind;
    bool rewrite = false;             // -r: listing files rewritten in place first
    std::int32_t stepsPerBeat = 0;    // --steps-per-beat; 0 lets the arranger choose
    Target target = Target::game;     // --target
    bool targetGiven = false;
    LoopRequest loop;                 // --loop; sides not given: from the marks or the default
    bool loopMarks = true;            // false: --no-loop-marks
    std::int32_t transpose = 0;       // --transpose: semitones for the melodic parts
    ChannelSet channels = 0;          // --channels: the channels kept; 0 = not given, all
    ChannelSet muted = 0;             // --mute: the channels left out
    ChannelWaves waves = byProgram(); // --wave: the wave of a channel's part
    std::optional<ChannelSet> drums;  // --drums: the channels played as drums; none: as the file says
    bool partsGiven = false;          // one of --transpose, --channels, --mute, --wave, --drums
    std::string output;               // -o; empty: the name rule beside each input
    Verbosity verbosity = Verbosity::summary;
    bool help = false;                // --help: everything else is ignored
    bool version = false;             // --version: everything else is ignored
    std::vector<std::string> files;   // empty (and nothing else given): ask for a listing's name
};

// The command line of args (the arguments after the program's name), or in problem what makes it
// unusable, worded for the user ("unknown option --arange (did you mean --arrange?)").
struct ParsedCommandLine {
    CommandLine line;
    std::string problem;
};
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The channels to arrange: those of --channels (all without it), less those of --mute.
ChannelSet arrangedChannels(const CommandLine& line);

// True when word names one of Scorewright's options (a file name that was probably meant as one).
bool namesAnOption(std::string_view word);

// The usage lines, each ended by "\n", and the whole help text.
std::string_view usageText();
std::string_view helpText();

}  // namespace converter
