#include "compiler/OrganyaFile.h"

namespace compiler {

namespace {

std::uint8_t lowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

void appendByte(Bytes& out, std::int32_t value) {
    out.push_back(lowByte(value));
}

void appendWordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFu));
}

// 32 bits at out, lowest byte first.
void putDwordLE(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFFu);
}

void appendDwordLE(Bytes& out, std::int32_t value) {
    out.resize(out.size() + 4);
    putDwordLE(out.data() + out.size() - 4, value);
}

}  // namespace

void appendHeader(Bytes& out, const FileHeader& header) {
    for (const char c : std::string_view("Org-02")) appendByte(out, c);  // 0, 6 bytes: magic
    appendWordLE(out, header.tempo);                                     // 6, 2
    appendByte(out, header.timeSigBar);                                  // 8, 1
    appendByte(out, header.timeSigBeat);                                 // 9, 1
    appendDwordLE(out, header.loopStart);                                // 10, 4
    appendDwordLE(out, header.loopEnd);                                  // 14, 4
    for (const InstrumentEntry& entry : header.instruments) {            // 18, 6 per track
        appendWordLE(out, entry.frequency);                              // +0, 2
        appendByte(out, entry.instrument);                               // +2, 1
        appendByte(out, entry.pi ? 1 : 0);                               // +3, 1
        appendWordLE(out, entry.noteCount);                              // +4, 2
    }
}

void appendNoteArrays(Bytes& out, std::span<const NoteEntry> entries) {
    const std::size_t n = entries.size();
    const std::size_t positions = out.size();
    out.resize(positions + bytesPerEntry * n);
    std::uint8_t* const pitches = out.data() + positions + 4 * n;
    std::uint8_t* const lengths = pitches + n;
    std::uint8_t* const volumes = lengths + n;
    std::uint8_t* const panning = volumes + n;
    for (std::size_t i = 0; i < n; ++i) putDwordLE(out.data() + positions + 4 * i, entries[i].position);
    for (std::size_t i = 0; i < n; ++i) pitches[i] = entries[i].pitch;
    for (std::size_t i = 0; i < n; ++i) lengths[i] = entries[i].length;
    for (std::size_t i = 0; i < n; ++i) volumes[i] = entries[i].volume;
    for (std::size_t i = 0; i < n; ++i) panning[i] = entries[i].panning;
}

std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return hex;
}

}  // namespace compiler
