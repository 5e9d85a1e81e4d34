#include "compiler/OrganyaFile.h"

namespace compiler {

namespace {

void appendByte(Bytes& out, std::int32_t value) {
    out.push_back(static_cast<char>(lowByte(value)));
}

void appendWordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<char>(bits & 0xFFu));
    out.push_back(static_cast<char>((bits >> 8) & 0xFFu));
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

NoteArrays::NoteArrays(Bytes& out, std::size_t n) {
    const std::size_t start = out.size();
    out.resize(start + bytesPerEntry * n);
    positions = out.data() + start;
    pitches = positions + 4 * n;
    lengths = pitches + n;
    volumes = lengths + n;
    panning = volumes + n;
}

void appendNoteArrays(Bytes& out, std::span<const NoteEntry> entries) {
    NoteArrays arrays(out, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) arrays.put(i, entries[i]);
}

std::string hexText(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace compiler
