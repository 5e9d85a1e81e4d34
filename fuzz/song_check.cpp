// Song text -> Organya bytes: Organya::fromString on any text, then toHex. The file must be the
// 114-byte header plus 8 bytes per note counted in its instrument entries, must mirror the
// song's settings, must hold as many notes per track as the line rules find in each block
// (counted by an independent reader), and must come out the same every time, also when the text
// is read with notes as a check of it does.
#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "support/fileio.h"
#include "fuzz/check.h"
#include "fuzz/song_blocks.h"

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

}  // namespace

std::string check(std::string_view input) {
    compiler::Organya org;
    org.fromString(input);
    const std::string hex = org.toHex();
    if (org.toHex() != hex) return "toHex() gives another text the second time";

    // A second read of the text up to its first 0x1A (all of it when it holds none) gives the file
    // of the first read when the texts are the same. Tonepress reads its file in text mode, and
    // the reader takes CR LF as it takes LF: the text-mode text gives that file too.
    const std::string_view stored = input.substr(0, input.find('\x1A'));
    compiler::Organya again;
    again.fromString(stored);
    const std::string storedHex = again.toHex();
    if (stored.size() == input.size() && storedHex != hex) return "a second read of the same song text gives another file";
    compiler::Organya textMode;
    textMode.fromString(support::textModeText(std::string(input)));
    if (textMode.toHex() != storedHex) return "the bytes and their text-mode text give other files";

    std::vector<std::uint8_t> bytes;
    if (!decodeHex(hex, bytes)) return "hex text is not the magic followed by upper-case digit pairs";
    if (bytes.size() < headerSize) return "file shorter than its header";
    std::size_t notes = 0;
    for (std::size_t i = 0; i < trackSlots; ++i) notes += le(bytes, entriesOffset + entrySize * i + 4, 2);
    if (bytes.size() != headerSize + 8 * notes) {
        return "file of " + std::to_string(bytes.size()) + " bytes for " + std::to_string(notes) + " notes";
    }
    if (std::string failure = checkHeader(org, bytes); !failure.empty()) return "header: " + failure;

    // Reading with notes, as a check of the text does, gives the same song, and every finding
    // stands on a line of the text.
    compiler::ReadingNotes findings(input);
    compiler::Organya checked;
    checked.fromString(input, &findings);
    if (checked.toHex() != hex) return "reading with notes gives another file";
    std::size_t lines = 1;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'))) ++lines;
    }
    for (const compiler::ReadingNotes::Finding& finding : findings.findings()) {
        if (finding.line > lines || finding.message.empty()) return "finding past the last line, or without words";
    }

    // What the independent line reader counts per block is what the song holds per track.
    const std::vector<BlockCounts> blocks = countBlocks(input);
    const std::vector<compiler::Track>& tracks = org.getTracks();
    if (tracks.size() != std::max<std::size_t>(trackSlots, blocks.size())) return "track count";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::size_t expected = i < blocks.size() ? static_cast<std::size_t>(blocks[i].notes) : 0;
        const std::size_t held = tracks[i].entryCount();  // one entry per note read from a song text
        if (held != expected) {
            return "track " + std::to_string(i) + " holds " + std::to_string(held) +
                   " notes, its block " + std::to_string(expected) + " note lines";
        }
        if (i < trackSlots && le(bytes, entriesOffset + entrySize * i + 4, 2) != (expected & 0xFFFFu)) {
            return "note count of track " + std::to_string(i);
        }
    }
    return {};
}

}  // namespace fuzz
