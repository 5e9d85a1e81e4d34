// Standard MIDI File -> arranged song text: for accepted files, Arranger's arrange with the
// grid chosen from the input's size (0 = automatic). The text must hold sixteen blocks whose
// note lines, as the compiler's line rules count them, are the notes the report says were
// placed; every note read is placed or counted as dropped; every note line carries a length
// of 1 to 255 steps and a pitch the compiler reads back within 0 to 95; same bytes, same text.
#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/MidiFile.h"
#include "fuzz/check.h"
#include "fuzz/song_blocks.h"

#include <algorithm>
#include <cstdint>

namespace fuzz {

namespace {

constexpr std::size_t organyaTracks = 16;

std::int64_t compilerPitch(std::string_view symbol) {
    static constexpr std::string_view letters = "cdefgab";
    static constexpr int offsets[] = {0, 2, 4, 5, 7, 9, 11};
    const char first = symbol.front() >= 'A' && symbol.front() <= 'Z' ? static_cast<char>(symbol.front() + 32)
                                                                        : symbol.front();
    const auto letter = letters.find(first);
    std::int64_t pitch = letter == std::string_view::npos ? 0 : offsets[letter];
    pitch += (static_cast<std::int64_t>(static_cast<signed char>(symbol.back())) - '0') * 12;
    for (std::size_t i = 1; i + 1 < symbol.size(); ++i) {
        if (symbol[i] == '#') ++pitch;
        if (symbol[i] == 'b' || symbol[i] == 'B') --pitch;
    }
    return pitch;
}

std::int64_t number(std::string_view text) {
    if (text.empty() || text.size() > 10) return -1;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The steps of a volume or panning field: one number, or with step lists a list of entries
// joined by ',' (a number, or '.' for unchanged, either one followed by '*' and a count, or a
// ramp "from>to*count"), the first a number. Every number at most most; -1 when the field breaks these rules.
std::int64_t fieldSteps(std::string_view field, bool lists, std::int64_t most) {
    std::int64_t steps = 0;
    for (bool first = true; first || !field.empty(); first = false) {
        const auto comma = lists ? field.find(',') : std::string_view::npos;
        std::string_view entry = field.substr(0, comma);
        field.remove_prefix(comma == std::string_view::npos ? field.size() : comma + 1);
        std::int64_t count = 1;
        const auto star = entry.find('*');
        if (star != std::string_view::npos) {
            count = number(entry.substr(star + 1));
            entry = entry.substr(0, star);
        }
        const auto ramp = entry.find('>');
        if (ramp != std::string_view::npos) {
            // A ramp gives its own count of steps; its two ends are values like any other.
            const std::int64_t to = number(entry.substr(ramp + 1));
            if (star == std::string_view::npos || to < 0 || to > most) return -1;
            entry = entry.substr(0, ramp);
        }
        const std::int64_t value = entry == "." && !first && ramp == std::string_view::npos ? 0 : number(entry);
        if (value < 0 || value > most || count < 1 || (first && count != 1 && ramp == std::string_view::npos)) return -1;
        steps += count;
    }
    return steps;
}

// Every line inside a block: "<symbol> : <length> : <volume> : <panning>", or a rest "R : <length>".
// With step lists, a note's lists are no longer than the note, and a block's events (notes and
// the steps of their lists after the first) stay within the game's 4096 where the notes alone do.
std::string checkLines(std::string_view text) {
    const bool lists = text.find("\r\nStepLists = true\r\n") != std::string_view::npos;
    std::int64_t events = 0;
    std::int64_t notes = 0;
    bool inBlock = false;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        if (end == std::string_view::npos) return "text not ended by a line end";
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        if (line == "track {") {
            if (inBlock) return "block opened inside a block";
            inBlock = true;
            events = 0;
            notes = 0;
            continue;
        }
        if (line == "}") {
            if (!inBlock) return "block closed outside a block";
            if (events > std::max<std::int64_t>(4096, notes)) return std::to_string(events) + " events in a block";
            inBlock = false;
            continue;
        }
        if (!inBlock) continue;
        // A note has four fields; a rest may stop after its length.
        std::string_view fields[4];
        std::string_view rest = line;
        int count = 0;
        for (; count < 4 && !rest.empty(); ++count) {
            const auto separator = rest.find(" : ");
            fields[count] = rest.substr(0, separator);
            rest.remove_prefix(separator == std::string_view::npos ? rest.size() : separator + 3);
        }
        const bool isRest = fields[0] == "R";
        const std::int64_t length = number(fields[1]);
        if (!rest.empty() || fields[0].empty() || length < 1 || (count != 4 && !(isRest && count == 2)) ||
            (count == 4 && (fieldSteps(fields[2], lists, 254) < 0 || fieldSteps(fields[3], lists, 12) < 0))) {
            return "line '" + std::string(line) + "'";
        }
        if (isRest) continue;
        const std::int64_t steps = std::max(fieldSteps(fields[2], lists, 254), fieldSteps(fields[3], lists, 12));
        if (steps > length) return "lists longer than their note: '" + std::string(line) + "'";
        events += steps;
        ++notes;
        if (length > 255) return "note longer than 255 steps: '" + std::string(line) + "'";
        const std::int64_t pitch = compilerPitch(fields[0]);
        if (pitch < 0 || pitch > 95) return "pitch outside 0..95: '" + std::string(line) + "'";
    }
    if (inBlock) return "last block not closed";
    return {};
}

}  // namespace

std::string check(std::string_view input) {
    converter::SmfFile smf;
    std::string reason;
    if (!converter::readSmf(input, smf, reason)) return {};
    converter::ArrangeOptions options;
    options.stepsPerBeat = static_cast<std::int32_t>(input.size() % (converter::maxStepsPerBeat + 1));
    converter::ArrangeReport report;
    const std::string text = converter::arrange(smf, options, report);
    converter::ArrangeReport again;
    if (converter::arrange(smf, options, again) != text || converter::reportText(again) != converter::reportText(report) ||
        converter::summaryText(again, "in", "out") != converter::summaryText(report, "in", "out")) {
        return "a second arrangement of the same file differs";
    }
    if (report.stepsPerBeat < 1 || report.stepsPerBeat > converter::maxStepsPerBeat ||
        (options.stepsPerBeat != 0 && report.stepsPerBeat != options.stepsPerBeat)) {
        return "grid of " + std::to_string(report.stepsPerBeat) + " steps per beat";
    }
    const std::int64_t placed = std::int64_t{report.melodyPlaced} + report.drumsPlaced - report.struckAgain;
    const std::int64_t dropped = std::int64_t{report.droppedDoublings} + report.droppedCrowded + report.droppedDrums +
                                 report.afterLoop + report.thinned;
    // A melody note sounding across the loop start is placed twice: cut there, and struck again.
    const std::int64_t lines = placed + report.struckAgain + report.bendNotes + report.carryNotes;
    if (placed + dropped != report.notesRead) {
        return std::to_string(report.notesRead) + " notes read, " + std::to_string(placed) + " placed, " +
               std::to_string(dropped) + " dropped";
    }
    const std::vector<BlockCounts> blocks = countBlocks(text);
    if (blocks.size() != organyaTracks) return std::to_string(blocks.size()) + " blocks";
    std::int64_t notes = 0;
    for (const BlockCounts& block : blocks) notes += block.notes;
    if (notes != lines)
        return std::to_string(notes) + " note lines for " + std::to_string(placed) + " placed notes, " +
               std::to_string(report.struckAgain) + " struck again, " + std::to_string(report.bendNotes) +
               " added by bends and " + std::to_string(report.carryNotes) + " carrying long notes on";
    return checkLines(text);
}

}  // namespace fuzz
