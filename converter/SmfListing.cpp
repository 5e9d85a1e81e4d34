/*
 * Writes the note events of each track as tab-separated lines under a single heading line, and
 * closes each track with an end line. Every line fills the seven columns of the heading, with "na"
 * where a column has no value.
 */
#include "converter/SmfListing.h"

#include <charconv>
#include <cstdint>

namespace converter {

namespace {

constexpr std::uint8_t noteOffKind = 0x80;
constexpr std::uint8_t noteOnKind = 0x90;

std::uint8_t kindOf(std::uint8_t status) { return status & 0xF0; }

void appendCell(std::string& out, std::uint32_t value) {
    // Ten digits are the most a 32-bit value needs, so the conversion always fits.
    char buffer[12];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out += '\t';
}

void appendTimes(std::string& out, std::uint32_t cumTime, std::uint32_t delTime) {
    appendCell(out, cumTime);
    appendCell(out, delTime);
}

void appendNoteLine(std::string& out, const SmfEvent& note, std::uint32_t delTime) {
    // A note-on with velocity 0 ends a note in MIDI, so 0x90 with data2 0 becomes "noff".
    const bool noteOn = kindOf(note.status) == noteOnKind && note.data2 > 0;
    appendTimes(out, note.tick, delTime);
    out += noteOn ? "non\t" : "noff\t";
    appendCell(out, note.data1);
    appendCell(out, note.data2);
    appendCell(out, note.status & 0x0Fu);
    out += "na\n";
}

void appendEndLine(std::string& out, std::uint32_t cumTime, std::uint32_t delTime) {
    appendTimes(out, cumTime, delTime);
    out += "end\tna\tna\tna\tna\n";
}

}  // namespace

std::string toListing(const SmfFile& smf) {
    std::string out = "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n";
    for (const SmfTrack& track : smf.tracks) {
        // delTime counts from the previous printed line of this track, so the events that the
        // listing leaves out do not move the notes: its reader advances by the note lines only.
        std::uint32_t lastPrinted = 0;
        for (const SmfEvent& event : track.events) {
            const std::uint8_t kind = kindOf(event.status);
            if (kind != noteOffKind && kind != noteOnKind) continue;
            appendNoteLine(out, event, event.tick - lastPrinted);
            lastPrinted = event.tick;
        }
        // The last event of any kind sets the end: with the last note line at 480 and a later
        // controller at 960, the cells are 960 and 480. A track without events gives 0 and 0.
        const std::uint32_t endTick = track.events.empty() ? 0 : track.events.back().tick;
        appendEndLine(out, endTick, endTick - lastPrinted);
    }
    return out;
}

}  // namespace converter
