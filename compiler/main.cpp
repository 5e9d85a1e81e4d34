// Tonepress: compiles song text files into Organya (.org) files, or checks song texts.

#include "compiler/CommandLine.h"
#include "compiler/Compilation.h"
#include "support/console.h"
#include "support/platform.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Song files dropped on Tonepress.exe in Explorer arrive without the second argument that the
// command line asks for, and nobody can add one there: each file is compiled beside itself, and
// the window shows what was written.
bool droppedInOwnWindow(const std::vector<std::string>& args) {
    if (args.empty() || !support::startedInOwnWindow()) return false;
    for (const std::string& arg : args)
        if (arg.starts_with("-")) return false;
    return true;
}

compiler::Command dropped(const std::vector<std::string>& songFiles) {
    compiler::Command command;
    command.action = compiler::Command::Action::compile;
    command.each = true;
    command.inputs = songFiles;
    command.showWritten = true;
    return command;
}

int run(const std::vector<std::string>& args) {
    using Action = compiler::Command::Action;
    const compiler::Command command = droppedInOwnWindow(args) ? dropped(args) : compiler::parseCommandLine(args);
    switch (command.action) {
        case Action::help: std::cout << compiler::helpText(); return 0;
        case Action::version: std::cout << "Tonepress " << ORG_VERSION << '\n'; return 0;
        // A usage error writes nothing, and leaves standard output to what was asked of the program.
        case Action::usage: std::cerr << compiler::usageText(); return 2;
        case Action::badUsage: std::cerr << "Tonepress: " << command.problem << '\n' << compiler::usageText(); return 2;
        case Action::check:
        case Action::compile: break;
    }
    return compiler::runCommand(command);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int status = run(support::platform::startProgram(argc, argv));
    support::pauseBeforeWindowCloses();
    return status;
}
