#include "converter/SongText.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace converter {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view fieldSeparator = " : ";

constexpr std::size_t maxDecimal = 11;  // "-2147483648"

void appendNumber(std::string& out, std::int32_t number) {
    char digits[maxDecimal];
    const auto end = std::to_chars(digits, digits + maxDecimal, number).ptr;
    out.append(digits, end);
}

// "key = ", the key followed by the track number 1 to 16 when track is above 0.
void appendKey(std::string& out, std::string_view key, std::int32_t track) {
    out += key;
    if (track > 0) appendNumber(out, track);
    out += " = ";
}

// "200,.*2,180*3": the values joined by ',', unchanged as '.', a run of equal entries as the
// entry, '*' and its length. The first is always a number of its own, for a reader that takes
// only a field's first value.
void appendSteps(std::string& out, const std::vector<std::int32_t>& steps, std::int32_t unchanged) {
    for (std::size_t i = 0; i < steps.size();) {
        std::size_t end = i + 1;
        if (i > 0)
            while (end < steps.size() && steps[end] == steps[i]) ++end;
        if (i > 0) out += ',';
        if (steps[i] == unchanged) out += '.';
        else appendNumber(out, steps[i]);
        if (end - i > 1) {
            out += '*';
            appendNumber(out, static_cast<std::int32_t>(end - i));
        }
        i = end;
    }
}

std::size_t trackIndex(std::int32_t track) {
    return static_cast<std::size_t>(track - 1);
}

}  // namespace

SongText::SongText(const SongSettings& settings) : SongText(settings, std::string()) {}

SongText::SongText(const SongSettings& s, std::string storage) : out(std::move(storage)) {
    out.clear();
    line("OrgVersion = 2");
    const auto numberLine = [this](std::string_view key, std::int32_t track, std::int32_t value) {
        appendKey(out, key, track);
        appendNumber(out, value);
        out += lineEnd;
    };
    numberLine("Tempo", 0, s.tempo);
    appendKey(out, "TimeSignature", 0);
    appendNumber(out, s.barBeats);
    out += '/';
    appendNumber(out, s.beatSteps);
    out += lineEnd;
    numberLine("StartingMeasure", 0, s.startingMeasure);
    numberLine("EndingMeasure", 0, s.endingMeasure);
    numberLine("StartingBeat", 0, s.startingBeat);
    numberLine("EndingBeat", 0, s.endingBeat);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) numberLine("Frequency", t, s.frequencies[trackIndex(t)]);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) numberLine("Instrument", t, s.instruments[trackIndex(t)]);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) {
        appendKey(out, "Pi", t);
        line(s.pi[trackIndex(t)] ? "true" : "false");
    }
    if (s.stepLists) line("StepLists = true");
}

void SongText::openBlock() { line("track {"); }

void SongText::note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    // The fields after the symbol are put together apart and appended at once.
    char fields[3 * (fieldSeparator.size() + maxDecimal) + lineEnd.size()];
    char* end = fields;
    for (const std::int32_t number : {length, volume, panning}) {
        end = std::copy(fieldSeparator.begin(), fieldSeparator.end(), end);
        end = std::to_chars(end, end + maxDecimal, number).ptr;
    }
    end = std::copy(lineEnd.begin(), lineEnd.end(), end);
    out += symbol;
    out.append(fields, end);
}

void SongText::note(std::string_view symbol, std::int32_t length, const std::vector<std::int32_t>& volumes,
                    const std::vector<std::int32_t>& pannings, std::int32_t unchanged) {
    out += symbol;
    out += fieldSeparator;
    appendNumber(out, length);
    for (const std::vector<std::int32_t>* steps : {&volumes, &pannings}) {
        out += fieldSeparator;
        appendSteps(out, *steps, unchanged);
    }
    out += lineEnd;
}

void SongText::rest(std::int32_t length) {
    out += "R";
    out += fieldSeparator;
    appendNumber(out, length);
    out += lineEnd;
}

void SongText::closeBlock() { line("}"); }

void SongText::line(std::string_view text) {
    out += text;
    out += lineEnd;
}

}  // namespace converter
