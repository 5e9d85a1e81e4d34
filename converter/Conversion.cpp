#include "converter/Conversion.h"

#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/Input.h"
#include "converter/Midi.h"
#include "support/Problem.h"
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

// The song text's name: the one given by -o, or beside the input: a MIDI file's name with its
// extension replaced (boss_theme.midi gives boss_theme.song), a listing's name cut by the listing
// rule (tune.txt gives tune.song).
std::string outputFor(const CommandLine& line, const std::string& input, bool midi) {
    if (!line.output.empty()) return line.output;
    return midi ? support::replacedExtension(input, ".song") : support::outputFileName(input, 4, ".song");
}

// Writes the song text, its lines ending in the form that text-mode writing stores (LineEnds::stored),
// as it is; an output that leads to the input itself is refused: the MIDI file or listing would be lost.
support::Problem writeSong(const std::string& song, const std::string& input, const std::string& output) {
    if (support::sameFile(input, output)) return {"Not writing the song text over its input itself: " + output, {}};
    std::string reason;
    if (!support::writeWholeFile(output, song, false, &reason)) {
        return {"Cannot write to file: " + output, reason};
    }
    return {};
}

// A loop option that the song cannot have: a usage error, reported by runCommandLine.
struct LoopUsage {
    std::string problem;
};

support::Problem arrangeFile(const CommandLine& line, const std::string& input, std::string bytes) {
    const std::string output = outputFor(line, input, true);
    SmfFile smf;  // its payloads lie in bytes, kept till it is arranged
    if (support::Problem problem = midiFileOf(bytes, input, smf)) return problem;
    ArrangeOptions options;
    options.stepsPerBeat = line.stepsPerBeat;
    options.target = line.target;
    options.loop = line.loop;
    options.loopMarks = line.loopMarks;
    options.transpose = line.transpose;
    options.channels = arrangedChannels(line);
    options.drums = line.drums;
    options.waves = line.waves;
    options.suggestGrid = line.verbosity != Verbosity::quiet;  // the suggestion is shown in the summary alone
    ArrangeReport report;
    // The song text is made in the form its file stores, and so written as it is.
    const std::string text = arrange(std::move(smf), options, report, LineEnds::stored);
    if (!report.problem.empty()) throw LoopUsage{input + ": " + report.problem};
    if (!report.loopNote.empty()) std::cerr << "Scorewright: " << input << ": " << report.loopNote << '\n';
    if (support::Problem problem = writeSong(text, input, output)) return problem;
    // A song text sent to standard output keeps it to itself.
    std::ostream& summary = support::writesToStandardOutput(output) ? std::cerr : std::cout;
    if (line.verbosity != Verbosity::quiet) summary << summaryText(report, input, output);
    if (line.verbosity == Verbosity::details) summary << reportText(report);
    return {};
}

support::Problem convertListing(const CommandLine& line, const std::string& input, std::string bytes) {
    const std::string output = outputFor(line, input, isMidiFile(input, bytes));
    std::string listing;
    if (support::Problem problem = listingOf(std::move(bytes), input, line.rewrite, listing)) return problem;
    // The memory of the listing takes the song text, already in the form the file stores.
    const std::string song = listingSongText(std::move(listing), LineEnds::stored);
    return writeSong(song, input, output);
}

// Converts one file whose bytes were read: arranged or by the listing rules, as the mode and the
// file's kind say.
support::Problem convertFile(const CommandLine& line, const std::string& input, std::string bytes) {
    const bool arranged = line.mode == Mode::arrange || (line.mode == Mode::byKind && isMidiFile(input, bytes));
    return arranged ? arrangeFile(line, input, std::move(bytes)) : convertListing(line, input, std::move(bytes));
}

// Reads and converts one file.
support::Problem readAndConvert(const CommandLine& line, const std::string& input) {
    std::string bytes;
    if (support::Problem problem = readInput(input, bytes)) {
        if (namesAnOption(input)) problem.reason += "; options go before the files, so " + input + " was taken for one";
        return problem;
    }
    return convertFile(line, input, std::move(bytes));
}

// Reports problem, if any; the exit status it gives.
int reported(const support::Problem& problem) {
    if (!problem) return 0;
    support::reportError(problem.message, problem.reason);
    return 1;
}

// Every file converted in turn; a failed one is reported and the rest go on. firstBytes holds
// the first file when firstRead, so that it is not read twice.
int convertEach(const CommandLine& line, std::string firstBytes, bool firstRead) {
    int status = 0;
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::string& input = line.files[i];
        const support::Problem problem = i == 0 && firstRead ? convertFile(line, input, std::move(firstBytes))
                                                             : readAndConvert(line, input);
        if (reported(problem) != 0) status = 1;
    }
    return status;
}

// A listing named first without a mode option is the only file converted, as it always was; the
// names after it are ignored, but not silently.
void noteIgnored(const std::vector<std::string>& files) {
    std::cerr << "Scorewright: only the listing " << files[0] << " is converted; ignored:";
    for (std::size_t i = 1; i < files.size(); ++i) std::cerr << ' ' << files[i];
    std::cerr << "\nTo convert several files, give --literal (listing rules) or --arrange (MIDI files) first.\n";
}

int convertFiles(const CommandLine& line) {
    if (line.files.size() == 1) return reported(readAndConvert(line, line.files[0]));
    std::string first;
    const bool firstRead = line.mode == Mode::byKind && !hasMidiName(line.files[0]) &&
                           !readInput(line.files[0], first);
    if (firstRead && !looksLikeSmf(first) && whyNotAListing(first).empty()) {
        if (line.verbosity != Verbosity::quiet) noteIgnored(line.files);
        return reported(convertFile(line, line.files[0], std::move(first)));
    }
    return convertEach(line, std::move(first), firstRead);
}

// The listing of one file on standard output; reports go to standard error, apart from the data.
int printListing(const std::string& input) {
    support::reportErrorsOnStandardError();
    std::string listing;
    if (const support::Problem problem = readListing(input, false, listing)) return reported(problem);
    std::cout << listing << std::flush;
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
        return reported(readAndConvert(line, askFileName()));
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
