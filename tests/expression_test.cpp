// Notes that change while they sound: volume and pan entries from the channel's controllers,
// the fall of instruments that die away, pitch bends as runs of notes, and the 4096 events a
// track may hold. Files built in code, arranged on 4 steps per quarter note (24 ticks, 125 ms).
#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/Balance.h"
#include "converter/Controllers.h"
#include "converter/Fall.h"
#include "converter/SongText.h"
#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace converter;

namespace {

// Follows from arrangeEvents: a division of 96 ticks per quarter note over 4 steps per beat is 24.
// Change the three together, or every tick worked out from step falls off the grid.
constexpr std::uint32_t step = 24;  // ticks per step
constexpr int organ = 16;           // holds its level
constexpr int piano = 0;            // dies away
constexpr int vibraphone = 11;      // dies away, and sounds its whole length
constexpr int acousticBass = 32;    // dies away slowly, played flat

// The status byte holds the kind of event in its high four bits and the channel in its low four,
// so status must come with its low bits clear and channel must lie in 0 to 15.
SmfEvent channelEvent(std::uint32_t tick, int status, int channel, int data1, int data2) {
    SmfEvent e;
    e.tick = tick;
    e.status = static_cast<std::uint8_t>(status | channel);
    e.data1 = static_cast<std::uint8_t>(data1);
    e.data2 = static_cast<std::uint8_t>(data2);
    return e;
}
SmfEvent control(std::uint32_t tick, int number, int value) { return channelEvent(tick, 0xB0, 0, number, value); }
// MIDI sends the 14-bit bend low seven bits first: the centre, 8192, goes out as 0 and 64, and
// 16383 as 127 and 127.
SmfEvent bend(std::uint32_t tick, int value) { return channelEvent(tick, 0xE0, 0, value & 0x7F, value >> 7); }

// A note of key from step start for steps steps, on channel 0 playing program, after the
// events before (which may set controllers at the note's tick).
std::vector<SmfEvent> noteOf(int program, int key, std::uint32_t start, std::uint32_t steps,
                             std::vector<SmfEvent> before = {}) {
    // The result isn't in tick order; arrangeEvents sorts it. Because before comes first in the
    // vector, its events at tick 0 still precede a note that starts there.
    before.push_back(channelEvent(0, 0xC0, 0, program, 0));
    before.push_back(channelEvent(start * step, 0x90, 0, key, 100));
    before.push_back(channelEvent((start + steps) * step, 0x80, 0, key, 0));
    return before;
}

struct Arranged {
    std::string text;
    ArrangeReport report;
};

Arranged arrangeEvents(std::vector<SmfEvent> events) {
    // The sort must be stable, since events on one tick take effect in the order they were pushed:
    // controllers before the note they shape, and the end of one note before the start of the next
    // on the same tick.
    std::stable_sort(events.begin(), events.end(), [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    SmfFile smf;
    smf.division = 96;
    smf.tracks.push_back({std::move(events), {}});
    ArrangeOptions options;
    options.stepsPerBeat = 4;
    Arranged out;
    out.text = arrange(smf, options, out.report);
    return out;
}

// Gives one piece more than there are separators, keeping empty ones, so "a,,b" cut by "," is "a",
// "" and "b". The separator must not be empty, or the search would never move on.
std::vector<std::string> cut(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size()) out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// The note lines of the first track block.
std::vector<std::string> firstBlock(const std::string& text) {
    std::vector<std::string> lines;
    bool inside = false;
    // Lines are compared whole, so the format's CRLF endings have to be cut off exactly. The first
    // line that is only a closing brace ends the walk.
    for (const std::string& line : cut(text, "\r\n")) {
        if (line == "track {") inside = true;
        else if (line == "}") break;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// Field (0 symbol, 1 length, 2 volume, 3 pan) of a note line.
std::string field(const std::string& line, std::size_t i) {
    const auto fields = cut(line, " : ");
    // A missing field comes back empty, so a malformed line fails the comparison in the test
    // instead of reading past the end.
    return i < fields.size() ? fields[i] : std::string();
}

// The line break in front is part of the search, so the setting has to be a whole line of its own
// and not the first of the text.
bool listsOn(const std::string& text) { return text.find("\r\nStepLists = true\r\n") != std::string::npos; }

// The values of a step list field, one per step ("." as -1), ramps and runs spelt out.
std::vector<std::int32_t> stepValues(const std::string& list) {
    std::vector<std::int32_t> values;
    // An entry is a value, a "." for a step that sets nothing, or a ramp, and each may carry a
    // repeat count. "0>2*3,.*2" reads as 0, 1, 2, -1, -1: the ramp spreads from 0 to 2 over its
    // three steps, then two steps hold.
    for (const std::string& entry : cut(list, ",")) {
        const auto star = entry.find('*');
        const std::int64_t count = star == std::string::npos ? 1 : support::toInt(entry.substr(star + 1));
        // Without a star, find gives npos and substr takes the whole entry; the same holds for a
        // value without a ramp below.
        const std::string value = entry.substr(0, star);
        const auto ramp = value.find('>');
        const std::int32_t from = value == "." ? -1 : support::toInt(value.substr(0, ramp));
        const std::int32_t to = ramp == std::string::npos ? from : support::toInt(value.substr(ramp + 1));
        for (std::int64_t i = 0; i < count; ++i)
            values.push_back(ramp == std::string::npos ? from : support::songformat::rampValue(from, to, count, i));
    }
    return values;
}

// The volume of the organ note's start: velocity 100 at channel volume 100, at middle C, balanced.
std::int32_t organAt100() { return melodyVolume(keyedVolume(255 - 104, 60), organ); }

TEST(Expression, ControlWalkGivesTheLastValueSetBeforeEachTime) {
    const std::vector<ControlPoint> points = {{100, 10}, {200, 20}, {300, 30}, {400, 40}};
    struct Case {
        const char* name;
        // A reference, so the vectors must outlive the table. That is why even the empty list is a
        // named local and not a temporary.
        const std::vector<ControlPoint>& points;
        double from;
        std::vector<std::pair<double, std::int32_t>> steps;  // micros asked, value expected
    };
    const std::vector<ControlPoint> none;
    // A point counts only after its own time: asked at 100 the walk still gives the initial 5, and
    // at 100.5 it gives 10. A step from 150 to 450 passes the points at 200, 300 and 400 and must
    // land on 40.
    const std::vector<Case> cases = {
        {"before the first point", points, 50, {{50, 5}, {100, 5}, {100.5, 10}, {200, 10}, {250, 20}}},
        {"several points passed in one step", points, 150, {{150, 10}, {450, 40}, {10000, 40}}},
        {"starting on a point", points, 300, {{300, 20}, {300, 20}, {301, 30}}},
        {"no points", none, 0, {{0, 5}, {1e9, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One walk answers all of a case's times, which never go backwards, so a position it
        // carries from one call to the next is tested too. The 5 is the value before any point.
        ControlWalk walk(c.points, c.from, 5);
        for (const auto& [micros, value] : c.steps) {
            SCOPED_TRACE(micros);
            EXPECT_EQ(walk.at(micros), value);
            // The one-off lookup must agree with the walk at every time asked.
            EXPECT_EQ(valueBefore(c.points, micros, 5), value);
        }
    }
}

// The first step a note has fallen some steps by, worked back from its fall's rate, is the
// first a step-by-step search finds, for every program and key, at any depth and wait.
TEST(Expression, FirstStepFallenIsTheOneASearchFinds) {
    // The strides keep the nested search affordable: 43 programs and 12 keys are sampled, not all
    // of them.
    for (std::int32_t program = 0; program < 128; program += 3) {
        for (std::int32_t key = 24; key < 108; key += 7) {
            const Fall fall(program, key);
            for (const std::int32_t depth : {1600, 400, 0}) {
                const std::int32_t limit = fall.limit(depth);
                // Each pair is the milliseconds per step and the steps already gone by since the
                // note began. With 7 and 255, the first step searched is 256 * 7 = 1792 ms into
                // the note.
                for (const auto& [waitMs, sinceStart] : {std::pair{31, 0}, std::pair{125, 0}, std::pair{7, 255}}) {
                    // The bound goes one past the deepest fall, so that a fall the note can't
                    // reach may be asked for as well.
                    for (std::int32_t fallen = 0; fallen <= fall.deepest(limit) + 1; fallen += 5) {
                        std::int32_t searched = 200;  // the last step, where none before has fallen so far
                        for (std::int32_t s = 1; s < 200; ++s) {
                            if (fall.steps(std::int64_t{sinceStart + s} * waitMs, limit) >= fallen) {
                                searched = s;
                                break;
                            }
                        }
                        // The last two arguments are the range of the search above: from step 1,
                        // with 200 as the answer when no earlier step has fallen far enough.
                        ASSERT_EQ(fall.firstStep(fallen, limit, sinceStart, waitMs, 1, 200), searched)
                            << "program " << program << " key " << key << " depth " << depth << " wait " << waitMs
                            << " fallen " << fallen;
                    }
                }
            }
        }
    }
}

TEST(Expression, SwellWithinANoteGivesEntriesOnlyWhereAudible) {
    auto events = noteOf(organ, 60, 0, 16, {control(0, 7, 100)});
    events.push_back(control(4 * step, 7, 127));   // +4.15 dB: 52 steps up
    events.push_back(control(8 * step, 7, 126));   // 0.27 dB below: not worth an entry
    events.push_back(control(12 * step, 7, 60));   // 8.9 dB below the start: 111 steps down
    const Arranged out = arrangeEvents(events);
    ASSERT_TRUE(listsOn(out.text));
    const auto lines = firstBlock(out.text);
    ASSERT_EQ(lines.size(), 1U);
    // The 104 below 255 in organAt100 is 52 for the velocity of 100 and 52 for the channel volume
    // of 100. Notes without controller 7 are expected at 203, which is 255 - 52, as if the channel
    // stood at 127.
    const std::int32_t start = organAt100();
    // The list covers steps 0 to 12: the start, three holds, the rise at step 4, seven holds, the
    // drop at step 12. The change at step 8 vanishes into the seven holds, and nothing is written
    // for the steps after the last change.
    EXPECT_EQ(field(lines[0], 2), support::toString(start) + ",.*3," + support::toString(start + 52) + ",.*7," +
                                      support::toString(start - 111));
    EXPECT_EQ(field(lines[0], 3), "6");
    // Counts every step of the list after the first, holds included: 13 - 1 = 12.
    EXPECT_EQ(out.report.stepEntries, 12);
    EXPECT_EQ(out.report.envelopes, 0);
}

TEST(Expression, PanSweepGivesAnEntryAtEveryNewPan) {
    std::vector<SmfEvent> sweep;
    for (std::uint32_t s = 0; s < 16; ++s) sweep.push_back(control(s * step, 10, static_cast<int>(s * 8)));
    const auto events = noteOf(organ, 60, 0, 16, sweep);
    const Arranged out = arrangeEvents(events);
    const auto lines = firstBlock(out.text);
    ASSERT_EQ(lines.size(), 1U);
    // Sixteen controller values land on twelve pans. Step 2 (16) and step 3 (24) both give 2, so
    // step 3 is a hold; step 8 (64) gives the centre, 6. Step 15 brings no new pan, so the list
    // ends after 15 values.
    EXPECT_EQ(stepValues(field(lines[0], 3)), (std::vector<std::int32_t>{0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11}));
    // Checks the spelling too, since stepValues would read the same values from a list written
    // without ramps.
    EXPECT_EQ(field(lines[0], 3), "0>2*3,.,3>5*3,.,6>8*3,.,9>11*3");
    EXPECT_EQ(field(lines[0], 2), support::toString(melodyVolume(keyedVolume(203, 60), organ)));
}

TEST(Expression, PianoFallsOrganAndBassHold) {
    const Arranged pianoNote = arrangeEvents(noteOf(piano, 60, 0, 4));
    const auto lines = firstBlock(pianoNote.text);
    ASSERT_EQ(lines.size(), 1U);
    const std::vector<std::int32_t> volumes = stepValues(field(lines[0], 2));
    ASSERT_GE(volumes.size(), 3U);
    EXPECT_EQ(volumes[0], melodyVolume(keyedVolume(203, 60), piano));
    std::int32_t last = volumes[0];
    for (std::size_t i = 1; i < volumes.size(); ++i) {
        SCOPED_TRACE(i);
        // Holds are skipped, so each written volume is compared with the last one written and must
        // be strictly lower.
        if (volumes[i] == -1) continue;
        EXPECT_LT(volumes[i], last);
        last = volumes[i];
    }
    EXPECT_EQ(pianoNote.report.envelopes, 1);

    for (const int holding : {organ, acousticBass}) {
        SCOPED_TRACE(holding);
        const Arranged held = arrangeEvents(noteOf(holding, 60, 0, 16));
        // With no note needing a list, the setting itself must stay out of the song, and the
        // volume and pan below are single values.
        EXPECT_FALSE(listsOn(held.text));
        EXPECT_EQ(firstBlock(held.text),
                  std::vector<std::string>{"C3 : 16 : " + support::toString(melodyVolume(keyedVolume(203, 60), holding)) + " : 6"});
        EXPECT_EQ(held.report.envelopes, 0);
        EXPECT_EQ(held.report.stepEntries, 0);
    }
}

TEST(Expression, BendsBecomeRunsOfNotes) {
    struct Case {
        const char* name;
        std::vector<SmfEvent> range;  // controllers before the note
        std::vector<std::pair<std::uint32_t, int>> bends;  // step, 14-bit value
        std::vector<std::string> symbols;  // symbol:length per note line
    };
    // Controllers 101 and 100 at 0 select the pitch bend range, then 6 sets its semitones and 38
    // its cents. The order matters, as data entry applies to the parameter selected last.
    const std::vector<SmfEvent> twelve = {control(0, 101, 0), control(0, 100, 0), control(0, 6, 12), control(0, 38, 0)};
    // Semitones are (value - 8192) / 8192 times the range, rounded. In the default range of 2,
    // 4096 above the centre is 1 and 16383 is 1.9998, so 2; 0 is -2, from C3 to A#2. In a range of
    // 12, 4096 is 6, giving F#3. 2000 is 0.49 and leaves the note whole. The lengths in each case
    // add up to the note's 8 steps.
    const std::vector<Case> cases = {
        {"up two semitones in the default range", {}, {{0, 8192}, {2, 8192 + 4096}, {4, 16383}}, {"C3:2", "C#3:2", "D3:4"}},
        {"down and back", {}, {{2, 0}, {5, 8192}}, {"C3:2", "A#2:3", "C3:3"}},
        {"range of twelve semitones", twelve, {{4, 8192 + 4096}}, {"C3:4", "F#3:4"}},
        {"another parameter's data entry leaves the range", {control(0, 101, 0), control(0, 100, 1), control(0, 6, 12)},
         {{4, 8192 + 4096}}, {"C3:4", "C#3:4"}},
        {"under half a semitone", {}, {{2, 8192 + 2000}}, {"C3:8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto events = noteOf(organ, 60, 0, 8, c.range);
        for (const auto& [at, value] : c.bends) events.push_back(bend(at * step, value));
        const Arranged out = arrangeEvents(events);
        std::vector<std::string> got;
        for (const std::string& line : firstBlock(out.text)) {
            std::string symbol = field(line, 0);
            // Flats are respelt as the sharp of the letter before, so Db3 compares as C#3 and Bb2
            // as A#2, and the table needn't care which spelling the arranger picks.
            if (symbol.size() == 3 && symbol[1] == 'b') symbol = std::string(1, char(symbol[0] - 1)) + "#" + symbol[2];
            got.push_back(symbol + ":" + field(line, 1));
        }
        EXPECT_EQ(got, c.symbols);
        // Only the pieces after the first count as added: three symbols are two bend notes. The
        // note itself is still one bent note and one placed note.
        EXPECT_EQ(out.report.bendNotes, static_cast<std::int32_t>(c.symbols.size()) - 1);
        EXPECT_EQ(out.report.bentNotes, c.symbols.size() > 1 ? 1 : 0);
        EXPECT_EQ(out.report.melodyPlaced, 1);
    }
}

TEST(Expression, BendUnderHalfASemitoneChangesNothing) {
    auto bent = noteOf(organ, 60, 0, 8);
    bent.push_back(bend(2 * step, 8192 - 2000));
    // Comparing the whole text shows that the small bend leaves no trace in the lists or settings
    // either.
    EXPECT_EQ(arrangeEvents(bent).text, arrangeEvents(noteOf(organ, 60, 0, 8)).text);
}

// The Organya events of the first block: each note, and each step of its lists after the first.
std::int64_t events(const std::vector<std::string>& lines) {
    std::int64_t total = 0;
    for (const std::string& line : lines) {
        std::int64_t steps = 1;
        for (std::size_t f = 2; f <= 3; ++f) {
            const auto count = static_cast<std::int64_t>(stepValues(field(line, f)).size());
            // Volume and pan entries on the same step share one event, so the longer list decides:
            // 13 volumes beside a single pan make 13 events.
            steps = std::max(steps, count);
        }
        total += steps;
    }
    return total;
}

TEST(Expression, CrowdedTrackThinsItsEntriesAndKeepsEveryNote) {
    struct Case {
        std::uint32_t notes;
        std::uint32_t steps;
        bool entriesLeft;
    };
    // With 600 notes, 3496 of the 4096 events remain for entries, so some survive. With 3000 notes
    // 1096 remain, fewer than one per note, and with 4090 only 6; both are expected to lose all
    // their entries.
    for (const Case& c : {Case{600, 16, true}, Case{3000, 8, false}, Case{4090, 2, false}}) {
        SCOPED_TRACE(c.notes);
        std::vector<SmfEvent> all = {channelEvent(0, 0xC0, 0, vibraphone, 0)};
        for (std::uint32_t n = 0; n < c.notes; ++n) {
            const auto one = noteOf(vibraphone, 60 + static_cast<int>(n % 5), n * c.steps, c.steps);
            // Skips the program change that noteOf puts first when nothing is passed in before;
            // the single one at the head of all serves every note.
            all.insert(all.end(), one.begin() + 1, one.end());
        }
        const Arranged out = arrangeEvents(all);
        const auto lines = firstBlock(out.text);
        EXPECT_EQ(lines.size(), c.notes);
        EXPECT_EQ(out.report.melodyPlaced, static_cast<std::int32_t>(c.notes));
        EXPECT_LE(events(lines), 4096);
        EXPECT_EQ(out.report.thinnedTracks, 1);
        EXPECT_EQ(out.report.stepEntries > 0, c.entriesLeft);
    }
}

TEST(Expression, ReportSaysWhatMoved) {
    auto events = noteOf(piano, 60, 0, 8);
    // Splits the 8-step note in two at step 4, which is what makes the report's one bent note and
    // one added note.
    events.push_back(bend(4 * step, 16383));
    const std::string text = reportText(arrangeEvents(events).report);
    // Searched from the space after the number, because the count of entries depends on the
    // piano's fall; the lines below are fixed at 1.
    EXPECT_NE(text.find(" entries changing the volume or panning of a sounding note\n"), std::string::npos);
    EXPECT_NE(text.find("1 melody note falling as their instrument dies away\n"), std::string::npos);
    EXPECT_NE(text.find("1 bent note followed as runs of notes\n"), std::string::npos);
    EXPECT_NE(text.find("1 note added to follow bends\n"), std::string::npos);
}

}  // namespace
