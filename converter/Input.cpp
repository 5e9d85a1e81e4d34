#include "converter/Input.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <utility>

namespace converter {

namespace {

// The decoded MIDI file in bytes that begin with "MThd"; the bytes are given up.
SmfFile decodedMidiFile(std::string bytes, const std::string& fileName) {
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    return smf;
}

}  // namespace

std::string whyNotAListing(const std::string& bytes) {
    // Such a file given by mistake must never replace a song text with an empty song.
    if (bytes.starts_with("Org-")) return "an Organya file: Tonepress writes these from song texts";
    if (bytes.find('\0') != std::string::npos) return "holds NUL bytes: binary data, not text";
    return {};
}

std::string readInput(const std::string& fileName) {
    return support::fileToBinaryStr(fileName);
}

std::string listingOf(std::string bytes, const std::string& fileName, bool rewrite) {
    // One read of the unchanged bytes serves both kinds: binary data must never pass through
    // text-mode reading, and a listing gets that reading afterwards.
    if (looksLikeSmf(bytes)) return toListing(decodedMidiFile(std::move(bytes), fileName));
    const std::string reason = whyNotAListing(bytes);
    if (!reason.empty()) support::error("Not an event listing: " + fileName + " (" + reason + ")", true);
    std::string text = support::textModeText(std::move(bytes));
    if (rewrite) {
        // Reading the rewritten file back in text mode would give exactly this text again.
        text = support::replaceAll(text, "\r\r", "\r");
        support::strToFile(text, fileName);
    }
    return text;
}

SmfFile midiFileOf(std::string bytes, const std::string& fileName) {
    if (!looksLikeSmf(bytes)) {
        support::error("Not a MIDI file: " + fileName +
                           " (--arrange needs a Standard MIDI File; an event listing holds no tempo or ticks per beat)",
                       true);
    }
    return decodedMidiFile(std::move(bytes), fileName);
}

std::string readListing(const std::string& fileName, bool rewrite) {
    return listingOf(readInput(fileName), fileName, rewrite);
}

}  // namespace converter
