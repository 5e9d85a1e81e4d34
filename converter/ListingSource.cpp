#include "converter/ListingSource.h"

#include "converter/Midi.h"
#include "converter/MidiFile.h"
#include "support/console.h"
#include "support/fileio.h"

#include <fstream>
#include <utility>

namespace converter {

namespace {

// The decoded Standard MIDI File in bytes; fatal "Not a valid MIDI file: <name> (<reason>)".
SmfFile decodedSmf(std::string_view bytes, const std::string& fileName) {
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    return smf;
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
    if (!looksLikeSmf(bytes)) return support::textModeText(std::move(bytes));
    const SmfFile smf = decodedSmf(bytes, fileName);
    bytes = std::string();  // the decoded events hold all the listing needs
    return toListing(smf);
}

void convertFile(const std::string& fileName, const std::string& songName) {
    std::string midiBytes;
    if (convertListingFile(fileName, songName, midiBytes)) return;
    Midi midi;
    midi.fromString(toListing(decodedSmf(midiBytes, fileName)));
    midiBytes = std::string();
    writeSongFile(std::move(midi).getTracks(), songName);
}

}  // namespace converter
