// Scorewright: converts a MIDI event listing (tune.txt) or a MIDI file (tune.mid) into a song
// text (tune.song).

#include "converter/Arranger.h"
#include "converter/Input.h"
#include "converter/Midi.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view usageLine = "Usage: Scorewright [-r] <listing.txt>\n";
constexpr std::string_view listingUsageLine = "Usage: Scorewright --listing <tune.mid>\n";
constexpr std::string_view arrangeUsageLine = "Usage: Scorewright --arrange [--steps-per-beat N] <tune.mid>\n";

constexpr std::string_view helpText =
    "Usage: Scorewright [-r] <listing.txt>\n"
    "       Scorewright <tune.mid>\n"
    "       Scorewright --listing <tune.mid>\n"
    "       Scorewright --arrange [--steps-per-beat N] <tune.mid>\n"
    "\n"
    "Converts a MIDI event listing (tab-separated columns cumTime, delTime, event, pitch, vel,\n"
    "chan, value) or a Standard MIDI File into a song text for Tonepress.\n"
    "\n"
    "  <listing.txt>  the listing to convert; the song text is written beside it, named after\n"
    "                 it without its last four characters plus \".song\" (tune.txt -> tune.song)\n"
    "  <tune.mid>     a Standard MIDI File (any file beginning with \"MThd\"), decoded into its\n"
    "                 event listing in memory and converted as that listing (tune.mid -> tune.song);\n"
    "                 an invalid MIDI file is refused with the reason and nothing is written\n"
    "  -r <file>      first rewrite the listing in place, turning every pair of carriage\n"
    "                 returns into one, then convert it (a MIDI file is left as it is)\n"
    "  --listing <file>  print the event listing of a MIDI file (or a listing file as read) to\n"
    "                 standard output; nothing is written\n"
    "  --arrange <tune.mid>  arrange a Standard MIDI File for Organya instead: every note at the\n"
    "                 step nearest to the time it sounds, chords spread over the 8 melody tracks,\n"
    "                 drums on the 8 percussion tracks; writes tune.song and prints a summary\n"
    "  --steps-per-beat N  with --arrange: grid steps per quarter note, 1 to 32 (by default the\n"
    "                 coarsest of 4, 6, 8, 12, 16, 24, 32 within 5 ms of the notes' starts)\n"
    "  (no argument)  ask for the listing's name on standard input\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or is not a valid MIDI\n"
    "file, 2 when -r, --listing or --arrange has no file or --steps-per-beat no number 1 to 32.\n";

std::string askFileName() {
    std::cout << "Enter the name of the midi .txt file you want to convert:\n" << std::flush;
    std::string word;
    std::cin >> word;
    return word;
}

std::string songFileName(const std::string& inputName) {
    return support::slice(inputName, 0, -4) + ".song";
}

// Writes the song text of a listing or MIDI file beside it; with rewrite, a listing file is
// rewritten in place first.
void convert(const std::string& fileName, bool rewrite) {
    std::string listing = converter::readListing(fileName, rewrite);
    converter::Midi midi;
    midi.fromString(listing);
    // The memory of the listing, read by now, takes the song text; the tracks go before it is written.
    const std::string song = converter::songText(std::move(midi).getTracks(), std::move(listing));
    support::strToFile(song, songFileName(fileName));
}

// A whole number 1 to maxStepsPerBeat, or 0.
std::int32_t stepsPerBeatOf(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value >= 1 && value <= converter::maxStepsPerBeat ? value : 0;
}

// Scorewright --arrange [--steps-per-beat N] <tune.mid>, the options in any order.
int arrangeCommand(const std::vector<std::string>& args) {
    converter::ArrangeOptions options;
    std::string fileName;
    bool usable = true;
    for (std::size_t i = 1; i < args.size() && usable; ++i) {
        if (args[i] != "--steps-per-beat") {
            if (fileName.empty()) fileName = args[i];
            continue;
        }
        options.stepsPerBeat = i + 1 < args.size() ? stepsPerBeatOf(args[++i]) : 0;
        usable = options.stepsPerBeat > 0;
    }
    if (!usable || fileName.empty()) {
        std::cout << arrangeUsageLine;
        return 2;
    }
    converter::ArrangeReport report;
    support::strToFile(converter::arrange(converter::readMidiFile(fileName), options, report), songFileName(fileName));
    std::cout << converter::reportText(report);
    return 0;
}

// Scorewright --listing <file>: the listing of a MIDI file, or a listing file as read.
int listingCommand(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::cout << listingUsageLine;
        return 2;
    }
    std::cout << converter::readListing(args[1], false) << std::flush;
    return std::cout ? 0 : 1;  // a listing that did not reach its reader is no success
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        convert(askFileName(), false);
    } else if (args[0] == "--help") {
        std::cout << helpText;
    } else if (args[0] == "--version") {
        std::cout << "Scorewright " << ORG_VERSION << '\n';
    } else if (args[0] == "--listing") {
        return listingCommand(args);
    } else if (args[0] == "--arrange") {
        return arrangeCommand(args);
    } else if (args[0] != "-r") {
        convert(args[0], false);
    } else if (args.size() < 2) {
        std::cout << usageLine;
        return 2;
    } else {
        convert(args[1], true);
    }
    return 0;
}
