#include "converter/ListingSource.h"

#include "converter/MidiFile.h"
#include "support/console.h"
#include "support/fileio.h"

#include <fstream>

namespace converter {

// Only the first four bytes decide, so a listing is still read once, by the text-mode reader.
bool isMidiFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char head[4] = {};
    return in.read(head, sizeof head) && looksLikeSmf(std::string_view(head, sizeof head));
}

std::string listingOfFile(const std::string& fileName) {
    if (!isMidiFile(fileName)) return support::fileToStr(fileName);
    // Binary data: read unchanged, never through the text-mode reader.
    std::string bytes;
    if (!support::readWholeFile(fileName, bytes)) support::error("Cannot read file: " + fileName, true);
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    bytes = std::string();  // the decoded events hold what the listing needs
    return toListing(smf);
}

}  // namespace converter
