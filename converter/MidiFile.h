#pragma once
// Standard MIDI File decoding: a bounded reader of the file's chunks and events. The event
// listing text of a decoded file is written by SmfListing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// One event of a track, in file order. Eight bytes: a large file holds tens of thousands.
struct SmfEvent {
    std::uint32_t tick = 0;     // absolute time in ticks from the start of the track
    std::uint8_t status = 0;    // channel events: status byte with channel (0x80..0xEF);
                                // 0xFF meta; 0xF0 / 0xF7 system exclusive
    std::uint8_t data1 = 0;     // channel events: first data byte (key, controller, program)
    std::uint8_t data2 = 0;     // channel events: second data byte (velocity, value); 0 if none
    std::uint8_t metaType = 0;  // meta events: the type byte (0x51 tempo, 0x58 time signature, ...)
};

// Whether event is a meta or system-exclusive event, which has data bytes of its own.
constexpr bool hasPayload(const SmfEvent& event) { return event.status >= 0xF0; }

struct SmfTrack {
    std::vector<SmfEvent> events;
    // The data bytes of its events that have them (hasPayload), in their order, in the file's
    // bytes: kept apart, as few events have any.
    std::vector<std::string_view> payloads;
};

struct SmfFile {
    std::uint16_t format = 0;    // 0, 1 or 2
    std::uint16_t division = 0;  // raw field: bit 15 clear = ticks per quarter note, set = SMPTE
    std::vector<SmfTrack> tracks;
};

// True when bytes begin with "MThd".
bool looksLikeSmf(std::string_view bytes);

// Decodes a Standard MIDI File. On failure returns false and sets reason to a short
// description (for example "truncated track chunk 2"). The events' payloads lie in bytes: smf
// needs them as long as it reads its payloads.
bool readSmf(std::string_view bytes, SmfFile& smf, std::string& reason);
// Bytes about to go would leave the payloads pointing nowhere.
bool readSmf(std::string&& bytes, SmfFile& smf, std::string& reason) = delete;

}  // namespace converter
