// Tonepress: compiles song text files into Organya (.org) files, or checks song texts.

#include "compiler/CommandLine.h"
#include "compiler/Compilation.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int run(const std::vector<std::string>& args) {
    using Action = compiler::Command::Action;
    const compiler::Command command = compiler::parseCommandLine(args);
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
    return run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
