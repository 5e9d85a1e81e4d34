// Tonepress: compiles a song text file into an Organya (.org) file, or checks a song text.

#include "compiler/CommandLine.h"
#include "compiler/SongFile.h"
#include "support/console.h"
#include "support/fileio.h"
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

int compileDropped(const std::vector<std::string>& songFiles) {
    bool failed = false;
    const support::ContinueAfterErrors continuing;
    for (const std::string& songFile : songFiles) {
        try {
            const std::string orgFile = compiler::orgNameFor(songFile);
            compiler::compileSongFile(songFile, orgFile);
            std::cout << songFile << " -> " << orgFile << '\n';
        } catch (const support::Failure&) {
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

int run(const std::vector<std::string>& args) {
    using Action = compiler::Command::Action;
    if (droppedInOwnWindow(args)) return compileDropped(args);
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
    // An Organya file on standard output must not have a report mixed into it.
    if (support::writesToStandardOutput(orgFile)) support::reportErrorsOnStandardError();
    compiler::compileSongFile(command.input, orgFile);
    std::cerr << compiler::secondArgumentNote(command, orgFile);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int status = run(support::platform::startProgram(argc, argv));
    support::pauseBeforeWindowCloses();
    return status;
}
