#include "compiler/OrganyaFile.h"

namespace compiler {

namespace {

void appendByte(Bytes& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu));
}

void appendWordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFu));
}

void appendDwordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFFu));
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
    for (const NoteEntry& e : entries) appendDwordLE(out, e.position);
    for (const NoteEntry& e : entries) appendByte(out, e.pitch);
    for (const NoteEntry& e : entries) appendByte(out, e.length == 0 ? 1 : e.length);
    for (const NoteEntry& e : entries) appendByte(out, e.volume);
    for (const NoteEntry& e : entries) appendByte(out, e.panning);
}

std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

}  // namespace compiler
