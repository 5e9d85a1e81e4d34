#pragma once
// Tonepress's command line: its table of options (read by the shared option reader), the
// conflicts between them, the name of the Organya file written beside a song file, and the usage
// and help texts.

#include <string>
#include <vector>

namespace compiler {

// What one run is asked to do.
struct Command {
    enum class Action { compile, check, help, version, usage, badUsage };
    Action action = Action::usage;
    std::vector<std::string> inputs;  // the song files (compile, check): one, or several with --each
    bool each = false;                // --each: every file named is a song file
    std::string output;               // -o FILE; empty when not given
    std::string secondArgument;       // the second file argument of the classic form, not read
    std::string problem;              // badUsage: what is wrong, for a user
    bool showWritten = false;         // each file written is named on standard output ("a.song -> a.org")
};

// Reads the arguments after the program name. None at all give usage; an unknown option, an
// option without its value or after the song file, no song file, and options that do not go
// together give badUsage.
Command parseCommandLine(const std::vector<std::string>& args);

// The Organya file written for a song file without -o: its name minus the last five characters
// (the length of ".song"), then ".org", in the song's folder. Where that cut would reach into
// the folder part or leave no name, the name's extension is replaced by ".org", or ".org" is
// appended when it has none ("music/intro" gives "music/intro.org").
std::string orgNameFor(const std::string& songFile);

// A note for standard error about the second argument of the classic form, which is not read:
// when it ends in ".org" (it looks like the output wanted) or names an existing song text (a
// list of files, as "*.song" gives, of which only the first was compiled). Empty otherwise.
// written: the file that was written.
std::string secondArgumentNote(const Command& command, const std::string& written);

// The short usage, several lines.
std::string usageText();

// Everything the program does, for --help.
std::string helpText();

}  // namespace compiler
