#pragma once
// Model arithmetic and the little-endian field encoders of the Organya file. Sums and products
// of model numbers wrap as two's complement; each encoded value is cut to its field width: the
// low 8, 16 or 32 bits.

#include <cstdint>
#include <string>
#include <vector>

namespace compiler {

using Bytes = std::vector<std::uint8_t>;

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

inline std::uint8_t lowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

inline void appendByte(Bytes& out, std::int32_t value) {
    out.push_back(lowByte(value));
}

// 16-bit field, low byte first.
inline void appendWordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFu));
}

// 32-bit field, lowest byte first.
inline void appendDwordLE(Bytes& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFFu));
}

// 32-bit field written at out, lowest byte first.
inline void writeDwordLE(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFFu);
}

// Two upper-case hex digits per byte, high digit first, in order.
inline std::string toHexText(const Bytes& bytes) {
    static constexpr char hexList[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes) {
        hex.push_back(hexList[b >> 4]);
        hex.push_back(hexList[b & 0x0F]);
    }
    return hex;
}

}  // namespace compiler
