// Tonepress: compiles a song text file into an Organya (.org) file beside it.

#include "compiler/Organya.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int usageStatus = 2;

void printUsage() {
    std::cout << "Usage: Tonepress <song file> <any second argument>  (writes the song file's name minus its last "
                 "5 characters + \".org\")\n";
}

void printHelp() {
    std::cout << "Usage: Tonepress <song file> <any second argument>\n"
                 "\n"
                 "Compiles a song text file into an Organya music file.\n"
                 "  <song file>              the song text to read (usually a .song file)\n"
                 "  <any second argument>    required, but not read; any text serves\n"
                 "\n"
                 "The Organya file is written beside the song text, named after it: the song file's\n"
                 "name minus its last 5 characters, followed by \".org\" (tune.song gives tune.org).\n"
                 "An existing file of that name is replaced.\n";
}

// The input name without its last five characters (the length of ".song"), then ".org".
std::string outputName(const std::string& fileName) {
    return support::slice(fileName, 0, -5) + ".org";
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::string_view(argv[1]) == "--help") {
        printHelp();
        return 0;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "Tonepress " << ORG_VERSION << '\n';
        return 0;
    }
    if (argc <= 2) {
        printUsage();
        return usageStatus;
    }
    const std::string fileName = argv[1];
    compiler::Organya org;
    org.fromString(support::fileToStr(fileName));
    org.toBinaryFile(outputName(fileName));
    return 0;
}
