// Scorewright: converts a MIDI event listing (tune.txt) or a MIDI file (tune.mid) into a song
// text (tune.song).

#include "converter/ListingSource.h"
#include "converter/Midi.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view usageLine = "Usage: Scorewright [-r] <listing.txt>\n";
constexpr std::string_view listingUsageLine = "Usage: Scorewright --listing <tune.mid>\n";

constexpr std::string_view helpText =
    "Usage: Scorewright [-r] <listing.txt>\n"
    "       Scorewright <tune.mid>\n"
    "       Scorewright --listing <tune.mid>\n"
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
    "  (no argument)  ask for the listing's name on standard input\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or is not a valid MIDI\n"
    "file, 2 when -r or --listing has no file.\n";

std::string askFileName() {
    std::cout << "Enter the name of the midi .txt file you want to convert:\n" << std::flush;
    std::string word;
    std::cin >> word;
    return word;
}

// Folds every CR CR pair of the listing into one CR, in place (through a temporary file).
void rewriteListing(const std::string& fileName) {
    support::strToFile(support::replaceAll(support::fileToStr(fileName), "\r\r", "\r"), fileName);
}

std::string songFileName(const std::string& listingName) {
    return support::slice(listingName, 0, -4) + ".song";
}

// The song text of a listing or MIDI file; the listing text and the channel tracks are gone on return.
std::string convert(const std::string& listingName) {
    converter::Midi midi;
    midi.fromString(converter::listingOfFile(listingName));
    return converter::songText(std::move(midi).getTracks());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string fileName;
    if (args.empty()) {
        fileName = askFileName();
    } else if (args[0] == "--help") {
        std::cout << helpText;
        return 0;
    } else if (args[0] == "--version") {
        std::cout << "Scorewright " << ORG_VERSION << '\n';
        return 0;
    } else if (args[0] == "--listing") {
        if (args.size() < 2) {
            std::cout << listingUsageLine;
            return 2;
        }
        std::cout << converter::listingOfFile(args[1]) << std::flush;
        return std::cout ? 0 : 1;  // a listing that did not reach its reader is no success
    } else if (args[0] == "-r") {
        if (args.size() < 2) {
            std::cout << usageLine;
            return 2;
        }
        fileName = args[1];
        // The rewrite is text-mode line-end repair: it would damage the bytes of a MIDI file.
        if (!converter::isMidiFile(fileName)) rewriteListing(fileName);
    } else {
        fileName = args[0];
    }
    const std::string song = convert(fileName);
    support::strToFile(song, songFileName(fileName));
    return 0;
}
