#include "converter/Conversion.h"

#include "converter/Arranger.h"
#include "converter/Input.h"
#include "converter/Midi.h"
#include "support/console.h"
#include "support/fileio.h"

#include <cstddef>
#include <iostream>
#include <string>
#include <utility>

namespace converter {

namespace {

std::string askFileName() {
    std::cout << "Enter the name of the midi .txt file you want to convert:\n" << std::flush;
    std::string word;
    std::cin >> word;
    return word;
}

// The song text's name: the one given by -o, or the name rule beside the input. One that leads
// to the input itself is refused: the MIDI file or listing would be lost.
std::string outputFor(const CommandLine& line, const std::string& input) {
    const std::string output = line.output.empty() ? support::outputFileName(input, 4, ".song") : line.output;
    if (support::sameFile(input, output)) support::error("Not writing the song text over its input itself: " + output, true);
    return output;
}

// A loop option that the song cannot have: a usage error, reported by runCommandLine.
struct LoopUsage {
    std::string problem;
};

void arrangeFile(const CommandLine& line, const std::string& input, std::string bytes) {
    const SmfFile smf = midiFileOf(std::move(bytes), input);
    ArrangeReport report;
    const std::string output = outputFor(line, input);
    ArrangeOptions options;
    options.stepsPerBeat = line.stepsPerBeat;
    options.target = line.target;
    options.loop = line.loop;
    options.loopMarks = line.loopMarks;
    options.transpose = line.transpose;
    options.channels = arrangedChannels(line);
    options.drums = line.drums;
    options.waves = line.waves;
    const std::string text = arrange(smf, options, report);
    if (!report.problem.empty()) throw LoopUsage{input + ": " + report.problem};
    if (!report.loopNote.empty()) std::cerr << "Scorewright: " << input << ": " << report.loopNote << '\n';
    support::strToFile(text, output);
    // A song text sent to standard output keeps it to itself.
    std::ostream& summary = support::writesToStandardOutput(output) ? std::cerr : std::cout;
    if (line.verbosity != Verbosity::quiet) summary << summaryText(report, input, output);
    if (line.verbosity == Verbosity::details) summary << reportText(report);
}

void convertListing(const CommandLine& line, const std::string& input, std::string bytes) {
    std::string listing = listingOf(std::move(bytes), input, line.rewrite);
    Midi midi;
    midi.fromString(listing);
    // The memory of the listing, read by now, takes the song text; the tracks go before it is written.
    const std::string song = songText(std::move(midi).getTracks(), std::move(listing));
    support::strToFile(song, outputFor(line, input));
}

// Converts one file whose bytes were read: arranged or by the listing rules, as the mode and the
// file's kind say.
void convertFile(const CommandLine& line, const std::string& input, std::string bytes) {
    const bool arranged = line.mode == Mode::arrange || (line.mode == Mode::byKind && looksLikeSmf(bytes));
    if (arranged) {
        arrangeFile(line, input, std::move(bytes));
    } else {
        convertListing(line, input, std::move(bytes));
    }
}

// Every file converted in turn; a failed one is reported and the rest go on. firstBytes holds
// the first file when firstRead, so that it is not read twice.
int convertEach(const CommandLine& line, std::string firstBytes, bool firstRead) {
    bool failed = false;
    {
        const support::ContinueAfterErrors continuing;
        for (std::size_t i = 0; i < line.files.size(); ++i) {
            const std::string& input = line.files[i];
            try {
                convertFile(line, input, i == 0 && firstRead ? std::move(firstBytes) : readInput(input));
            } catch (const support::Failure&) {
                failed = true;
            }
        }
    }
    return failed ? 1 : 0;
}

// A listing named first without a mode option is the only file converted, as it always was; the
// names after it are ignored, but not silently.
void noteIgnored(const std::vector<std::string>& files) {
    std::cerr << "Scorewright: only the listing " << files[0] << " is converted; ignored:";
    for (std::size_t i = 1; i < files.size(); ++i) std::cerr << ' ' << files[i];
    std::cerr << "\nTo convert several files, give --literal (listing rules) or --arrange (MIDI files) first.\n";
}

int convertFiles(const CommandLine& line) {
    if (line.files.size() == 1) {
        convertFile(line, line.files[0], readInput(line.files[0]));
        return 0;
    }
    std::string first;
    const bool firstRead = line.mode == Mode::byKind && support::readWholeFile(line.files[0], first);
    if (firstRead && !looksLikeSmf(first) && whyNotAListing(first).empty()) {
        noteIgnored(line.files);
        convertFile(line, line.files[0], std::move(first));
        return 0;
    }
    return convertEach(line, std::move(first), firstRead);
}

// The listing of one file on standard output; reports go to standard error, apart from the data.
int printListing(const std::string& input) {
    support::reportErrorsOnStandardError();
    std::cout << readListing(input, false) << std::flush;
    return std::cout ? 0 : 1;  // a listing that did not reach its reader is no success
}

int runLine(const CommandLine& line) {
    // Reports must not be mixed into a song text on standard output.
    if (!line.output.empty() && support::writesToStandardOutput(line.output)) support::reportErrorsOnStandardError();
    if (line.help) {
        std::cout << helpText();
    } else if (line.version) {
        std::cout << "Scorewright " << ORG_VERSION << '\n';
    } else if (line.mode == Mode::listing) {
        return printListing(line.files[0]);
    } else if (line.files.empty()) {
        const std::string input = askFileName();
        convertFile(line, input, readInput(input));
    } else {
        return convertFiles(line);
    }
    return 0;
}

}  // namespace

int runCommandLine(const CommandLine& line) {
    try {
        return runLine(line);
    } catch (const LoopUsage& usage) {
        std::cout << std::flush;
        std::cerr << "Scorewright: " << usage.problem << '\n'
                  << usageText() << "Try \"Scorewright --help\" for more.\n";
        return 2;
    }
}

}  // namespace converter

