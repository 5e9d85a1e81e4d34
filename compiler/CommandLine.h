#pragma once
// Tonepress's command line: options before the files, "--name=value" as "--name value", "--"
// ending the options; the name of the Organya file written beside a song file; the usage and
// help texts.

#include <string>
#include <vector>

namespace compiler {

// What one run is asked to do.
struct Command {
    enum class Action { compile, check, help, version, usage, badUsage };
    Action action = Action::usage;
    std::string input;           // the song file (compile, check)
    std::string output;          // -o FILE; empty when not given
    std::string secondArgument;  // the second file argument, given when compiling without -o
    std::string problem;         // badUsage: what is wrong, for a user
};

// Reads the arguments after the program name. Too few files give usage; an unknown option, an
// option without its value or after the song file, and --check with other than one file give
// badUsage.
Command parseCommandLine(const std::vector<std::string>& args);

// The Organya file written for a song file without -o: its name minus the last five characters
// (the length of ".song"), then ".org", in the song's folder. Where that cut would reach into
// the folder part or leave no name, the name's extension is replaced by ".org", or ".org" is
// appended when it has none ("music/intro" gives "music/intro.org").
std::string orgNameFor(const std::string& songFile);

// A note for standard error when the second argument looks like the output wanted (it ends in
// ".org") but was not read; empty otherwise. written: the file that was written.
std::string secondArgumentNote(const Command& command, const std::string& written);

// The short usage, several lines.
std::string usageText();

// Everything the program does, for --help.
std::string helpText();

}  // namespace compiler
