#include "compiler/Compilation.h"

#include "compiler/SongFile.h"
#include "support/console.h"
#include "support/fileio.h"

#include <iostream>
#include <string>

namespace compiler {

namespace {

// Compiles one song file; false when it failed, after the report.
bool compileOne(const Command& command, const std::string& input) {
    const std::string orgFile = command.output.empty() ? orgNameFor(input) : command.output;
    const support::OutputFile output = support::outputFile(orgFile);
    // An Organya file on standard output must not have a report mixed into it.
    if (support::writesToStandardOutput(output)) support::reportErrorsOnStandardError();
    const SongFileOutcome outcome = compileSongFile(input, output);
    if (outcome.problem) {
        support::reportError(outcome.problem.message, outcome.problem.reason);
        return false;
    }
    if (command.showWritten) std::cout << input << " -> " << orgFile << '\n' << std::flush;
    std::cerr << findingsNote(input, outcome);
    if (!command.each) std::cerr << secondArgumentNote(command, orgFile);
    std::cerr.flush();
    return true;
}

// Checks one song file; false when it failed, after the report. listed: set when anything was.
bool checkOne(const std::string& input, bool& listed) {
    const SongFileOutcome outcome = checkSongFile(input, std::cerr);
    if (outcome.findings > 0) listed = true;
    if (!outcome.problem) return true;
    support::reportError(outcome.problem.message, outcome.problem.reason);
    return false;
}

}  // namespace

int runCommand(const Command& command) {
    bool failed = false;
    bool listed = false;
    for (const std::string& input : command.inputs) {
        const bool done = command.action == Command::Action::check ? checkOne(input, listed) : compileOne(command, input);
        failed = failed || !done;
    }
    return failed || listed ? 1 : 0;
}

}  // namespace compiler
