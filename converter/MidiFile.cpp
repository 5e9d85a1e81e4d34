#include "converter/MidiFile.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

namespace converter {

namespace {

constexpr std::string_view headerMagic = "MThd";
constexpr std::string_view trackMagic = "MTrk";
constexpr std::size_t chunkTypeSize = 4;
constexpr std::uint32_t minHeaderLength = 6;
constexpr std::size_t maxVlqBytes = 4;
// Ticks are summed in 32 bits and end up as decimal cells that the listing reader reads as
// 32-bit signed numbers, so a track may last at most this long.
constexpr std::uint32_t maxTrackTicks = std::numeric_limits<std::int32_t>::max();
constexpr std::uint8_t programChangeKind = 0xC0;
constexpr std::uint8_t channelPressureKind = 0xD0;
constexpr std::uint8_t systemKind = 0xF0;
constexpr std::uint8_t metaStatus = 0xFF;
constexpr std::uint8_t sysexStatus = 0xF0;
constexpr std::uint8_t sysexEscapeStatus = 0xF7;
constexpr std::uint8_t endOfTrackType = 0x2F;
constexpr std::uint16_t smpteDivision = 0x8000;

std::uint8_t kindOf(std::uint8_t status) { return status & 0xF0; }

// A window of bytes that no read can leave. Every read either succeeds whole or fails and
// leaves the position where it was. offset() is the position counted from the start of the
// file, for messages.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(std::string_view bytes, std::size_t base) : bytes_(bytes), base_(base) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    std::size_t offset() const { return base_ + pos_; }

    bool peekU8(std::uint8_t& out) const {
        if (remaining() < 1) return false;
        out = static_cast<std::uint8_t>(bytes_[pos_]);
        return true;
    }

    bool readU8(std::uint8_t& out) {
        if (!peekU8(out)) return false;
        ++pos_;
        return true;
    }

    // Big-endian (high byte first), as every number of the file is stored.
    bool readBE16(std::uint16_t& out) {
        if (remaining() < 2) return false;
        out = static_cast<std::uint16_t>((byteAt(0) << 8) | byteAt(1));
        pos_ += 2;
        return true;
    }

    bool readBE32(std::uint32_t& out) {
        if (remaining() < 4) return false;
        out = (byteAt(0) << 24) | (byteAt(1) << 16) | (byteAt(2) << 8) | byteAt(3);
        pos_ += 4;
        return true;
    }

    // The next count bytes as a reader of their own, with offsets still counted from the file start.
    bool take(std::size_t count, ByteReader& out) {
        const std::size_t start = offset();
        std::string_view part;
        if (!takeView(count, part)) return false;
        out = ByteReader(part, start);
        return true;
    }

    bool takeView(std::size_t count, std::string_view& out) {
        if (remaining() < count) return false;
        out = bytes_.substr(pos_, count);
        pos_ += count;
        return true;
    }

    // The next count bytes (fewer at the end) without reading them.
    std::string_view ahead(std::size_t count) const { return {bytes_.data() + pos_, std::min(count, remaining())}; }

    // Moves past count bytes that ahead() has shown: count is at most remaining().
    void skip(std::size_t count) { pos_ += count; }

private:
    std::uint32_t byteAt(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[pos_ + i]); }

    std::string_view bytes_;
    std::size_t base_ = 0;
    std::size_t pos_ = 0;
};

enum class VlqResult { ok, truncated, tooLong };

// A variable-length quantity: 7 bits per byte, high bits first, bit 7 set on every byte but
// the last; at most 4 bytes, so the value stays below 2^28.
VlqResult readVlq(ByteReader& in, std::uint32_t& out) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < maxVlqBytes; ++i) {
        std::uint8_t byte = 0;
        if (!in.readU8(byte)) return VlqResult::truncated;
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0) {
            out = value;
            return VlqResult::ok;
        }
    }
    return VlqResult::tooLong;
}

std::string num(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string hexByte(std::uint8_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
}

// Why a division field cannot be used, or "".
std::string divisionFault(std::uint16_t division) {
    if ((division & smpteDivision) == 0) return division == 0 ? "zero ticks per quarter note" : "";
    // SMPTE: the high byte is minus the frames per second, the low byte the ticks per frame.
    const int framesPerSecond = 256 - (division >> 8);
    if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
        return "unknown SMPTE frame rate " + hexByte(static_cast<std::uint8_t>(division >> 8));
    if ((division & 0xFFu) == 0) return "zero ticks per SMPTE frame";
    return "";
}

// Why the header's fields cannot be used, or "".
std::string headerFault(const SmfFile& smf, std::uint16_t trackCount) {
    if (smf.format > 2) return "unknown format " + num(smf.format);
    if (trackCount == 0) return "the header declares no tracks";
    if (smf.format == 0 && trackCount != 1) return "format 0 with " + num(trackCount) + " tracks";
    return divisionFault(smf.division);
}

bool readHeader(ByteReader& file, SmfFile& smf, std::uint16_t& trackCount, std::string& reason) {
    std::string_view magic;
    std::uint32_t length = 0;
    ByteReader header;
    if (!file.takeView(headerMagic.size(), magic) || magic != headerMagic) {
        reason = "does not begin with MThd";
    } else if (!file.readBE32(length)) {
        reason = "truncated header chunk";
    } else if (length < minHeaderLength) {
        reason = "bad header length " + num(length);
    } else if (!file.take(length, header)) {
        reason = "truncated header chunk: declares " + num(length) + " bytes, " + num(file.remaining()) + " remain";
    } else {
        // A longer header may carry fields of later versions: they are skipped, not refused.
        header.readBE16(smf.format);
        header.readBE16(trackCount);
        header.readBE16(smf.division);
        reason = headerFault(smf, trackCount);
    }
    return reason.empty();
}

// The next chunk: its type, and a reader of its body. number is that of the next track chunk.
bool readChunk(ByteReader& file, std::size_t number, std::uint16_t trackCount, std::string_view& type,
               ByteReader& body, std::string& reason) {
    const std::size_t chunkOffset = file.offset();
    std::uint32_t length = 0;
    if (file.atEnd()) {
        reason = "missing track chunk " + num(number) + " of " + num(trackCount);
    } else if (!file.takeView(chunkTypeSize, type) || !file.readBE32(length)) {
        reason = "truncated chunk header at byte " + num(chunkOffset);
    } else if (!file.take(length, body)) {
        const std::string what =
            type == trackMagic ? "track chunk " + num(number) : "chunk at byte " + num(chunkOffset);
        reason = "truncated " + what + ": declares " + num(length) + " bytes, " + num(file.remaining()) + " remain";
    }
    return reason.empty();
}

// The readers of an event's parts below return false with reason set when they refuse the
// bytes, and with reason left empty when the event runs past the end of its chunk.

// The data bytes of a channel event, after its status; a byte with bit 7 set is refused.
bool readChannelData(ByteReader& chunk, SmfEvent& event, std::string& reason) {
    const std::uint8_t kind = kindOf(event.status);
    const int count = kind == programChangeKind || kind == channelPressureKind ? 1 : 2;
    std::uint8_t data[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        const std::size_t dataOffset = chunk.offset();
        if (!chunk.readU8(data[i])) return false;
        if (data[i] >= 0x80) {
            reason = "status byte " + hexByte(data[i]) + " at byte " + num(dataOffset) + " where a data byte is needed";
            return false;
        }
    }
    event.data1 = data[0];
    event.data2 = data[1];
    return true;
}

// The rest of a meta event (type, length, data) or a system-exclusive event (length, data).
bool readMetaOrSysex(ByteReader& chunk, SmfEvent& event, std::string_view& payload, std::string& reason) {
    if (event.status == metaStatus && !chunk.readU8(event.metaType)) return false;
    const std::size_t lengthOffset = chunk.offset();
    std::uint32_t length = 0;
    const VlqResult lengthResult = readVlq(chunk, length);
    if (lengthResult == VlqResult::tooLong) {
        reason = "length at byte " + num(lengthOffset) + " is longer than 4 bytes";
        return false;
    }
    return lengthResult == VlqResult::ok && chunk.takeView(length, payload);
}

// The delta time before an event, added to tick.
bool readDelta(ByteReader& chunk, std::uint32_t& tick, std::string& reason) {
    const std::size_t deltaOffset = chunk.offset();
    std::uint32_t delta = 0;
    const VlqResult deltaResult = readVlq(chunk, delta);
    if (deltaResult == VlqResult::tooLong) {
        reason = "delta time at byte " + num(deltaOffset) + " is longer than 4 bytes";
        return false;
    }
    if (deltaResult == VlqResult::truncated) return false;
    if (delta > maxTrackTicks - tick) {
        reason = "longer than " + num(maxTrackTicks) + " ticks";
        return false;
    }
    tick += delta;
    return true;
}

// The status of an event. A data byte where the status belongs is already data under the
// running status of the previous channel event; meta and system-exclusive events leave it in
// force, as many writers expect.
bool readStatus(ByteReader& chunk, std::uint8_t runningStatus, std::uint8_t& status, std::string& reason) {
    const std::size_t statusOffset = chunk.offset();
    std::uint8_t first = 0;
    if (!chunk.peekU8(first)) return false;
    if (first >= 0x80) return chunk.readU8(status);
    if (runningStatus == 0) {
        reason = "data byte " + hexByte(first) + " at byte " + num(statusOffset) + " where a status byte is needed";
        return false;
    }
    status = runningStatus;
    return true;
}

// One event: delta time, status (or running status) and the bytes that follow; the data bytes
// of a meta or system-exclusive event go to payloads. endOfTrack tells whether it is the
// end-of-track meta event: known here, it is not read back from the event, whose bytes were just
// written one at a time.
bool readEvent(ByteReader& chunk, std::uint32_t& tick, std::uint8_t& runningStatus, SmfEvent& event,
               std::vector<std::string_view>& payloads, bool& endOfTrack, std::string& reason) {
    if (!readDelta(chunk, tick, reason)) return false;
    event.tick = tick;
    const std::size_t statusOffset = chunk.offset();
    if (!readStatus(chunk, runningStatus, event.status, reason)) return false;
    if (kindOf(event.status) != systemKind) {
        runningStatus = event.status;
        return readChannelData(chunk, event, reason);
    }
    if (event.status == metaStatus || event.status == sysexStatus || event.status == sysexEscapeStatus) {
        std::string_view payload;
        if (!readMetaOrSysex(chunk, event, payload, reason)) return false;
        payloads.push_back(payload);
        endOfTrack = event.status == metaStatus && event.metaType == endOfTrackType;
        return true;
    }
    reason = "unexpected status byte " + hexByte(event.status) + " at byte " + num(statusOffset);
    return false;
}

// Whether status is that of a channel event with two data bytes: note off and on, key pressure,
// controller, pitch bend (kinds 8, 9, A, B and E).
bool hasTwoDataBytes(std::uint8_t status) {
    constexpr std::uint32_t twoDataKinds = 0x4F00;  // bit k set for the status bytes k0 to kF
    return ((twoDataKinds >> (status >> 4)) & 1U) != 0;
}

// The events most of a large track is made of, read one after another while they come: a delta
// time of one byte and a channel event of two data bytes, under running status or with its own
// status. The run stops, with the reader at the event, at any other event, one that readEvent
// refuses, and the last bytes of a chunk: readEvent reads those. An event is put together whole
// and stored at once, not field by field.
void readShortEvents(ByteReader& chunk, std::uint32_t& tick, std::uint8_t& runningStatus,
                     std::vector<SmfEvent>& events) {
    constexpr std::size_t longest = 4;
    const std::string_view rest = chunk.ahead(chunk.remaining());
    const auto byte = [&rest](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(rest[i])); };
    if (rest.size() < longest) return;
    const std::size_t last = rest.size() - longest;  // the last place an event may start at
    // Whether the running status is of two data bytes: tested once, as every event read sets it.
    bool runningFits = hasTwoDataBytes(runningStatus);
    std::size_t at = 0;
    while (at <= last) {
        const bool ownStatus = byte(at + 1) >= 0x80;
        const std::size_t data = at + (ownStatus ? 2 : 1);
        const auto status = static_cast<std::uint8_t>(ownStatus ? byte(at + 1) : runningStatus);
        if (((byte(at) | byte(data) | byte(data + 1)) & 0x80U) != 0) break;
        if (!(ownStatus ? hasTwoDataBytes(status) : runningFits)) break;
        // No wrap: the tick stays within maxTrackTicks, far below 2^32, and a delta here is below 128.
        const std::uint32_t later = tick + byte(at);
        if (later > maxTrackTicks) break;
        tick = later;
        events.push_back({tick, status, static_cast<std::uint8_t>(byte(data)), static_cast<std::uint8_t>(byte(data + 1)), 0});
        runningStatus = status;
        runningFits = true;
        at = data + 2;
    }
    chunk.skip(at);
}

// Reads the events of one track chunk, up to its end-of-track event or the end of the chunk. The
// reader is a copy of its own, which no event written can change: its position stays in a
// register instead of being stored and loaded again around every event.
bool readTrack(ByteReader chunk, std::size_t number, SmfTrack& track, std::string& reason) {
    std::uint32_t tick = 0;
    std::uint8_t runningStatus = 0;
    // Most events of a large track are notes of three bytes under running status.
    track.events.reserve(chunk.remaining() / 3 + 1);
    for (;;) {
        readShortEvents(chunk, tick, runningStatus, track.events);
        if (chunk.atEnd()) break;
        const std::size_t eventOffset = chunk.offset();
        // Read in place: an event is moved nowhere.
        SmfEvent& event = track.events.emplace_back();
        bool endOfTrack = false;
        if (!readEvent(chunk, tick, runningStatus, event, track.payloads, endOfTrack, reason)) {
            track.events.pop_back();
            if (reason.empty()) reason = "event at byte " + num(eventOffset) + " runs past the end of the chunk";
            reason = "track chunk " + num(number) + ": " + reason;
            return false;
        }
        // Whatever follows the end of the track inside its chunk is padding.
        if (endOfTrack) break;
    }
    return true;
}

}  // namespace

bool looksLikeSmf(std::string_view bytes) {
    return bytes.substr(0, headerMagic.size()) == headerMagic;
}

bool readSmf(std::string_view bytes, SmfFile& smf, std::string& reason) {
    smf = SmfFile();
    ByteReader file(bytes, 0);
    std::uint16_t trackCount = 0;
    if (!readHeader(file, smf, trackCount, reason)) return false;
    smf.tracks.reserve(trackCount);
    // Chunks follow one another until the declared number of track chunks has been read;
    // chunks of other types are skipped, and anything after the last track is ignored.
    while (smf.tracks.size() < trackCount) {
        const std::size_t number = smf.tracks.size() + 1;
        std::string_view type;
        ByteReader chunk;
        if (!readChunk(file, number, trackCount, type, chunk, reason)) return false;
        if (type != trackMagic) continue;
        SmfTrack track;
        if (!readTrack(chunk, number, track, reason)) return false;
        smf.tracks.push_back(std::move(track));
    }
    return true;
}

}  // namespace converter
