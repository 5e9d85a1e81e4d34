#include "compiler/CommandLine.h"

#include "support/StrTools.h"
#include "support/fileio.h"

#include <cstddef>
#include <string_view>

namespace compiler {

namespace {

using Action = Command::Action;

Command badUsage(std::string problem) {
    Command command;
    command.action = Action::badUsage;
    command.problem = std::move(problem);
    return command;
}

bool isOptionLike(std::string_view arg) {
    return arg.size() >= 2 && arg[0] == '-';
}

// A known option, as it may stand (also "--output=FILE").
bool isKnownOption(std::string_view arg) {
    return arg == "-o" || arg == "--output" || arg == "--check" || arg == "--help" || arg == "--version" ||
           arg.starts_with("--output=");
}

// Options read so far, and where the files begin.
struct Parsed {
    bool check = false;
    bool optionsEnded = false;  // by "--"
    std::string output;
    std::size_t firstFile = 0;
};

// Reads the option at args[i] (moving i past its value); a non-empty text is the problem.
std::string readOption(const std::vector<std::string>& args, std::size_t& i, Parsed& parsed, Action& shortcut) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    if (name == "-o" || name == "--output") {
        if (!hasValue && i + 1 == args.size()) return name + " needs the name of the Organya file to write";
        if (!parsed.output.empty()) return "only one output file can be given";
        parsed.output = hasValue ? arg.substr(equals + 1) : args[++i];
        return parsed.output.empty() ? name + " needs the name of the Organya file to write" : "";
    }
    if (name != "--help" && name != "--version" && name != "--check") return "unknown option " + arg;
    if (hasValue) return name + " takes no value";
    if (name == "--check") {
        parsed.check = true;
    } else if (shortcut == Action::usage) {
        shortcut = name == "--help" ? Action::help : Action::version;
    }
    return "";
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args) {
    Parsed parsed;
    Action shortcut = Action::usage;  // help or version, once asked for
    std::size_t i = 0;
    for (; i < args.size() && isOptionLike(args[i]); ++i) {
        if (args[i] == "--") {
            parsed.optionsEnded = true;
            ++i;
            break;
        }
        if (std::string problem = readOption(args, i, parsed, shortcut); !problem.empty()) return badUsage(problem);
    }
    Command command;
    if (shortcut != Action::usage) {
        command.action = shortcut;
        return command;
    }
    const std::vector<std::string> files(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    for (std::size_t f = 1; f < files.size() && !parsed.optionsEnded; ++f) {
        if (isKnownOption(files[f])) return badUsage("options go before the song file: " + files[f]);
    }
    if (parsed.check && !parsed.output.empty()) return badUsage("--check writes nothing, so -o does not go with it");
    if (parsed.check && files.size() > 1) return badUsage("--check reads one song file");
    const std::size_t needed = parsed.check || !parsed.output.empty() ? 1 : 2;
    if (files.size() < needed) return command;  // usage
    command.action = parsed.check ? Action::check : Action::compile;
    command.input = files[0];
    command.output = parsed.output;
    if (parsed.output.empty() && files.size() >= 2) command.secondArgument = files[1];
    return command;
}

std::string orgNameFor(const std::string& songFile) {
    constexpr std::size_t cut = 5;  // the length of ".song"
    return support::outputFileName(songFile, cut, ".org");
}

std::string secondArgumentNote(const Command& command, const std::string& written) {
    if (!command.output.empty() || !support::endsWith(support::lower(command.secondArgument), ".org")) return "";
    return "Tonepress: the second argument, " + command.secondArgument +
           ", is not read; the Organya file was written to " + written +
           " (give -o FILE before the song file to choose it)\n";
}

std::string usageText() {
    return "Usage: Tonepress <song file> <any second argument>   (writes the song file's name minus its last 5 "
           "characters + \".org\")\n"
           "       Tonepress -o <org file> <song file>\n"
           "       Tonepress --check <song file>\n"
           "Try \"Tonepress --help\" for more.\n";
}

std::string helpText() {
    return "Usage: Tonepress <song file> <any second argument>\n"
           "       Tonepress -o <org file> <song file>\n"
           "       Tonepress --check <song file>\n"
           "\n"
           "Compiles a song text file into an Organya music file (.org).\n"
           "  <song file>              the song text to read (usually a .song file)\n"
           "  <any second argument>    needed without -o, but not read; any text serves\n"
           "\n"
           "Options, before the song file (--output=FILE works as --output FILE; -- ends the options):\n"
           "  -o, --output <org file>  write the Organya file exactly there; its folder must exist\n"
           "                           (-o - writes it to standard output)\n"
           "  --check                  write nothing: read the song text as compiling does and list on\n"
           "                           standard error, as <song file>:<line>: <what>, every line that is\n"
           "                           skipped or read otherwise than it plainly says; exit status 0 when\n"
           "                           there is nothing to list, 1 otherwise\n"
           "  --help                   show this text\n"
           "  --version                show the program's version\n"
           "\n"
           "Without -o the Organya file is written beside the song text, named after it: the song file's\n"
           "name minus its last 5 characters, followed by \".org\" (tune.song gives tune.org). Where that\n"
           "cut would reach into the folder or leave no name, the extension is replaced by \".org\", or\n"
           "\".org\" is appended (music/intro gives music/intro.org). An existing file is replaced.\n"
           "\n"
           "A MIDI file, an Organya file, UTF-16 text or any file holding NUL bytes is refused, and\n"
           "nothing is written: convert a MIDI file with Scorewright first.\n"
           "\n"
           "Exit status: 0 done; 1 an error, reported on standard output (on standard error with -o -;\n"
           "with --check, 1 means something to list); 2 a wrong command line (the usage is shown).\n";
}

}  // namespace compiler
