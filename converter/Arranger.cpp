#include "converter/Arranger.h"

#include "converter/Balance.h"
#include "converter/Bends.h"
#include "converter/Capacity.h"
#include "converter/Drums.h"
#include "converter/Expression.h"
#include "converter/GridChoice.h"
#include "converter/Melody.h"
#include "converter/Releases.h"
#include "converter/Signposts.h"
#include "converter/SongText.h"
#include "converter/Timing.h"
#include "support/StrTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace converter {

namespace {

constexpr std::int32_t maxLength = 255;     // the longest note the file's length byte holds
constexpr std::int32_t maxBarBeats = 255;  // the file keeps beats per bar in one byte
constexpr std::int32_t quartersPerWhole = 4;
constexpr std::int32_t frequency = 1000;

// The loop in steps: notes at or after its end are left out, the others cut at it.
struct StepLoop {
    std::int32_t start = 0;
    std::int32_t end = -1;  // -1: the end of the bar in which the last note stops
};

struct Arrangement {
    MelodyTracks melody{};
    DrumTracks drums{};
    DrumInstruments drumInstruments{};
    ArrangeReport counts;  // what placing did: placed, dropped, moved, shortened
    std::int32_t waitMs = 0;
    std::int32_t stepsPerBeat = 0;
};

// Sets note to source at the step nearest to its time, at least one step and at most maxLength
// long, ending by the loop's end; a melody note voiced by its part, a drum keyed later by
// planDrumTracks.
void setGridNote(GridNote& note, const SourceNote& source, std::int32_t index, double stepMicros, const StepLoop& loop,
                 const MelodyChoices& choices, VoiceMemo& memo, ArrangeReport& report) {
    note.start = stepOf(source.startMicros, stepMicros);
    note.length = std::max(1, stepOf(source.endMicros, stepMicros) - note.start);
    if (loop.end >= 0) note.length = std::min(note.length, loop.end - note.start);
    if (note.length > maxLength) {
        note.length = maxLength;
        ++report.capped;
    }
    note.pan = source.pan;
    note.channel = source.channel;
    note.program = source.program;
    note.midiKey = source.midiKey;
    note.index = index;
    note.volume = source.volume;  // a drum's is keyed and balanced by planDrumTracks
    if (!source.drum) voiceMelodyNote(note, stepMicros, choices, memo, report);
}

// Keeps every track within the events the game holds: melody notes may move to an empty melody
// track, and drums for the editors to an empty percussion track, which then plays their sample.
void capEvents(Arrangement& result, Target target) {
    std::array<bool, melodyTrackCount> melodySpare{};
    melodySpare.fill(true);
    std::array<std::int32_t, melodyTrackCount> melodyFrom{};
    CapCounts counts = capTracks(result.melody, melodySpare, melodyFrom);
    std::array<bool, drumTrackCount> drumSpare{};
    drumSpare.fill(target == Target::editor);
    std::array<std::int32_t, drumTrackCount> drumFrom{};
    drumFrom.fill(-1);
    const CapCounts drumCounts = capTracks(result.drums, drumSpare, drumFrom);
    for (std::size_t t = 0; t < drumFrom.size(); ++t)
        if (drumFrom[t] >= 0) result.drumInstruments[t] = result.drumInstruments[static_cast<std::size_t>(drumFrom[t])];
    result.counts.movedOver = counts.moved + drumCounts.moved;
    result.counts.thinned = counts.thinned + drumCounts.thinned;
    // Notes left out were counted as placed when their track took them.
    result.counts.melodyPlaced -= counts.thinned;
    result.counts.drumsPlaced -= drumCounts.thinned;
    result.counts.faithful = std::min(result.counts.faithful, result.counts.melodyPlaced + result.counts.drumsPlaced);
}

// Places every note of the song on the grid of stepsPerBeat steps per quarter note of the main
// tempo, for the players of target.
Arrangement placeOnGrid(const Performance& song, double quarterMicros, std::int32_t stepsPerBeat,
                        const SongLoop& loop, const ArrangeOptions& options) {
    Arrangement result;
    result.stepsPerBeat = stepsPerBeat;
    result.waitMs = waitOf(quarterMicros, stepsPerBeat);
    const double stepMicros = result.waitMs * 1000.0;
    StepLoop steps{stepOf(loop.startMicros, stepMicros), loop.endMicros < 0 ? -1 : stepOf(loop.endMicros, stepMicros)};
    if (steps.end >= 0) steps.end = std::max(steps.end, steps.start + 1);
    const MelodyChoices choices{options.transpose, options.waves};
    VoiceMemo memo;
    std::vector<GridNote> melody;
    std::vector<GridNote> drums;
    const auto drumCount = static_cast<std::size_t>(
        std::count_if(song.notes.begin(), song.notes.end(), [](const SourceNote& n) { return n.drum; }));
    melody.reserve(song.notes.size() - drumCount);
    drums.reserve(drumCount);
    for (std::size_t i = 0; i < song.notes.size(); ++i) {
        // Made where it is kept, not copied in: a copy would read back the bytes just written.
        std::vector<GridNote>& part = song.notes[i].drum ? drums : melody;
        GridNote& note = part.emplace_back();
        setGridNote(note, song.notes[i], static_cast<std::int32_t>(i), stepMicros, steps, choices, memo, result.counts);
        if (note.length <= 0) {
            ++result.counts.afterLoop;  // rounded onto the loop's end
            part.pop_back();
        }
    }
    // The grid notes go as soon as their tracks have them: the memory they leave serves the
    // tracks and lists made after them.
    arrangeMelody(melody, result.melody, result.counts);
    melody = std::vector<GridNote>();
    result.drumInstruments = options.target == Target::game ? planGameDrumTracks(drums) : planDrumTracks(drums);
    arrangeDrums(drums, result.drums, result.counts);
    drums = std::vector<GridNote>();
    capEvents(result, options.target);
    carryLongNotes(result.melody, song, stepMicros, steps.end, maxTrackEvents, result.counts);
    holdReleases(result.melody, result.drums, stepMicros, steps.end, result.counts);
    // Bends and entries take what room the notes leave on their tracks, once the notes are placed.
    followBends(result.melody, song, stepMicros, maxTrackEvents, result.counts);
    addExpression(result.melody, song, result.waitMs, result.counts);
    result.counts.loopStart = steps.start;
    result.counts.loopEnd = steps.end;
    return result;
}

// "TimeSignature = A/B": A beats of the signature's unit per bar, B steps per such beat; 4/4
// when the grid cannot divide that unit.
void setSignature(const Performance& song, std::int32_t stepsPerBeat, ArrangeReport& report) {
    report.barBeats = std::min(song.barBeats, maxBarBeats);
    if ((stepsPerBeat * quartersPerWhole) % song.beatUnit == 0) {
        report.signatureSteps = stepsPerBeat * quartersPerWhole / song.beatUnit;
    } else {
        report.barBeats = defaultBarBeats;
        report.signatureSteps = stepsPerBeat;
    }
}

// The end of the bar in which the last note stops; at least one bar, and after the loop start.
std::int32_t loopEnd(const Arrangement& chosen, const ArrangeReport& report) {
    std::int64_t lastEnd = 0;
    for (const TrackState& track : chosen.melody) lastEnd = std::max<std::int64_t>(lastEnd, track.lastEnd);
    for (const TrackState& track : chosen.drums) lastEnd = std::max<std::int64_t>(lastEnd, track.lastEnd);
    const std::int64_t bar = std::int64_t{report.barBeats} * report.signatureSteps;
    lastEnd = std::max<std::int64_t>(lastEnd, std::int64_t{report.loopStart} + 1);
    const std::int64_t bars = std::max<std::int64_t>(1, (lastEnd + bar - 1) / bar);
    return static_cast<std::int32_t>(std::min<std::int64_t>(bars * bar, std::int64_t{maxStep} * 2));
}

// What the song holds and how it was placed, besides the counts of placing.
ArrangeReport reportOf(const Performance& song, double songEnd, const MainTempo& tempo, const Arrangement& chosen,
                       StartErrors& errors) {
    ArrangeReport report = chosen.counts;
    report.notesRead = static_cast<std::int32_t>(song.notes.size());
    report.zeroLength = song.zeroLength;
    report.neverEnded = song.neverEnded;
    report.heldByPedal = song.heldByPedal;
    report.stepsPerBeat = chosen.stepsPerBeat;
    report.waitMs = chosen.waitMs;
    report.quarterMicros = static_cast<std::int32_t>(tempo.quarterMicros);
    report.tempoSharePermille = song.timed ? tempo.sharePermille : 1000;
    report.tempoChanges = static_cast<std::int32_t>(song.tempos.size()) - 1;
    setSignature(song, chosen.stepsPerBeat, report);
    if (report.loopEnd < 0) report.loopEnd = loopEnd(chosen, report);
    const double exactStepMicros = tempo.quarterMicros / chosen.stepsPerBeat;
    const double drift = songEnd * (chosen.waitMs * 1000.0 / exactStepMicros - 1.0) / 1000.0;
    report.driftMs = static_cast<std::int32_t>(std::clamp(std::floor(drift + 0.5), -1e9, 1e9));
    report.startErrorMicros = static_cast<std::int32_t>(errors.of(chosen.waitMs) + 0.5);
    return report;
}

// The symbol of every key a note may hold ("C0", "C#0", ...), put together once, as the names
// SongText copies whole.
class KeySymbols {
public:
    constexpr KeySymbols() {
        for (std::size_t key = 0; key < names_.size(); ++key) {
            SongText::Name& name = names_[key];
            for (const char c : support::songformat::noteNames[key % 12]) name.text[name.size++] = c;
            const std::size_t octave = key / 12;
            if (octave >= 10) name.text[name.size++] = static_cast<char>('0' + octave / 10);
            name.text[name.size++] = static_cast<char>('0' + octave % 10);
        }
    }
    const SongText::Name& name(std::uint8_t key) const { return names_[key]; }
    std::string_view of(std::uint8_t key) const { return {names_[key].text.data(), names_[key].size}; }

private:
    std::array<SongText::Name, 256> names_{};
};
constexpr KeySymbols keySymbols;

// A note's list of values per step (which lies in steps), or its one value when it has none.
std::span<const std::int32_t> stepsOr(const std::vector<std::int32_t>& steps, StepList list, const std::int32_t& value) {
    return list.size == 0 ? std::span<const std::int32_t>(&value, 1) : valuesOf(steps, list);
}

// Whether a note of the arrangement changes its volume or panning while it sounds.
bool anySteps(const Arrangement& chosen) {
    for (const TrackState& track : chosen.melody) {
        // A list of two values or more lies in its track's values per step.
        if (track.volumeSteps.size() < 2 && track.panSteps.size() < 2) continue;
        for (const Placed& note : track.notes)
            if (note.volumesSize > 1 || note.pansSize > 1) return true;
    }
    return false;
}

void writeBlock(SongText& text, const TrackState& track) {
    text.openBlock();
    std::int32_t at = 0;
    for (const Placed& note : track.notes) {
        const std::int32_t rest = note.start - at;  // a rest line before the note, when above 0
        at = note.start + note.length;
        if (note.volumesSize > 0 || note.pansSize > 0) {
            if (rest > 0) text.rest(rest);
            // A list's first value is the note's own: on the later notes of a bend it is the level then.
            const std::int32_t volume = note.volume;
            const std::int32_t pan = note.pan;
            text.note(keySymbols.of(note.key), note.length, stepsOr(track.volumeSteps, note.volumes(), volume),
                      stepsOr(track.panSteps, note.pans(), pan));
        } else {
            text.note(rest, keySymbols.name(note.key), note.length, note.volume, note.pan);
        }
    }
    text.closeBlock();
}

// Memory for the song text of the arrangement, taken at once: about a line per note and rest,
// and a few characters per entry of a list.
std::string roomFor(const Arrangement& chosen) {
    constexpr std::size_t headerAndSignposts = 8192;
    constexpr std::size_t perNoteAndRest = 32;
    constexpr std::size_t perEntry = 4;
    std::size_t room = headerAndSignposts;
    const auto add = [&room](const TrackState& track) {
        room += perNoteAndRest * track.notes.size() + perEntry * (track.volumeSteps.size() + track.panSteps.size());
    };
    std::for_each(chosen.melody.begin(), chosen.melody.end(), add);
    std::for_each(chosen.drums.begin(), chosen.drums.end(), add);
    std::string storage;
    storage.reserve(room);
    return storage;
}

// The song text of the arrangement; the waves of the melody tracks are counted in report. The game's
// engines each play the pi flag their own way, so only the editors get it.
std::string songText(const Arrangement& chosen, ArrangeReport& report, Target target, LineEnds ends) {
    SongSettings settings;
    settings.tempo = report.waitMs;
    settings.barBeats = report.barBeats;
    settings.beatSteps = report.signatureSteps;
    settings.startingMeasure = -1;
    settings.endingMeasure = -1;
    settings.startingBeat = report.loopStart;
    settings.endingBeat = report.loopEnd;
    settings.frequencies.fill(frequency);
    settings.stepLists = anySteps(chosen);
    for (std::size_t t = 0; t < chosen.melody.size(); ++t) {
        settings.instruments[t] = trackWave(chosen.melody[t], report);
        settings.pi[t] = target == Target::editor && trackPi(chosen.melody[t]);
        report.piTracks += settings.pi[t] ? 1 : 0;
    }
    for (std::size_t t = 0; t < chosen.drums.size(); ++t)
        settings.instruments[melodyTrackCount + t] = chosen.drumInstruments[t];
    SongText text(settings, roomFor(chosen), ends);
    for (std::size_t t = 0; t < chosen.melody.size(); ++t) {
        const auto number = static_cast<std::int32_t>(t) + 1;
        text.comment(melodySignpost(number, chosen.melody[t], settings.instruments[t]));
        writeBlock(text, chosen.melody[t]);
    }
    for (std::size_t t = 0; t < chosen.drums.size(); ++t) {
        const auto number = melodyTrackCount + static_cast<std::int32_t>(t) + 1;
        text.comment(drumSignpost(number, chosen.drums[t], chosen.drumInstruments[t], target == Target::game));
        writeBlock(text, chosen.drums[t]);
    }
    return std::move(text).text();
}

// The song text of the arrangement of the notes that song plays.
std::string arrangeSong(Performance song, const ArrangeOptions& options, ArrangeReport& report, LineEnds ends) {
    report = ArrangeReport();
    const SongLoop loop = chooseLoop(song, options.loop, options.loopMarks, report.problem);
    if (!report.problem.empty()) return {};
    const auto notesRead = static_cast<std::int32_t>(song.notes.size());
    const LoopCuts cuts = applyLoop(song, loop);
    const double songEnd = songEndMicros(song);
    const MainTempo tempo = mainTempo(song, songEnd);
    StartErrors errors(song);
    const std::int32_t grid = chooseGrid(songEnd, tempo.quarterMicros, options.stepsPerBeat, errors);
    const Arrangement chosen = placeOnGrid(song, tempo.quarterMicros, grid, loop, options);
    report = reportOf(song, songEnd, tempo, chosen, errors);
    if (options.stepsPerBeat == 0 && options.suggestGrid) suggestEasierGrid(tempo.quarterMicros, errors, report);
    report.notesRead = notesRead;
    report.struckAgain = cuts.struckAgain;
    report.cutAtLoopEnd = cuts.cut;
    report.afterLoop += cuts.after;
    report.loopNote = loop.note;
    const double stepMicros = chosen.waitMs * 1000.0;
    // Each side is named where the music has it. The default end lies on a bar line of the song
    // text, which the rounded wait may have moved off the music's beats: then that bar is named.
    const std::int32_t stepsPerBar = std::max(1, report.barBeats * report.signatureSteps);
    std::string end = musicPlace(song, loop.endMicros < 0 ? report.loopEnd * stepMicros : loop.endMicros);
    if (loop.endMicros < 0 && !end.starts_with("bar ") && report.loopEnd % stepsPerBar == 0)
        end = "bar " + support::toString(report.loopEnd / stepsPerBar + 1);
    report.loopPlace = musicPlace(song, loop.startMicros) + " to " + end + " (" + loop.source + ")";
    // The notes and controllers are placed: the memory they leave, in pages already touched,
    // takes the song text, which would otherwise fill fresh ones.
    song.notes = std::vector<SourceNote>();
    song.controls = Controls();
    return songText(chosen, report, options.target, ends);
}

}  // namespace

std::string arrange(const SmfFile& smf, const ArrangeOptions& options, ArrangeReport& report, LineEnds ends) {
    return arrangeSong(perform(smf, options.channels, options.drums), options, report, ends);
}

std::string arrange(SmfFile&& smf, const ArrangeOptions& options, ArrangeReport& report, LineEnds ends) {
    Performance song = perform(smf, options.channels, options.drums);
    smf = SmfFile();
    return arrangeSong(std::move(song), options, report, ends);
}

}  // namespace converter
