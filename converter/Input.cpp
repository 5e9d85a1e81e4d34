#include "converter/Input.h"

#include "converter/SmfListing.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace converter {

namespace {

// Decodes bytes that begin with "MThd".
support::Problem decodedMidiFile(std::string_view bytes, const std::string& fileName, SmfFile& smf) {
    std::string reason;
    if (!readSmf(bytes, smf, reason)) return {"Not a valid MIDI file: " + fileName + " (" + reason + ")", {}};
    return {};
}

// The refusal of a file taken for a MIDI file whose bytes do not begin with "MThd".
support::Problem notMidi(const std::string& fileName, std::string_view bytes, bool byName) {
    std::string reason = "--arrange needs a Standard MIDI File; an event listing holds no tempo or ticks per beat";
    if (bytes.empty()) {
        reason = "empty";
    } else if (byName) {
        reason = "a MIDI file begins with \"MThd\"; this one does not";
    }
    return {"Not a MIDI file: " + fileName + " (" + reason + ")", {}};
}

}  // namespace

bool hasMidiName(std::string_view fileName) {
    const std::string lowered = support::lower(std::string(fileName));
    constexpr std::array<std::string_view, 4> endings = {".mid", ".midi", ".kar", ".smf"};
    for (const std::string_view ending : endings) {
        if (lowered.ends_with(ending)) return true;
    }
    return false;
}

bool isMidiFile(std::string_view fileName, std::string_view bytes) {
    return hasMidiName(fileName) || looksLikeSmf(bytes);
}

namespace {

// The first NUL byte and the first end-of-text mark (0x1A) of a file's bytes; npos for none.
struct Marks {
    std::size_t nul = std::string_view::npos;
    std::size_t endOfText = std::string_view::npos;
};

// Both marks in one pass, a block at a time: each block is searched for the second mark while it
// is still in the cache from the search for the first, instead of reading a large file twice.
Marks marksOf(std::string_view bytes) {
    constexpr std::size_t block = std::size_t{1} << 16;
    Marks found;
    for (std::size_t from = 0; from < bytes.size() && found.nul == std::string_view::npos; from += block) {
        const std::string_view part = bytes.substr(from, block);
        const std::size_t mark = found.endOfText == std::string_view::npos ? part.find('\x1A') : std::string_view::npos;
        if (mark != std::string_view::npos) found.endOfText = from + mark;
        const std::size_t nul = part.find('\0');
        if (nul != std::string_view::npos) found.nul = from + nul;
    }
    return found;
}

// As whyNotAListing, told whether the bytes hold a NUL byte.
std::string refusal(std::string_view bytes, bool holdsNul) {
    // Such a file given by mistake must never replace a song text with an empty song.
    if (bytes.starts_with("Org-")) return "an Organya file: Tonepress writes these from song texts";
    if (holdsNul) return "holds NUL bytes: binary data, not text";
    return {};
}

}  // namespace

std::string whyNotAListing(const std::string& bytes) {
    return refusal(bytes, bytes.find('\0') != std::string::npos);
}

support::Problem readInput(const std::string& fileName, std::string& bytes) {
    std::string reason;
    if (!support::readWholeFile(fileName, bytes, &reason)) return {"Cannot read file: " + fileName, reason};
    return {};
}

support::Problem listingOf(std::string bytes, const std::string& fileName, bool rewrite, std::string& listing) {
    // One read of the unchanged bytes serves both kinds: binary data must never pass through
    // text-mode reading, and a listing gets that reading afterwards.
    if (looksLikeSmf(bytes)) {
        SmfFile smf;
        if (support::Problem problem = decodedMidiFile(bytes, fileName, smf)) return problem;
        listing = toListing(smf);
        return {};
    }
    // A file named as a MIDI file is never read as a listing: an empty or text .mid file would
    // silently become an empty song.
    if (hasMidiName(fileName)) return notMidi(fileName, bytes, true);
    const Marks marks = marksOf(bytes);
    const std::string reason = refusal(bytes, marks.nul != std::string_view::npos);
    if (!reason.empty()) return {"Not an event listing: " + fileName + " (" + reason + ")", {}};
    listing = support::textModeText(std::move(bytes), marks.endOfText);
    if (rewrite) {
        // Reading the rewritten file back in text mode would give exactly this text again.
        listing = support::replaceAll(listing, "\r\r", "\r");
        std::string why;
        if (!support::writeWholeFile(fileName, listing, true, &why)) return {"Cannot write to file: " + fileName, why};
    }
    return {};
}

support::Problem midiFileOf(std::string_view bytes, const std::string& fileName, SmfFile& smf) {
    if (!looksLikeSmf(bytes)) return notMidi(fileName, bytes, hasMidiName(fileName));
    return decodedMidiFile(bytes, fileName, smf);
}

support::Problem readListing(const std::string& fileName, bool rewrite, std::string& listing) {
    std::string bytes;
    if (support::Problem problem = readInput(fileName, bytes)) return problem;
    return listingOf(std::move(bytes), fileName, rewrite, listing);
}

}  // namespace converter
