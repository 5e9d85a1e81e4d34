#include "converter/ListingSource.h"

#include "converter/MidiFile.h"
#include "support/console.h"
#include "support/fileio.h"

#include <fstream>

namespace converter {

bool isMidiFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char head[4] = {};
    return in.read(head, sizeof head) && looksLikeSmf(std::string_view(head, sizeof head));
}

std::string listingOfFile(const std::string& fileName) {
    // One read of the unchanged bytes serves both kinds: binary data must never pass through
    // the text-mode reader, and a listing gets the text-mode reading afterwards.
    std::string bytes;
    if (!support::readWholeFile(fileName, bytes)) support::error("Cannot read file: " + fileName, true);
    if (!looksLikeSmf(bytes)) return support::textModeText(std::move(bytes));
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    bytes = std::string();  // the decoded events hold all the listing needs
    return toListing(smf);
}

}  // namespace converter
