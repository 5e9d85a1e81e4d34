// Tonepress: compiles a song text file into an Organya (.org) file, or checks a song text.

#include "compiler/CommandLine.h"
#include "compiler/SongFile.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using Action = compiler::Command::Action;
    const std::vector<std::string> args = argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                                                   : std::vector<std::string>{};
    const compiler::Command command = compiler::parseCommandLine(args);
    switch (command.action) {
        case Action::help: std::cout << compiler::helpText(); return 0;
        case Action::version: std::cout << "Tonepress " << ORG_VERSION << '\n'; return 0;
        case Action::usage: std::cout << compiler::usageText(); return 2;
        case Action::badUsage: std::cerr << "Tonepress: " << command.problem << '\n' << compiler::usageText(); return 2;
        case Action::check: return compiler::checkSongFile(command.input, std::cerr) == 0 ? 0 : 1;
        case Action::compile: break;
    }
    const std::string orgFile = command.output.empty() ? compiler::orgNameFor(command.input) : command.output;
    compiler::compileSongFile(command.input, orgFile);
    std::cerr << compiler::secondArgumentNote(command, orgFile);
    return 0;
}
