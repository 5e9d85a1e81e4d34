#include "converter/ListingSource.h"

#include "converter/MidiFile.h"
#include "support/console.h"
#include "support/fileio.h"

#include <fstream>

namespace converter {

namespace {

constexpr char endOfText = 0x1A;

// The text that fileToStr gives for a file of these bytes: CR LF read as LF, a 0x1A byte ends
// the text, and a last line without a line end gets one. Done here on bytes already read,
// because the input may be a pipe that can be read only once.
std::string textModeText(std::string bytes) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == endOfText) break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        bytes[out++] = c;
    }
    bytes.resize(out);
    if (out > 0 && bytes[out - 1] != '\n') bytes.push_back('\n');
    return bytes;
}

}  // namespace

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
    if (!looksLikeSmf(bytes)) return textModeText(std::move(bytes));
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    bytes = std::string();  // the decoded events hold all the listing needs
    return toListing(smf);
}

}  // namespace converter
