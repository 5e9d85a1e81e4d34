#include "converter/SongText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace converter {

namespace {

namespace format = support::songformat;

constexpr std::string_view textLineEnd = "\r\n";
constexpr std::string_view storedLineEnd = "\r\r\n";
constexpr std::string_view fieldSeparator = format::fieldSeparator;

constexpr std::size_t maxDecimal = 11;  // "-2147483648"
constexpr std::size_t endSize = std::tuple_size_v<decltype(SongText::NoteEnd::text)>;

constexpr std::size_t roomStep = 4096;  // room is added about a page at a time
// The longest entry of a step list, which holds one value at least: ",value>last*run".
constexpr std::size_t longestListEntry = 3 * maxDecimal + 3;

char* putText(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

std::size_t trackIndex(std::int32_t track) {
    return static_cast<std::size_t>(track - 1);
}

// Length of the ramp that starts at values[from]: the most steps, from 3 on, whose values the
// ramp from values[from] to its last value gives exactly; 0 for none. A ramp never turns back
// and holds no unchanged step, so only the stretch that keeps going one way is tried.
std::size_t rampAt(std::span<const std::int32_t> values, std::size_t from) {
    std::size_t end = from + 1;
    const bool rising = end < values.size() && values[end] >= values[from];
    while (end < values.size() && values[end] != format::unchangedValue &&
           (rising ? values[end] >= values[end - 1] : values[end] <= values[end - 1])) {
        ++end;
    }
    for (std::size_t steps = end - from; steps >= 3; --steps) {
        const std::int32_t last = values[from + steps - 1];
        bool exact = true;
        for (std::size_t i = 1; exact && i + 1 < steps; ++i) {
            exact = values[from + i] == format::rampValue(values[from], last, static_cast<std::int64_t>(steps),
                                                          static_cast<std::int64_t>(i));
        }
        if (exact) return steps;
    }
    return 0;
}

}  // namespace

SongText::SongText(const SongSettings& settings) : SongText(settings, std::string()) {}

SongText::SongText(const SongSettings& s, std::string storage, LineEnds ends) : SongText(std::move(storage), ends) {
    header(s);
}

SongText::SongText(std::string storage, LineEnds ends)
    : lineEnd(ends == LineEnds::stored ? storedLineEnd : textLineEnd), out(std::move(storage)) {
    static_assert(sizeof lineEndWord > storedLineEnd.size());
    std::memcpy(&lineEndWord, lineEnd.data(), lineEnd.size());
    // The old text is not cleared: its bytes are the room the lines are written over, so that the
    // text grows without filling new room with zeros first.
}

void SongText::header(const SongSettings& s) {
    appendKey(format::orgVersionKey, 0);
    line("2");
    const auto numberLine = [this](std::string_view key, std::int32_t track, std::int32_t value) {
        appendKey(key, track);
        appendNumber(value);
        append(lineEnd);
    };
    numberLine(format::tempoKey, 0, s.tempo);
    appendKey(format::timeSignatureKey, 0);
    appendNumber(s.barBeats);
    append("/");
    appendNumber(s.beatSteps);
    append(lineEnd);
    numberLine(format::startingMeasureKey, 0, s.startingMeasure);
    numberLine(format::endingMeasureKey, 0, s.endingMeasure);
    numberLine(format::startingBeatKey, 0, s.startingBeat);
    numberLine(format::endingBeatKey, 0, s.endingBeat);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) numberLine(format::frequencyKey, t, s.frequencies[trackIndex(t)]);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) numberLine(format::instrumentKey, t, s.instruments[trackIndex(t)]);
    for (std::int32_t t = 1; t <= songTrackCount; ++t) {
        appendKey(format::piKey, t);
        line(s.pi[trackIndex(t)] ? "true" : "false");
    }
    if (s.stepLists) {
        appendKey(format::stepListsKey, 0);
        line("true");
    }
}

namespace {

// Writes the step list of values at at (see stepListText), which has room for longestListEntry
// characters per value; answers its end.
char* putStepList(char* at, std::span<const std::int32_t> values) {
    for (std::size_t i = 0; i < values.size();) {
        if (i > 0) *at++ = format::listMark;
        const std::int32_t value = values[i];
        std::size_t run = 1;
        while (i + run < values.size() && values[i + run] == value) ++run;
        const std::size_t ramp = value == format::unchangedValue ? 0 : rampAt(values, i);
        // The first entry is a number, so that a reader without step lists reads the note's value.
        if (value == format::unchangedValue && i > 0) {
            *at++ = format::unchangedMark;
        } else {
            at = putNumber(at, value);
        }
        if (ramp > run) {
            *at++ = format::rampMark;
            at = putNumber(at, values[i + ramp - 1]);
            run = ramp;
        }
        if (run > 1) {
            *at++ = format::repeatMark;
            at = putNumber(at, static_cast<std::int32_t>(run));
        }
        i += run;
    }
    return at;
}

}  // namespace

std::string stepListText(std::span<const std::int32_t> values) {
    std::string text(values.size() * longestListEntry, '\0');
    text.resize(static_cast<std::size_t>(putStepList(text.data(), values) - text.data()));
    return text;
}

void SongText::comment(std::string_view text) {
    append(format::commentMark);
    append(" ");
    line(text);
}

void SongText::openBlock() { line("track {"); }

void SongText::note(std::string_view symbol, std::int32_t length, std::int32_t volume, std::int32_t panning) {
    // The line is written in place, a symbol longer than a note name ahead of it.
    if (symbol.size() > longestName) append(symbol);
    char* const at = room(longestName + 3 * (fieldSeparator.size() + maxDecimal) + storedLineEnd.size());
    keep(putLineEnd(putField(putField(putField(putName(symbol, at), length), volume), panning)));
}

SongText::NoteEnd SongText::noteEnd(std::int32_t volume, std::int32_t panning) const {
    static_assert(endSize >= 2 * (fieldSeparator.size() + maxDecimal) + storedLineEnd.size());
    NoteEnd made;
    const char* const end = putLineEnd(putField(putField(made.text.data(), volume), panning));
    made.size = static_cast<std::size_t>(end - made.text.data());
    return made;
}

void SongText::note(std::string_view symbol, std::int32_t length, std::span<const std::int32_t> volume,
                    std::span<const std::int32_t> panning) {
    const std::size_t lists = (volume.size() + panning.size()) * longestListEntry;
    char* at = room(symbol.size() + 3 * fieldSeparator.size() + maxDecimal + lists + storedLineEnd.size());
    at = putStepList(putText(putField(putText(at, symbol), length), fieldSeparator), volume);
    keep(putLineEnd(putStepList(putText(at, fieldSeparator), panning)));
}

void SongText::rest(std::int32_t length) {
    // Written in place, as a note's fields are.
    char* const at = room(format::restSymbol.size() + fieldSeparator.size() + maxDecimal + storedLineEnd.size());
    keep(putLineEnd(putField(putText(at, format::restSymbol), length)));
}

void SongText::closeBlock() { line("}"); }

SongText::Name SongText::name(std::string_view symbol) {
    static_assert(std::tuple_size_v<decltype(Name::text)> == longestName);
    Name made;
    made.size = std::min(symbol.size(), made.text.size());
    std::copy_n(symbol.begin(), made.size, made.text.begin());
    return made;
}

// The line end is copied as three characters (see putLineEnd), and the block lines have room for them.
static_assert(textLineEnd.size() + 1 == storedLineEnd.size());
static_assert(SongText::blockLineRoom() == 7 + storedLineEnd.size());

void SongText::grow(std::size_t size) { out.resize(std::max(used + size, out.size() + roomStep)); }

void SongText::append(std::string_view text) { keep(putText(room(text.size()), text)); }

void SongText::appendKey(std::string_view key, std::int32_t track) {
    append(key);
    if (track > 0) appendNumber(track);
    append(" = ");
}

void SongText::appendNumber(std::int32_t number) { keep(putNumber(room(maxDecimal), number)); }

void SongText::line(std::string_view text) { keep(putLineEnd(putText(room(text.size() + storedLineEnd.size()), text))); }

}  // namespace converter
