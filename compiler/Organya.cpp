#include "compiler/Organya.h"

#include "compiler/LineCheck.h"
#include "compiler/SongText.h"
#include "compiler/StepList.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"
#include "support/fileio.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace compiler {

namespace {

namespace format = support::songformat;

constexpr std::int32_t defaultTimeSigBeat = 4;  // when the time signature has no "/"
// A block takes room for a note per shortestUsualLine bytes at once (song texts rarely hold
// shorter note lines): a long list grown step by step would touch about twice the memory. Room
// that no note uses is never touched.
constexpr std::size_t shortestUsualLine = 8;
constexpr std::size_t maxTrackEntries = format::maxTrackEntries;

std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t loopPoint(std::int32_t measure, std::int32_t beat, std::int32_t bar, std::int32_t beatsPerBar) {
    constexpr std::int32_t useBeat = -1;
    return measure == useBeat ? beat : wrapMul(wrapMul(measure, bar), beatsPerBar);
}

// Semitones from the octave's C to each note letter (lower case); 0 for anything that is not a
// note letter. Looked up: a switch would go another way for every other note.
constexpr std::array<std::int8_t, 256> distancesFromOctaveLine = [] {
    std::array<std::int8_t, 256> distances{};
    distances['d'] = 2;
    distances['e'] = 4;
    distances['f'] = 5;
    distances['g'] = 7;
    distances['a'] = 9;
    distances['b'] = 11;
    return distances;
}();


}  // namespace

Organya::Organya() {
    frequencies.fill(format::defaultFrequency);
    instruments.fill(0);
    piValues.fill(false);
}

void Organya::setVersionChar(char c) { orgVersion = c; }
void Organya::addTrack(Track t) { tracks.push_back(std::move(t)); }
void Organya::setTempo(std::int32_t t) { tempo = t; }
void Organya::setTimeSig(std::int32_t bar, std::int32_t beat) {
    timeSigBar = bar;
    timeSigBeat = beat;
}
void Organya::setStartingMeasure(std::int32_t s) { startingMeasure = s; }
void Organya::setEndingMeasure(std::int32_t e) { endingMeasure = e; }
void Organya::setStartingBeat(std::int32_t s) { startingBeat = s; }
void Organya::setEndingBeat(std::int32_t e) { endingBeat = e; }

// Most songs have no note line whose reading depends on StepLists: the whole text is searched
// for its line only when one does.
struct Organya::StepListsSwitch {
    std::string_view text;  // the song text, when `on` is not known yet
    std::optional<bool> on;
    bool isOn() {
        if (!on) on = toTruth(stepListsValue(text));
        return *on;
    }
};

void Organya::fromString(std::string_view str, SongReading* reading) {
    ReadingNotes* const notes = reading != nullptr ? &reading->notes : nullptr;
    BlockTexts blocks(str, notes);
    // The settings are read in the same pass over the lines as the blocks; only StepLists may be
    // needed before.
    StepListsSwitch stepListsSwitch{str, {}};
    HeaderLines header(str, notes, reading != nullptr ? &reading->keyLines : nullptr);
    tracks.reserve(trackSlots);
    // Every block runs on to the end of the text: one room holds the lines of any of them.
    const auto room = std::make_unique_for_overwrite<char[]>(str.size() + 1);
    std::size_t from = 0;
    for (std::string_view block; blocks.next(block);) {
        header.linesIn(from, static_cast<std::size_t>(block.data() - str.data()));
        const char* close = nullptr;
        addTrack(notes != nullptr
                     ? readLines<true>(block, Track(0), stepListsSwitch, notes, &header, &close, room.get())
                     : readLines<false>(block, Track(0), stepListsSwitch, nullptr, &header, &close, room.get()));
        blocks.ended(close);
        from = static_cast<std::size_t>(close - str.data());
    }
    header.linesIn(from, str.size());
    readSettings(header.takeValues(), reading);
    while (tracks.size() < trackSlots) addTrack(Track(0));
    if (reading != nullptr) reading->blocks = blocks.take();
}

void Organya::readSettings(std::array<std::string, headerKeyCount> values, SongReading* reading) {
    std::size_t k = 0;
    const std::string& version = values[k++];
    orgVersion = version.empty() ? '\0' : version[0];
    tempo = support::toInt(values[k++]);
    const std::string& timeSignature = values[k++];
    const std::size_t slash = timeSignature.find('/');
    timeSigBar = support::toInt(timeSignature);
    timeSigBeat = slash == std::string::npos ? defaultTimeSigBeat : support::toInt(timeSignature.substr(slash + 1));
    startingMeasure = support::toInt(values[k++]);
    endingMeasure = support::toInt(values[k++]);
    startingBeat = support::toInt(values[k++]);
    endingBeat = support::toInt(values[k++]);
    for (std::size_t i = 0; i < trackSlots; ++i) {
        frequencies[i] = support::toInt(values[k++]);
        instruments[i] = support::toInt(values[k++]);
        piValues[i] = toTruth(values[k++]);
    }
    stepLists = toTruth(values[k++]);
    if (reading != nullptr) reading->values = std::move(values);
}

bool Organya::toTruth(std::string_view s) {
    return s == "true" || s == "1";
}

namespace {

// Steps of a step list worth keeping for a note of the given length on track t: those it
// writes, and none past the most a track can hold (a track beyond it is never written).
std::size_t stepsToKeep(const Track& t, std::int32_t length) {
    if (t.entryCount() > maxTrackEntries || length <= 1) return 1;
    return std::min(static_cast<std::size_t>(length), maxTrackEntries + 1);
}

// Reads field n of the current line into list as a step list, or its default value when the line
// has no field n.
void stepListOf(const BlockLines& lines, std::size_t n, std::int32_t missing, std::size_t keep, StepList& list,
                std::vector<std::string_view>* unreadable) {
    if (lines.fieldCount() <= n) {
        list.values.assign(1, missing);
        list.steps = 1;
        return;
    }
    readStepList(lines.fieldText(n), keep, list, unreadable);
}

}  // namespace

template <bool noting>
void Organya::addPlainLine(const BlockLines::PlainLine& plain, Track& t, BlockLines& lines, LineCheck& check) {
    // Numbers of digits alone, which read alike with step lists or without.
    const std::int32_t length = plain.fieldCount >= 2 ? plain.numbers[1] : format::defaultLength;
    if (plain.letter == 'r') {
        t.addRest(length);
        return;
    }
    const std::int32_t pitch = pitchOf(plain.letter, plain.semitones, plain.octave);
    const std::int32_t volume = plain.fieldCount >= 3 ? plain.numbers[2] : format::defaultVolume;
    const std::int32_t pan = plain.fieldCount >= 4 ? plain.numbers[3] : format::defaultPanning;
    // Values that their checks pass fit the file's fields.
    if (LineCheck::isPlainNote(plain.fieldCount, pitch, length, volume, pan)) {
        t.addKeptNote(pitch, length, volume, pan);
        return;
    }
    t.addNote(pitch, length, volume, pan);
    if constexpr (noting) {
        lines.showPlain(plain);
        check.noteLine(lines, pitch);
    }
}

template <bool noting>
Track Organya::readLines(std::string_view s, Track t, StepListsSwitch& stepLists, ReadingNotes* notes,
                         HeaderLines* header, const char** closing, char* room) {
    // Room for the notes of the block's own text, which ends at its first "}" (a block of a song
    // text runs on to the end of the text), and no more than a track that can be written holds.
    // Room of the block's size, mostly below what the system's allocator maps apart, comes from
    // one growing heap: a mapping of its own for each track, and its removal, cost more than the
    // search for the "}".
    const std::size_t blockSize = std::min(s.find('}'), s.size());
    t.reserve(std::min(blockSize / shortestUsualLine, maxTrackEntries + 1));
    [[maybe_unused]] LineCheck check(notes);
    // Read again for each note: most notes keep one value of each, and leave the room to the next.
    StepList volume;
    StepList panning;
    BlockLines lines(s, notes, header, room);
    const auto plainLine = [&](const BlockLines::PlainLine& plain) { addPlainLine<noting>(plain, t, lines, check); };
    for (lines.readPlainLines(plainLine); lines.next(); lines.readPlainLines(plainLine)) {
        const std::size_t fieldCount = lines.fieldCount();
        const std::int32_t length = fieldCount >= 2 ? lines.number(1) : format::defaultLength;
        if (lines.symbol() == "r") {
            t.addRest(length);
            if constexpr (noting) check.restLine(lines);
            continue;
        }
        const std::int32_t pitch = toPitch(lines.symbol());
        // Single plain values read alike with step lists or without.
        const auto single = [&lines, fieldCount](std::size_t n) { return fieldCount <= n || lines.isShortNumber(n); };
        if ((single(2) && single(3)) || !stepLists.isOn()) {
            t.addNote(pitch, length, fieldCount >= 3 ? lines.number(2) : format::defaultVolume,
                      fieldCount >= 4 ? lines.number(3) : format::defaultPanning);
            if constexpr (noting) check.noteLine(lines, pitch);
            continue;
        }
        const std::size_t keep = stepsToKeep(t, length);
        std::vector<std::string_view>* const unreadable = noting ? &check.unreadable : nullptr;
        stepListOf(lines, 2, format::defaultVolume, keep, volume, unreadable);
        const std::size_t volumeUnreadable = noting ? check.unreadable.size() : 0;
        stepListOf(lines, 3, format::defaultPanning, keep, panning, unreadable);
        if constexpr (noting) check.listNoteLine(lines, pitch, volume, panning, volumeUnreadable);
        t.addNote(pitch, length, std::span<const std::int32_t>(volume.values),
                  std::span<const std::int32_t>(panning.values));
    }
    if (closing != nullptr) *closing = lines.closing();
    return t;
}

Track Organya::readTrack(std::string_view s, Track t, bool stepLists) {
    StepListsSwitch known{{}, stepLists};
    return readLines<false>(s, std::move(t), known, nullptr, nullptr, nullptr, nullptr);
}

std::int32_t Organya::countSemitones(std::string_view sharpsAndFlats) {
    std::uint32_t semitones = 0;
    for (const char c : sharpsAndFlats) {
        if (c == '#') ++semitones;
        if (c == 'b') --semitones;
    }
    return static_cast<std::int32_t>(semitones);
}

std::int32_t Organya::toPitch(std::string_view symbol) {
    // The octave is the last character's signed code less that of "0": one digit only.
    const std::size_t last = symbol.size() - 1;
    const std::int32_t octave = static_cast<std::int8_t>(symbol[last]) - '0';
    // Most symbols have one sharp or flat or none: that one is added without a loop.
    if (last <= 2) {
        const std::int32_t accidental = last == 2 ? BlockLines::accidentals[static_cast<unsigned char>(symbol[1])] : 0;
        return pitchOf(symbol[0], accidental, octave);
    }
    return pitchOf(symbol[0], countSemitones(std::string_view(symbol.data() + 1, last - 1)), octave);
}

std::int32_t Organya::pitchOf(char letter, std::int32_t semitones, std::int32_t octave) {
    const std::int32_t distance = distancesFromOctaveLine[static_cast<unsigned char>(letter)];
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(octave * 12 + distance) + static_cast<std::uint32_t>(semitones));
}

std::size_t Organya::byteCount() const {
    std::size_t entries = 0;
    for (std::size_t i = 0; i < std::min(tracks.size(), trackSlots); ++i) entries += tracks[i].entryCount();
    return headerSize + bytesPerEntry * entries;
}

void Organya::putBytes(char* out) const {
    FileHeader header{tempo, timeSigBar, timeSigBeat, loopPoint(startingMeasure, startingBeat, timeSigBar, timeSigBeat),
                      loopPoint(endingMeasure, endingBeat, timeSigBar, timeSigBeat), {}};
    const std::size_t written = std::min(tracks.size(), trackSlots);
    for (std::size_t i = 0; i < trackSlots; ++i) {
        const std::size_t count = i < written ? tracks[i].entryCount() : 0;
        // The field keeps the low 16 bits of the count.
        header.instruments[i] = {frequencies[i], instruments[i], piValues[i], static_cast<std::int32_t>(count & 0xFFFFu)};
    }
    putHeader(out, header);
    char* next = out + headerSize;
    for (std::size_t i = 0; i < written; ++i) {
        tracks[i].putNoteData(next);
        next += bytesPerEntry * tracks[i].entryCount();
    }
}

std::string Organya::toHex() const {
    Bytes bytes(byteCount(), '\0');
    putBytes(bytes.data());
    std::string hex = hexText(bytes);
    // The magic is the one lower-case part of the hex text.
    std::transform(hex.begin(), hex.begin() + 12, hex.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return hex;
}

support::Problem Organya::toBinaryFile(const std::string& fileName, support::FileBytes room) const {
    return toBinaryFile(support::outputFile(fileName), std::move(room));
}

support::Problem Organya::toBinaryFile(const support::OutputFile& file, support::FileBytes room) const {
    for (std::size_t i = 0; i < std::min(tracks.size(), trackSlots); ++i) {
        const std::size_t entries = tracks[i].entryCount();
        if (entries > maxTrackEntries) {
            return {"Track " + std::to_string(i + 1) + " holds " + std::to_string(entries) +
                        (entries == tracks[i].noteCount() ? " notes" : " events") +
                        "; an Organya track holds at most 65535.",
                    {}};
        }
    }
    // Every byte is written by putBytes: room as large as the file (the text it was read from,
    // mostly) takes it without being cleared.
    const std::size_t size = byteCount();
    if (room.capacity < size) {
        room.data = std::make_unique_for_overwrite<char[]>(size);
        room.capacity = size;
    }
    putBytes(room.data.get());
    std::string reason;
    if (!support::writeWholeFile(file, std::string_view(room.data.get(), size), false, &reason)) {
        return {"Cannot write bytes to file: " + file.name, reason};
    }
    return {};
}

}  // namespace compiler
