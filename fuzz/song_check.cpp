// Song text -> Organya bytes: Organya::fromString on any text, then toHex. The file must be the
// 114-byte header plus 8 bytes per event counted in its instrument entries, must mirror the
// song's settings, must hold as many notes and events per track as the line rules and step
// lists call for in each block (counted by an independent reader), and must come out the same
// every time: read as a check reads it or as compiling does, as bytes or as text-mode text, and
// with single values read as one-entry step lists.
#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongCheck.h"
#include "fuzz/check.h"
#include "fuzz/song_blocks.h"
#include "fuzz/song_reference.h"

#include <cstdint>
#include <algorithm>
#include <vector>

namespace fuzz {

namespace {

constexpr std::size_t headerSize = 114;
constexpr std::size_t entriesOffset = 18;
constexpr std::size_t entrySize = 6;
constexpr std::size_t trackSlots = 16;
constexpr std::string_view magicHex = "4f72672d3032";  // "Org-02"
constexpr std::size_t maxEvents = 65535;  // a track's 16-bit event count
constexpr std::int64_t largeSongEvents = 4096;  // beyond the text's size

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decodeHex(std::string_view hex, std::vector<std::uint8_t>& bytes) {
    if (hex.size() % 2 != 0 || hex.substr(0, magicHex.size()) != magicHex) return false;
    bytes.reserve(hex.size() / 2);
    bytes.assign({'O', 'r', 'g', '-', '0', '2'});
    for (std::size_t i = magicHex.size(); i < hex.size(); i += 2) {
        const int high = digitValue(hex[i]);
        const int low = digitValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::uint32_t loopPoint(std::int32_t measure, std::int32_t beat, std::int32_t bar, std::int32_t beats) {
    if (measure == -1) return static_cast<std::uint32_t>(beat);
    return static_cast<std::uint32_t>(measure) * static_cast<std::uint32_t>(bar) * static_cast<std::uint32_t>(beats);
}

std::string checkHeader(const compiler::Organya& org, const std::vector<std::uint8_t>& bytes) {
    const auto low16 = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFFFu; };
    const auto low8 = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
    if (le(bytes, 6, 2) != low16(org.getTempo())) return "tempo field";
    if (bytes[8] != low8(org.getTimeSigBar()) || bytes[9] != low8(org.getTimeSigBeat())) return "time signature";
    if (le(bytes, 10, 4) != loopPoint(org.getStartingMeasure(), org.getStartingBeat(), org.getTimeSigBar(),
                                      org.getTimeSigBeat()) ||
        le(bytes, 14, 4) !=
            loopPoint(org.getEndingMeasure(), org.getEndingBeat(), org.getTimeSigBar(), org.getTimeSigBeat())) {
        return "loop points";
    }
    for (std::size_t i = 0; i < trackSlots; ++i) {
        const std::size_t at = entriesOffset + entrySize * i;
        if (le(bytes, at, 2) != low16(org.getFrequencies()[i]) || bytes[at + 2] != low8(org.getInstruments()[i]) ||
            bytes[at + 3] != (org.getPiValues()[i] ? 1u : 0u)) {
            return "instrument entry " + std::to_string(i);
        }
    }
    return {};
}

// The file's size and note counts against the tracks read: 8 bytes per event, the count field
// the low 16 bits of each of the first sixteen tracks' events.
std::string checkSize(const compiler::Organya& org, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < headerSize) return "file shorter than its header";
    std::size_t events = 0;
    for (std::size_t i = 0; i < trackSlots; ++i) {
        const std::size_t held = org.getTracks()[i].entryCount();
        if (le(bytes, entriesOffset + entrySize * i + 4, 2) != (held & 0xFFFFu)) {
            return "event count of track " + std::to_string(i);
        }
        events += held;
    }
    if (bytes.size() != headerSize + 8 * events) {
        return "file of " + std::to_string(bytes.size()) + " bytes for " + std::to_string(events) + " events";
    }
    return {};
}

// What the independent line reader counts per block is what the song holds per track: a note
// with step lists gives exactly the events its lists and length call for. Past the most a
// track can hold, the reader need only see that the track is past it.
std::string checkCounts(const compiler::Organya& org, const SongCounts& counts) {
    const std::vector<compiler::Track>& tracks = org.getTracks();
    if (tracks.size() != std::max<std::size_t>(trackSlots, counts.blocks.size())) return "track count";
    if (org.getStepLists() != counts.stepLists) return "step lists switched otherwise than the text says";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const BlockCounts block = i < counts.blocks.size() ? counts.blocks[i] : BlockCounts{};
        const auto expected = static_cast<std::size_t>(block.events);
        const std::size_t held = tracks[i].entryCount();
        if (tracks[i].noteCount() != static_cast<std::size_t>(block.notes)) {
            return "track " + std::to_string(i) + " holds " + std::to_string(tracks[i].noteCount()) +
                   " notes, its block " + std::to_string(block.notes) + " note lines";
        }
        const bool bothBeyond = held > maxEvents && expected > maxEvents;
        if (held != expected && !bothBeyond) {
            return "track " + std::to_string(i) + " holds " + std::to_string(held) + " events, its block calls for " +
                   std::to_string(expected);
        }
    }
    return {};
}

// The file of text, unless a track is too long to be written.
std::string fileOf(const compiler::Organya& org) {
    for (const compiler::Track& track : org.getTracks()) {
        if (track.entryCount() > maxEvents) return "unwritable";
    }
    return org.toHex();
}

}  // namespace

std::string check(std::string_view input) {
    // Step lists let a short text ask for a file of megabytes. A song of many more events than
    // its text has bytes (without step lists a text of n bytes holds fewer than n events) is
    // read once and its events counted: writing and comparing its files would take the
    // fuzzer's time from the texts of usual size.
    const SongCounts counts = countSong(input);
    std::int64_t events = 0;
    for (const BlockCounts& block : counts.blocks) events += block.events;
    if (events > largeSongEvents + static_cast<std::int64_t>(input.size())) {
        compiler::Organya large;
        large.fromString(input);
        return checkCounts(large, counts);
    }

    compiler::Organya org;
    compiler::SongReading reading(input);
    compiler::checkSongText(input, org, reading);
    const std::vector<compiler::ReadingNotes::Finding> findings = reading.notes.findings();
    const std::string hex = fileOf(org);
    if (fileOf(org) != hex) return "toHex() gives another text the second time";

    // Every finding stands on a line of the text.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'))) ++lines;
    }
    for (const compiler::ReadingNotes::Finding& finding : findings) {
        if (finding.line > lines || finding.message.empty()) return "finding past the last line, or without words";
    }
    if (std::string failure = checkCounts(org, counts); !failure.empty()) return failure;

    // Three things give the file of the check's reading: reading the same text as compiling
    // does; the text-mode text (up to the first 0x1A, CR LF as LF), which Tonepress reads; and,
    // where no note lists more than one value, switching step lists the other way with a first
    // line (a single value is a one-entry list). One reference read of the switched text-mode
    // text covers all three; only when it differs are they told apart. A text holding 0x1A is
    // read as compiling does apart, as its text-mode text is only the part before it.
    const std::size_t cut = input.find('\x1A');
    std::string storedHex = hex;
    if (cut != std::string_view::npos) {
        if (referenceFile(input).hex != hex) return "reading with notes gives another file";
        storedHex = referenceFile(input.substr(0, cut)).hex;
    }
    const std::string_view firstLine =
        counts.listMarks ? "" : counts.stepLists ? "StepLists = false\n" : "StepLists = true\n";
    const ReferenceFile switched = referenceTextModeFile(firstLine, input);
    if (!counts.listMarks && switched.stepLists == counts.stepLists) return "a first StepLists line does not decide";
    if (switched.hex != storedHex) {
        if (cut == std::string_view::npos && referenceFile(input).hex != hex) return "reading with notes gives another file";
        if (referenceTextModeFile("", input).hex != storedHex) return "the bytes and their text-mode text give other files";
        return "single values read as one-entry step lists give another file";
    }
    if (hex == "unwritable") return {};

    std::vector<std::uint8_t> bytes;
    if (!decodeHex(hex, bytes)) return "hex text is not the magic followed by upper-case digit pairs";
    if (std::string failure = checkSize(org, bytes); !failure.empty()) return failure;
    if (std::string failure = checkHeader(org, bytes); !failure.empty()) return "header: " + failure;
    return {};
}

}  // namespace fuzz
