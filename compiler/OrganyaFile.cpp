/*
 * Lays out header fields and note entries as Organya bytes, and turns bytes into hex text. The
 * header goes out front to back through a moving cursor, while note data is scattered over arrays
 * placed by the entry count. Callers must provide enough room at out, since no size is passed.
 */
#include "compiler/OrganyaFile.h"

namespace compiler {

namespace {

// Writes the low bits of values at out, one after the other, each of the size of its type.
class HeaderBytes {
public:
    explicit HeaderBytes(char* at) : out(at) {}
    void byte(std::int32_t value) { *out++ = static_cast<char>(lowByte(value)); }
    // Low byte first: 300 (0x012C) goes out as 2C 01.
    void word(std::int32_t value) {
        byte(value);
        byte(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> 8));
    }
    void dword(std::int32_t value) {
        putDwordLE(out, value);
        out += 4;
    }

private:
    char* out;
};

}  // namespace

// The order of the calls is the layout: 18 bytes of settings plus 16 entries of 6 make headerSize,
// 114.
void putHeader(char* out, const FileHeader& header) {
    HeaderBytes put(out);
    for (const char c : std::string_view("Org-02")) put.byte(c);  // 0, 6 bytes: magic
    put.word(header.tempo);                                       // 6, 2
    put.byte(header.timeSigBar);                                  // 8, 1
    put.byte(header.timeSigBeat);                                 // 9, 1
    put.dword(header.loopStart);                                  // 10, 4
    put.dword(header.loopEnd);                                    // 14, 4
    for (const InstrumentEntry& entry : header.instruments) {     // 18, 6 per track
        put.word(entry.frequency);                                // +0, 2
        put.byte(entry.instrument);                               // +2, 1
        put.byte(entry.pi ? 1 : 0);                               // +3, 1
        put.word(entry.noteCount);                                // +4, 2
    }
}

void putNoteArrays(char* out, std::span<const NoteEntry> entries) {
    // With 3 entries, pitches start at byte 12, lengths at 15, volumes at 18 and panning at 21.
    NoteArrays arrays(out, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) arrays.put(i, entries[i]);
}

std::string hexText(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would otherwise give a negative index into
        // digits.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace compiler
