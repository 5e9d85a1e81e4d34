// Scorewright: converts MIDI files (tune.mid) and MIDI event listings (tune.txt) into song texts
// (tune.song) for Tonepress.

#include "converter/CommandLine.h"
#include "converter/Conversion.h"
#include "support/console.h"
#include "support/platform.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int run(const std::vector<std::string>& args) {
    const converter::ParsedCommandLine parsed = converter::parseCommandLine(args);
    if (!parsed.problem.empty()) {
        // Nothing is written: the command line says what to do only when all of it is understood.
        std::cerr << "Scorewright: " << parsed.problem << '\n'
                  << converter::usageText() << "Try \"Scorewright --help\" for more.\n";
        return 2;
    }
    return converter::runCommandLine(parsed.line);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(support::platform::startProgram(argc, argv));
    support::pauseBeforeWindowCloses();
    return status;
}
