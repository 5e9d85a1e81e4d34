#pragma once
// The Organya file as it is written: a 114-byte header (song settings and one instrument entry
// per track), then the note data of each track as five arrays. Every number is little-endian
// and cut to the width of its field.

#include "support/SongFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace compiler {

// The bytes of an Organya file, each char holding the low 8 bits of its value; a string, so that
// the text it is compiled from can lend its memory.
using Bytes = std::string;

constexpr std::size_t trackSlots = support::songformat::trackCount;  // each with an instrument entry
constexpr std::size_t headerSize = 114;   // bytes before the first note data
constexpr std::size_t bytesPerEntry = 8;  // one entry in each of the five arrays
constexpr std::int32_t unchangedValue = support::songformat::unchangedValue;  // kept from the entry before

// Offset 18 + 6 x track, 6 bytes.
struct InstrumentEntry {
    std::int32_t frequency;   // +0, 16 bits
    std::int32_t instrument;  // +2, 8 bits
    bool pi;                  // +3, 8 bits: 1 or 0
    std::int32_t noteCount;   // +4, 16 bits: entries in each of the track's five arrays
};

// Offset 0, 114 bytes, starting with the magic "Org-02" (6 bytes).
struct FileHeader {
    std::int32_t tempo;        // 6, 16 bits
    std::int32_t timeSigBar;   // 8, 8 bits
    std::int32_t timeSigBeat;  // 9, 8 bits
    std::int32_t loopStart;    // 10, 32 bits, in beats
    std::int32_t loopEnd;      // 14, 32 bits, in beats
    std::array<InstrumentEntry, trackSlots> instruments;  // 18
};

// One entry in each of a track's five arrays, which follow each other: n positions of 32 bits,
// then n pitches, n lengths, n volumes and n panning values of 8 bits. It holds what the file
// keeps: 8 bytes, so that a track of many notes takes no more memory than its note data.
struct NoteEntry {
    std::int32_t position;  // the beat at which it starts
    std::uint8_t pitch;
    std::uint8_t length;
    std::uint8_t volume;
    std::uint8_t panning;
};

// The low 8 bits of value, as the file keeps it.
inline std::uint8_t lowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// 32 bits at out, lowest byte first.
inline void putDwordLE(char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
}

// The entry of the file for these values: the low 8 bits of each, a length of exactly 0 written
// as 1.
inline NoteEntry entryOf(std::int32_t position, std::int32_t pitch, std::int32_t length, std::int32_t volume,
                         std::int32_t panning) {
    return {position, lowByte(pitch), lowByte(length == 0 ? 1 : length), lowByte(volume), lowByte(panning)};
}

// True when entryOf keeps these values whole: each of them in 0..255, the length not 0.
inline bool entryKeepsValues(std::int32_t pitch, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    const auto bits = static_cast<std::uint32_t>(pitch) | static_cast<std::uint32_t>(length) |
                      static_cast<std::uint32_t>(volume) | static_cast<std::uint32_t>(panning);
    return bits <= 0xFFu && length != 0;
}

// Writes the 114 header bytes at out.
void putHeader(char* out, const FileHeader& header);

// A track's note data of n entries, written at out as its five arrays (all positions, then all
// pitches, lengths, volumes and panning values: bytesPerEntry * n bytes) and filled entry by entry.
class NoteArrays {
public:
    NoteArrays(char* out, std::size_t n)
        : positions(out), pitches(out + 4 * n), lengths(pitches + n), volumes(lengths + n), panning(volumes + n) {}
    // Entry i (below n) of each array.
    void put(std::size_t i, const NoteEntry& entry) {
        putDwordLE(positions + 4 * i, entry.position);
        pitches[i] = static_cast<char>(entry.pitch);
        lengths[i] = static_cast<char>(entry.length);
        volumes[i] = static_cast<char>(entry.volume);
        panning[i] = static_cast<char>(entry.panning);
    }

private:
    char* positions;  // 4 bytes each, lowest first
    char* pitches;
    char* lengths;
    char* volumes;
    char* panning;
};

// Writes a track's note data at out, each array in entry order. Nothing for no entries.
void putNoteArrays(char* out, std::span<const NoteEntry> entries);

// Two upper-case hex digits per byte, high digit first.
std::string hexText(std::string_view bytes);

}  // namespace compiler
