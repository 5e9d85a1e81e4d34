/*
 * Turns Tonepress's arguments into a Command that says what to do, and words the messages that go
 * with it. parseCommandLine has support::readOptions split the arguments, gives each option in
 * turn to apply, lets conflict judge the combination, and only then fills in the inputs. Problems
 * travel as strings, empty for none, and the first one found becomes a badUsage Command.
 * secondArgumentNote works later from the finished Command and the name of the file written.
 */
#include "compiler/CommandLine.h"

#include "support/Options.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <utility>

namespace compiler {

namespace {

using Action = Command::Action;

// Long name, short name, and whether a value follows. apply goes by the long name, so a new row
// needs a branch there or the option is accepted without effect. A second option with a value
// would also need its own wording in parseCommandLine, which describes a missing value as the
// Organya file's name.
constexpr std::array<support::OptionSpec, 5> options = {{
    {"--output", "-o", true},
    {"--each", "", false},
    {"--check", "", false},
    {"--help", "-h", false},
    {"--version", "", false},
}};

// Starts from a fresh Command, so nothing set by the options read before the problem reaches the
// caller.
Command badUsage(std::string problem) {
    Command command;
    command.action = Action::badUsage;
    command.problem = std::move(problem);
    return command;
}

// Applies one option (by its long name) with its value; the problem it makes, or "".
std::string apply(Command& command, std::string_view name, const std::string& value, bool& check) {
    if (name == "--output") {
        // A non-empty output doubles as the mark that -o was given, here and in conflict. That is
        // why an empty value is refused below: it would pass for no -o at all.
        if (!command.output.empty()) return "only one output file can be given";
        command.output = value;
        if (value.empty()) return "--output needs the name of the Organya file to write";
    }
    if (name == "--each") command.each = true;
    if (name == "--check") check = true;
    if (name == "--help") command.action = Action::help;
    if (name == "--version") command.action = Action::version;
    return {};
}

// What makes the command line unusable although each option on it is known, or "".
std::string conflict(const Command& command, bool check, const std::vector<std::string>& files, bool optionsEnded) {
    // The loop starts at the second operand. Without it, "tune.song --check" would take --check
    // for the unread second argument and write a file after all. Once -- was given, such a word is
    // a plain file name and is let through.
    for (std::size_t f = 1; f < files.size() && !optionsEnded; ++f) {
        if (support::findOption(options, files[f]) != nullptr) return "options go before the song file: " + files[f];
    }
    if (check && !command.output.empty()) return "--check writes nothing, so -o does not go with it";
    if (command.each && !command.output.empty()) {
        return "-o names the Organya file of one song; --each writes each beside its song text";
    }
    // Plain compiling tolerates extra arguments for the sake of older scripts; --check refuses
    // them, so that no file seems checked that was not read.
    if (check && !command.each && files.size() > 1) return "--check reads one song file (--each checks several)";
    if (files.empty()) return "no song file named";
    return {};
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return {};  // usage
    const support::OptionReading reading = support::readOptions(options, args);
    Command command;
    bool check = false;
    // In the order given: the first problem wins, and --help or --version stops the reading there.
    for (const support::GivenOption& option : reading.options) {
        if (std::string problem = apply(command, option.name, option.value, check); !problem.empty()) {
            return badUsage(std::move(problem));
        }
        // The action starts as usage and apply changes it only for --help and --version, so any
        // other value means stop. What readOptions found wrong is looked at after the loop, so
        // that an option's own problem, or a help request, comes first.
        if (command.action != Action::usage) return command;
    }
    if (!reading.problem.empty()) {
        // The one option with a value says what its value is.
        if (reading.problem.ends_with(" needs a value")) {
            // Cuts "a value" and keeps the space before it: "--output needs a value" becomes the
            // same sentence that apply gives for an empty value.
            return badUsage(reading.problem.substr(0, reading.problem.size() - std::string_view("a value").size()) +
                            "the name of the Organya file to write");
        }
        return badUsage(reading.problem);
    }
    const std::vector<std::string>& files = reading.operands;
    // Has to come before files[0] is used below: conflict refuses an empty list.
    if (std::string problem = conflict(command, check, files, reading.endedByDashes); !problem.empty()) {
        return badUsage(std::move(problem));
    }
    command.action = check ? Action::check : Action::compile;
    if (command.each) {
        command.inputs = files;
    } else {
        // The classic form: the song file, and a second argument that is never read.
        command.inputs = {files[0]};
        // Kept only for secondArgumentNote, which has nothing to say when -o chose the output. A
        // third argument and later ones are dropped.
        if (command.output.empty() && files.size() >= 2) command.secondArgument = files[1];
    }
    return command;
}

std::string orgNameFor(const std::string& songFile) {
    // The cut goes by length and not by extension, as the help text states: melody.txt gives
    // melod.org.
    constexpr std::size_t cut = 5;  // the length of ".song"
    return support::outputFileName(songFile, cut, ".org");
}

std::string secondArgumentNote(const Command& command, const std::string& written) {
    const std::string& second = command.secondArgument;
    if (second.empty() || !command.output.empty()) return "";
    // Lowered for the comparisons only, so OUT.ORG counts as .org while the note shows the name as
    // it was typed.
    const std::string lowered = support::lower(second);
    if (support::endsWith(lowered, ".org")) {
        return "Tonepress: the second argument, " + second + ", is not read; the Organya file was written to " +
               written + " (give -o FILE before the song file to choose it)\n";
    }
    // "Tonepress *.song" names every song text of a folder: all but the first were left alone.
    std::error_code failed;
    // The disk is asked only about a .song name that differs from the compiled one. With the error
    // code passed in, a failed lookup does not throw but counts as no file, and no note is given.
    // inputs[0] must exist, as it does in a Command made for compiling.
    if (!support::endsWith(lowered, ".song") || second == command.inputs[0] ||
        !std::filesystem::is_regular_file(second, failed)) {
        return "";
    }
    return "Tonepress: only " + command.inputs[0] + " was compiled; the second argument, " + second +
           ", is a song text too, but the second argument is never read\n"
           "To compile each song text named, give --each before them: Tonepress --each <song file>...\n";
}

std::string usageText() {
    return "Usage: Tonepress <song file> [<second argument, not read>]   (writes the song file's name minus its "
           "last 5 characters + \".org\")\n"
           "       Tonepress -o <org file> <song file>\n"
           "       Tonepress --each <song file>...\n"
           "       Tonepress --check [--each] <song file>...\n"
           "Try \"Tonepress --help\" for more.\n";
}

// The four forms repeat usageText, and the prose restates the rules of options, conflict and
// orgNameFor, down to the 5 characters; a change in any of them has to be carried over by hand.
std::string helpText() {
    return "Usage: Tonepress <song file> [<second argument, not read>]\n"
           "       Tonepress -o <org file> <song file>\n"
           "       Tonepress --each <song file>...\n"
           "       Tonepress --check [--each] <song file>...\n"
           "\n"
           "Compiles a song text file into an Organya music file (.org).\n"
           "  <song file>              the song text to read (usually a .song file)\n"
           "  <second argument>        not read, and any further ones are ignored: older scripts give\n"
           "                           one; to compile several song texts, give --each\n"
           "\n"
           "Options, before the song file (--output=FILE works as --output FILE; -- ends the options):\n"
           "  -o, --output <org file>  write the Organya file exactly there; its folder must exist\n"
           "                           (-o - writes it to standard output)\n"
           "  --each                   compile every file named, each beside its song text; a file that\n"
           "                           fails is reported and the others go on\n"
           "  --check                  write nothing: read the song text as compiling does and list on\n"
           "                           standard error, as <song file>:<line>: <what>, every line that is\n"
           "                           skipped or read otherwise than it plainly says; exit status 0 when\n"
           "                           there is nothing to list, 1 otherwise\n"
           "  -h, --help               show this text\n"
           "  --version                show the program's version\n"
           "\n"
           "Without -o the Organya file is written beside the song text, named after it: the song file's\n"
           "name minus its last 5 characters, followed by \".org\" (tune.song gives tune.org). Where that\n"
           "cut would reach into the folder or leave no name, the extension is replaced by \".org\", or\n"
           "\".org\" is appended (music/intro gives music/intro.org). An existing file is replaced.\n"
           "\n"
           "A song text that --check would find something in is compiled all the same, as it reads, and\n"
           "one line on standard error says how many of its lines are read otherwise than they say.\n"
           "A MIDI file, an Organya file, UTF-16 text or any file holding NUL bytes is refused, and\n"
           "nothing is written: convert a MIDI file with Scorewright first.\n"
           "\n"
           "Exit status: 0 done; 1 an error, reported on standard output (on standard error with -o -;\n"
           "with --each, when any file failed; with --check, 1 means something to list); 2 a wrong\n"
           "command line (the usage is shown on standard error).\n";
}

}  // namespace compiler
