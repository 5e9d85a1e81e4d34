/*
 * Turns the program's arguments into a CommandLine, or into the text of the first problem found.
 * The arguments are split by the options table, then apply takes the options in the order given
 * and stores their values, with applyParts and setMode for those that shape the parts or choose a
 * mode. Once the file names are in, conflict judges the line as a whole, since some options are
 * refused only in combination. A problem of "" means success throughout, and nothing is read,
 * written or arranged here.
 */
#include "converter/CommandLine.h"

#include "converter/Arranger.h"
#include "support/Options.h"
#include "support/StrTools.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace converter {

namespace {

constexpr std::string_view usage =
    "Usage: Scorewright [options] <file>...\n"
    "       Scorewright --listing <file>\n"
    "       Scorewright\n";

// The limits stand here as plain text, as they do in the messages of apply and applyParts: a
// change of maxStepsPerBeat, maxTranspose or maxWave has to be made in those places by hand.
constexpr std::string_view help =
    "Usage: Scorewright [options] <file>...\n"
    "       Scorewright --listing <file>\n"
    "       Scorewright\n"
    "\n"
    "Converts Standard MIDI Files and MIDI event listings into song texts for Tonepress.\n"
    "A MIDI file (named .mid, .midi, .kar or .smf in any case, or any file beginning with \"MThd\")\n"
    "is arranged for Organya: every note at the step nearest to the time it sounds, chords spread\n"
    "over the 8 melody tracks, drums on the 8 percussion tracks; a summary is printed. A file named\n"
    "as a MIDI file that is none (an empty .mid) is refused, never read as a listing. A MIDI event\n"
    "listing (tab-separated columns cumTime, delTime, event, pitch, vel, chan, value) is converted\n"
    "by the listing rules, silently.\n"
    "\n"
    "The song text is written beside its input. A MIDI file's name gets \".song\" in place of its\n"
    "extension (boss_theme.midi -> boss_theme.song, battle -> battle.song). A listing's name loses\n"
    "its last four characters and gains \".song\" (tune.txt -> tune.song); where that cut would\n"
    "reach into the folder or leave no name, the extension is replaced or \".song\" added (d/ab ->\n"
    "d/ab.song). An existing file of that name is replaced.\n"
    "\n"
    "Several files: when the first file is a MIDI file, or --arrange or --literal is given, every\n"
    "file named is converted to its own song text, each MIDI file arranged and each listing by the\n"
    "listing rules unless an option says otherwise; a file that fails is reported and the others go\n"
    "on. After a listing named first without these options, further names are ignored (a note on\n"
    "standard error names them, unless -q is given).\n"
    "\n"
    "Options stand before the files; --name=value works as --name value; -- ends the options.\n"
    "  --arrange            arrange every file; a file that is not a MIDI file is refused\n"
    "  --literal            convert every file by the listing rules, a MIDI file as the event\n"
    "                       listing that --listing shows\n"
    "  --steps-per-beat N   arrange on N grid steps per quarter note, 1 to 32 (by default the\n"
    "                       coarsest from 4 to 32 within 5 ms of the notes' starts whose wait in\n"
    "                       whole milliseconds keeps within a step of the beat, else the closest)\n"
    "  --target PLAYER      arrange for the game (the default): drums on percussion tracks 9 to 14,\n"
    "                       each playing the sound the game plays there (bass drum, snare, closed\n"
    "                       hi-hat, open hi-hat, tom, percussion), tracks 15 and 16 empty, no pi;\n"
    "                       or for the editor: drums on all 8 percussion tracks with numbered\n"
    "                       samples\n"
    "  --loop START-END     loop from START to END, in bars and beats of the music (9-41, 9.3-41:\n"
    "                       bar 9 beat 3; bar 1 is the start) or in seconds (12.5s-70s); a side\n"
    "                       left out (9-, -41) comes from the loop marks or the default\n"
    "  --no-loop-marks      ignore the file's loop marks: markers loopStart and loopEnd, text\n"
    "                       events [ and ], controllers 111 and 116 to 119; without marks the\n"
    "                       whole song loops, to the end of the bar of its last note\n"
    "  --transpose N        move the melodic parts by N semitones, -127 to 127 (-12: an octave\n"
    "                       down); drums keep their keys\n"
    "  --channels LIST      arrange only these MIDI channels, 1 to 16 (1,3-5)\n"
    "  --mute LIST          leave these channels out\n"
    "  --wave CHANNEL=WAVE  play a channel's part on this wave, 0 to 99, instead of the wave of\n"
    "                       its program (the README lists the waves); give it once per channel\n"
    "  --drums LIST         play these channels as drums, and only these (none: no drums); by\n"
    "                       default channel 10 and every channel the file makes a drum part\n"
    "                       (the GS drum-part message, XG bank 127)\n"
    "  -o, --output FILE    write the song text to FILE instead (one input file only); -o -\n"
    "                       writes it to standard output and the summary to standard error\n"
    "  -r                   first rewrite each listing file in place, turning every pair of\n"
    "                       carriage returns into one (a MIDI file is left as it is)\n"
    "  -q, --quiet          print nothing when all goes well\n"
    "  -v, --verbose        print every figure of an arrangement after its summary\n"
    "  --listing            print the event listing of a MIDI file (or of a listing file, as\n"
    "                       read) to standard output; nothing is written\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Without arguments, Scorewright asks for the name of a listing on standard input.\n"
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read or written, is not a valid MIDI file\n"
    "or is no event listing (an Organya file, or binary data holding NUL bytes), and with several\n"
    "files when any of them failed; 2 for a usage error, which writes nothing.\n"
    "Error reports go to standard output, to standard error with --listing or -o -. Started from\n"
    "Explorer, in a window of its own, Scorewright waits for Enter before the window closes.\n";

// Each entry holds the name that apply compares, a short form or "", and whether a value follows.
// A new option needs a branch in apply too: a name that apply doesn't know passes without a
// problem and without effect.
constexpr std::array<support::OptionSpec, 18> options = {{
    {"--arrange", "", false},
    {"--literal", "", false},
    {"--listing", "", false},
    {"--steps-per-beat", "", true},
    {"--target", "", true},
    {"--loop", "", true},
    {"--no-loop-marks", "", false},
    {"--output", "-o", true},
    {"-r", "", false},
    {"--quiet", "-q", false},
    {"--verbose", "-v", false},
    {"--help", "-h", false},
    {"--version", "", false},
    // After the others, so that a mistyped older option is still suggested first (--out: --output).
    {"--transpose", "", true},
    {"--channels", "", true},
    {"--mute", "", true},
    {"--wave", "", true},
    {"--drums", "", true},
}};

// MIDI keys run from 0 to 127, so no two of them lie further apart than this.
constexpr std::int32_t maxTranspose = 127;
constexpr std::int32_t maxWave = 99;

// A whole number 1 to maxStepsPerBeat, or 0.
std::int32_t stepsPerBeatOf(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "8x" stops at the x and gives 0, as do "", "+8" and a number
    // too large for 32 bits. 0 is free to mean failure because the range starts at 1.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value >= 1 && value <= maxStepsPerBeat ? value : 0;
}

// A whole number from lowest to highest, or nothing.
std::optional<std::int32_t> numberIn(std::string_view text, std::int32_t lowest, std::int32_t highest) {
    std::int32_t value = 0;
    // from_chars reads a minus but no plus, so a plus is stepped over here. In "+-5" and a lone
    // "+" it is left in place, and from_chars then refuses the text.
    const bool plus = text.starts_with('+') && text.size() > 1 && text[1] != '-';  // "+5", never "+-5"
    const char* const first = text.data() + (plus ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The channels of a list such as "1,3-5", numbered 1 to 16; nothing when it is not one.
std::optional<ChannelSet> channelList(std::string_view text) {
    ChannelSet set = 0;
    // The end is included so that an empty text or a trailing comma still yields an empty item,
    // which numberIn refuses. "1,3-5" gives the items "1" and "3-5"; then from is 6, past the size
    // of 5, and the loop ends.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view item = text.substr(from, comma - from);
        const std::size_t dash = item.find('-');
        // Without a dash, substr takes the whole item, and last below equals first. "-3" and "3-"
        // leave one side empty and are refused.
        const auto first = numberIn(item.substr(0, dash), 1, midiChannelCount);
        const auto last = dash == std::string_view::npos ? first : numberIn(item.substr(dash + 1), 1, midiChannelCount);
        if (!first || !last || *last < *first) return std::nullopt;
        // Channel c has bit c - 1, so "1,3-5" sets bits 0, 2, 3 and 4, which is 29. A channel
        // named twice sets the same bit again and does no harm.
        for (std::int32_t c = *first; c <= *last; ++c) set = static_cast<ChannelSet>(set | (1U << (c - 1)));
        from = comma + 1;
    }
    return set;
}

// Sets the wave of a channel from "CHANNEL=WAVE"; false when it is not that.
bool setWave(std::string_view text, ChannelWaves& waves) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    const auto channel = numberIn(text.substr(0, equals), 1, midiChannelCount);
    const auto wave = numberIn(text.substr(equals + 1), 0, maxWave);
    // Both sides are checked before waves is touched, so a bad value changes nothing. "10=35" puts
    // 35 at index 9; a later value for the same channel replaces it.
    if (!channel || !wave) return false;
    waves[static_cast<std::size_t>(*channel - 1)] = *wave;
    return true;
}

// Applies one of the options that shape the parts; the problem it makes, or "".
std::string applyParts(CommandLine& line, std::string_view name, const std::string& value) {
    // Recorded apart from the values, because a value equal to the default, such as --transpose 0,
    // must still be refused beside --listing or --literal.
    line.partsGiven = true;
    const std::string quoted = ", not \"" + value + "\"";
    if (name == "--transpose") {
        const auto semitones = numberIn(value, -maxTranspose, maxTranspose);
        if (!semitones) return "--transpose takes a whole number of semitones from -127 to 127" + quoted;
        line.transpose = *semitones;
        return {};
    }
    if (name == "--wave") {
        if (!setWave(value, line.waves)) return "--wave takes CHANNEL=WAVE, a channel 1 to 16 and a wave 0 to 99" + quoted;
        return {};
    }
    if (name == "--drums" && value == "none") {
        // An empty set is not the same as no set: it says that no channel is a drum channel, where
        // an unset line.drums leaves the choice to the file. It also discards the lists of earlier
        // --drums options.
        line.drums = ChannelSet{0};
        return {};
    }
    const auto list = channelList(value);
    if (!list) return std::string(name) + " takes channels 1 to 16 such as 1,3-5" + (name == "--drums" ? " or none" : "") + quoted;
    // Repeated options add up: --channels 1 --channels 3-5 equals --channels 1,3-5. The same holds
    // for --mute and for --drums, whose first list starts from the empty set.
    if (name == "--channels") line.channels = static_cast<ChannelSet>(line.channels | *list);
    if (name == "--mute") line.muted = static_cast<ChannelSet>(line.muted | *list);
    if (name == "--drums") line.drums = static_cast<ChannelSet>(line.drums.value_or(0) | *list);
    return {};
}

// Sets the mode that option asks for; a problem when another mode was asked for already.
std::string setMode(CommandLine& line, Mode mode, std::string_view option, std::string& modeOption) {
    // Mode::byKind counts as no mode chosen yet, so giving the same mode option twice passes.
    // modeOption remembers the earlier option only to name it in the message.
    if (line.mode != Mode::byKind && line.mode != mode) {
        return modeOption + " and " + std::string(option) + " cannot be used together";
    }
    line.mode = mode;
    modeOption = option;
    return {};
}

// Applies one option (by its first name) with its value; the problem it makes, or "".
std::string apply(CommandLine& line, std::string_view name, const std::string& value, std::string& modeOption) {
    if (name == "--arrange") return setMode(line, Mode::arrange, name, modeOption);
    if (name == "--literal") return setMode(line, Mode::literal, name, modeOption);
    if (name == "--listing") return setMode(line, Mode::listing, name, modeOption);
    if (name == "-r") line.rewrite = true;
    // Quiet and verbose share one field, so the later of the two on the command line wins.
    if (name == "--quiet") line.verbosity = Verbosity::quiet;
    if (name == "--verbose") line.verbosity = Verbosity::details;
    if (name == "--help") line.help = true;
    if (name == "--version") line.version = true;
    if (name == "--steps-per-beat") {
        line.stepsPerBeat = stepsPerBeatOf(value);
        // The 0 of a failed reading must not go further: conflict takes a stepsPerBeat of 0 to
        // mean that the option wasn't given.
        if (line.stepsPerBeat == 0) return "--steps-per-beat takes a whole number from 1 to 32, not \"" + value + "\"";
    }
    if (name == "--target") {
        // --target game leaves the target at its default, so only this flag lets conflict see that
        // the option was there.
        line.targetGiven = true;
        if (value == "game") line.target = Target::game;
        else if (value == "editor") line.target = Target::editor;
        else return "--target takes game or editor, not \"" + value + "\"";
    }
    // The name is tested first, so parseLoop never sees the value of another option.
    if (name == "--loop" && !parseLoop(value, line.loop))
        return "--loop takes START-END in bars (9-41, 9.3-41) or seconds (12.5s-70s), not \"" + value + "\"";
    if (name == "--no-loop-marks") line.loopMarks = false;
    if (name == "--transpose" || name == "--channels" || name == "--mute" || name == "--wave" || name == "--drums")
        return applyParts(line, name, value);
    if (name == "--output") {
        line.output = value;
        // conflict reads an empty output as no -o at all, so an empty name has to be stopped here.
        if (value.empty()) return "-o needs a file name";
    }
    return {};
}

// What makes a whole command line unusable although each option on it is known, or "".
std::string conflict(const CommandLine& line, bool noArguments) {
    // A command line with no arguments at all is valid, as the program then asks for a name.
    // Options without a file, such as -q alone, are not.
    if (line.files.empty() && !noArguments) return "no file named";
    // True when an option was given that only arranging can use. The options of applyParts are
    // kept out, as they have messages of their own.
    const bool arranging = line.stepsPerBeat != 0 || line.targetGiven || line.loop.start.given ||
                           line.loop.end.given || !line.loopMarks;
    if (line.mode == Mode::listing) {
        if (line.files.size() > 1) return "--listing shows one file";
        if (line.partsGiven) return "--listing writes nothing: it takes no --transpose, --channels, --mute, --wave or --drums";
        // When --steps-per-beat is among the options given, this test is passed over and the next
        // one answers, because its message names that option.
        if (arranging && line.stepsPerBeat == 0)
            return "--listing writes nothing: it takes no --target, --loop or --no-loop-marks";
        if (line.rewrite || !line.output.empty() || line.stepsPerBeat != 0)
            return "--listing writes nothing: it takes no -r, -o or --steps-per-beat";
    }
    // Stands before the test for an empty channel set, so that --literal --mute 1-16 is told that
    // --mute doesn't belong there, not that no channel is left.
    if (line.mode == Mode::literal && line.partsGiven)
        return "--transpose, --channels, --mute, --wave and --drums are for arranging, not --literal";
    // --channels 3 --mute 3 ends here: muting wins over choosing, whatever their order.
    if (arrangedChannels(line) == 0) return "--channels and --mute leave no channel to arrange";
    if (line.mode == Mode::literal && arranging)
        return "--steps-per-beat, --target, --loop and --no-loop-marks are for arranging, not --literal";
    if (line.mode == Mode::arrange && line.rewrite) return "-r rewrites listings, which --arrange refuses";
    if (!line.output.empty() && line.files.size() > 1) {
        // The count is limited before the cast, so that it fits 32 bits however many files are
        // named.
        return "-o names the song text of one file, but " + support::toString(static_cast<std::int32_t>(
                                                                 std::min<std::size_t>(line.files.size(), 1000000))) +
               " files were named";
    }
    return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    const support::OptionReading reading = support::readOptions(options, args);
    ParsedCommandLine parsed;
    CommandLine& line = parsed.line;
    std::string modeOption;
    // In the order given: the first problem wins, and --help or --version stops the reading there.
    for (const support::GivenOption& option : reading.options) {
        parsed.problem = apply(line, option.name, option.value, modeOption);
        // Returning here leaves files empty and skips conflict, so --help alone isn't answered
        // with "no file named".
        if (!parsed.problem.empty() || line.help || line.version) return parsed;
    }
    // Looked at only after the options that were read have been applied: a --help among them has
    // already returned, and a bad value among them is reported before this problem.
    if (!reading.problem.empty()) {
        parsed.problem = reading.problem;
        return parsed;
    }
    line.files = reading.operands;
    // An empty list of files can't show whether options were given, so conflict is told separately
    // that there were no arguments.
    parsed.problem = conflict(line, args.empty());
    return parsed;
}

ChannelSet arrangedChannels(const CommandLine& line) {
    // A list that channelList accepts holds at least one channel, so 0 can only mean that no
    // --channels was given, and all channels are taken. --channels 1-4 --mute 2 gives 15 without
    // bit 1, which is 13: channels 1, 3 and 4.
    return static_cast<ChannelSet>((line.channels == 0 ? allChannels : line.channels) & ~line.muted);
}

// A word without a leading hyphen is answered at once with false, without a search of the table.
bool namesAnOption(std::string_view word) { return word.starts_with('-') && support::findOption(options, word) != nullptr; }

std::string_view usageText() { return usage; }

std::string_view helpText() { return help; }

}  // namespace converter
