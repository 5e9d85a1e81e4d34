#pragma once
// Standard MIDI Files assembled byte by byte, for tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smfbytes {

// The given byte values, in order.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(static_cast<std::uint8_t>(v));
    return out;
}

// Variable-length quantity, high 7-bit group first; values up to 2^28 - 1 take at most 4 bytes.
inline std::string vlq(std::uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    for (value >>= 7; value > 0; value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

inline std::string be16(std::uint32_t value) { return bytes({int((value >> 8) & 0xFF), int(value & 0xFF)}); }

inline std::string be32(std::uint32_t value) {
    return bytes({int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
}

// A chunk: four type characters, the body length (big-endian, 32 bits) and the body.
inline std::string chunk(const std::string& type, const std::string& body) {
    return type + be32(static_cast<std::uint32_t>(body.size())) + body;
}

inline std::string header(int format, int trackCount, int division) {
    const auto field = [](int value) { return be16(static_cast<std::uint32_t>(value)); };
    return chunk("MThd", field(format) + field(trackCount) + field(division));
}

// Delta time followed by the event bytes.
inline std::string event(std::uint32_t delta, std::initializer_list<int> values) { return vlq(delta) + bytes(values); }

// Meta event (FF type length data) after a delta time.
inline std::string meta(std::uint32_t delta, int type, const std::string& data) {
    return vlq(delta) + bytes({0xFF, type}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
}

// System-exclusive event (F0 or F7, length, data) after a delta time.
inline std::string sysex(std::uint32_t delta, int status, const std::string& data) {
    return vlq(delta) + bytes({status}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
}

inline std::string endOfTrack(std::uint32_t delta = 0) { return meta(delta, 0x2F, ""); }

inline std::string track(const std::string& events) { return chunk("MTrk", events); }

// A whole file: header of the given format and division, then one track chunk per body.
inline std::string file(int format, int division, const std::vector<std::string>& trackBodies) {
    std::string out = header(format, static_cast<int>(trackBodies.size()), division);
    for (const auto& body : trackBodies) out += track(body);
    return out;
}

}  // namespace smfbytes
