#pragma once
// The Organya file as it is written: a 114-byte header (song settings and one instrument entry
// per track), then the note data of each track as five arrays. Every number is little-endian
// and cut to the width of its field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace compiler {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t trackSlots = 16;      // tracks in the file, each with an instrument entry
constexpr std::size_t headerSize = 114;     // bytes before the first note data
constexpr std::size_t bytesPerEntry = 8;    // one entry in each of the five arrays
constexpr std::int32_t unchangedValue = 0xFF;  // pitch, volume or panning kept from the entry before

struct InstrumentEntry {      // 6 bytes
    std::int32_t frequency;   // 16 bits
    std::int32_t instrument;  // 8 bits
    bool pi;                  // 8 bits, 1 or 0
    std::int32_t noteCount;   // 16 bits: entries in each of the track's five arrays
};

struct FileHeader {          // 114 bytes, after the magic "Org-02"
    std::int32_t tempo;      // 16 bits
    std::int32_t timeSigBar;   // 8 bits
    std::int32_t timeSigBeat;  // 8 bits
    std::int32_t loopStart;  // 32 bits, in beats
    std::int32_t loopEnd;    // 32 bits, in beats
    std::array<InstrumentEntry, trackSlots> instruments;
};

struct NoteEntry {            // one entry in each of a track's five arrays
    std::int32_t position;    // 32 bits: the beat at which it starts
    std::int32_t pitch;       // 8 bits
    std::int32_t length;      // 8 bits; a length of exactly 0 is written as 1
    std::int32_t volume;      // 8 bits
    std::int32_t panning;     // 8 bits
};

// Appends the 114 header bytes.
void appendHeader(Bytes& out, const FileHeader& header);

// Appends a track's note data: all positions, then all pitches, lengths, volumes and panning
// values, each array in entry order. Nothing for no entries.
void appendNoteArrays(Bytes& out, std::span<const NoteEntry> entries);

// Two upper-case hex digits per byte, high digit first.
std::string hexText(std::span<const std::uint8_t> bytes);

}  // namespace compiler
