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
}

void SongText::comment(std::string_view text) {
    out += "# ";
    line(text);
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
