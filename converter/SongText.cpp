#include "converter/SongText.h"

#include "support/StrTools.h"

#include <charconv>
#include <utility>

namespace converter {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view fieldSeparator = " : ";

void appendNumber(std::string& out, std::int32_t number) {
    char digits[12];  // "-2147483648"
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

}  // namespace

SongText::SongText(const SongSettings& settings) : SongText(settings, std::string()) {}

SongText::SongText(const SongSettings& s, std::string storage) : out(std::move(storage)) {
    using support::toString;
    out.clear();
    line("OrgVersion = 2");
    line("Tempo = " + toString(s.tempo));
    line("TimeSignature = " + toString(s.barBeats) + "/" + toString(s.beatSteps));
    line("StartingMeasure = " + toString(s.startingMeasure));
    line("EndingMeasure = " + toString(s.endingMeasure));
    line("StartingBeat = " + toString(s.startingBeat));
    line("EndingBeat = " + toString(s.endingBeat));
    for (std::size_t t = 0; t < songTrackCount; ++t)
        line("Frequency" + toString(static_cast<std::int32_t>(t + 1)) + " = " + toString(s.frequencies[t]));
    for (std::size_t t = 0; t < songTrackCount; ++t)
        line("Instrument" + toString(static_cast<std::int32_t>(t + 1)) + " = " + toString(s.instruments[t]));
    for (std::int32_t n = 1; n <= songTrackCount; ++n) line("Pi" + toString(n) + " = false");
}

void SongText::openBlock() { line("track {"); }

void SongText::note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    out += symbol;
    out += fieldSeparator;
    appendNumber(out, length);
    out += fieldSeparator;
    appendNumber(out, volume);
    out += fieldSeparator;
    appendNumber(out, panning);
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
