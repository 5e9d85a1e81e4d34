/*
 * Tests the arranger by giving it MIDI events and reading back the song text it returns. Small
 * builders make events, file() sorts them into tracks and attaches meta payloads, and
 * arrangeAndRead() runs the arranger, parses the text into notes with absolute start steps, and
 * checks ranges and the report's note counts on the way. Most tests then compare parsed tracks,
 * settings or report fields with values worked out by hand. The last group starts from encoded
 * MIDI bytes instead, so the file reader runs in front of the arranger. Payload strings live in
 * one static store shared by the tests.
 */
#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/Balance.h"
#include "converter/ProgramWaves.h"
#include "converter/SongText.h"
#include "support/StrTools.h"
#include "tests/smfbytes.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace converter;

namespace {

// The channel fills the low four bits of the status byte, so status must have them clear and
// channel must be 0 to 15: 0x90 on channel 9 becomes 0x99. A larger channel would change the kind
// of event.
SmfEvent channelEvent(std::uint32_t tick, int status, int channel, int data1, int data2) {
    SmfEvent e;
    e.tick = tick;
    e.status = static_cast<std::uint8_t>(status | channel);
    e.data1 = static_cast<std::uint8_t>(data1);
    e.data2 = static_cast<std::uint8_t>(data2);
    return e;
}
// The default velocity of 100 is the one behind the 203 in piano(), organVolume() and hiHat.
// Change it and the volumes expected across the tests no longer match.
SmfEvent on(std::uint32_t tick, int channel, int key, int velocity = 100) {
    return channelEvent(tick, 0x90, channel, key, velocity);
}
SmfEvent off(std::uint32_t tick, int channel, int key) { return channelEvent(tick, 0x80, channel, key, 0); }
SmfEvent control(std::uint32_t tick, int channel, int number, int value) {
    return channelEvent(tick, 0xB0, channel, number, value);
}
SmfEvent program(std::uint32_t tick, int channel, int number) { return channelEvent(tick, 0xC0, channel, number, 0); }
constexpr int organ = 16;  // a program whose notes sound their whole length

// The payloads of the meta events made, kept for the rest of the tests: a payload lies in the
// file's bytes.
std::deque<std::string>& metaPayloads() {
    // A deque, because push_back leaves its existing elements where they are. file() hands out
    // string_views into these strings, and a vector that grew would move them and leave earlier
    // views dangling. Being static, the strings outlive the SmfFile objects of the tests.
    static std::deque<std::string> payloads;
    return payloads;
}

// A meta event, whose data bytes (unused by a meta event) hold the number of its payload until
// file() gives the track its payloads.
SmfEvent meta(std::uint32_t tick, int type, std::string payload) {
    // The number is the payload's index, taken before the push. It is split into two seven-bit
    // halves, so 14 bits are available and 0x4000 is the first index that would not fit. Payload
    // 300, for example, is stored as data1 = 44 and data2 = 2, since 2 * 128 + 44 = 300.
    const std::size_t number = metaPayloads().size();
    EXPECT_LT(number, 0x4000U);
    metaPayloads().push_back(std::move(payload));
    SmfEvent e;
    e.tick = tick;
    e.status = 0xFF;
    e.data1 = static_cast<std::uint8_t>(number & 0x7F);
    e.data2 = static_cast<std::uint8_t>(number >> 7);
    e.metaType = static_cast<std::uint8_t>(type);
    return e;
}
// The tempo is written as three bytes, highest first: 500000 is 0x07A120 and gives 07 A1 20. The
// top byte is not masked, so the value must stay within 24 bits, up to 16777215.
SmfEvent tempo(std::uint32_t tick, std::uint32_t quarterMicros) {
    return meta(tick, 0x51, {char(quarterMicros >> 16), char((quarterMicros >> 8) & 0xFF), char(quarterMicros & 0xFF)});
}
// The beat unit is given as a power of two, as MIDI stores it: beats 6 with unitPower 3 means 6/8,
// and beats 3 with unitPower 2 means 3/4.
SmfEvent signature(std::uint32_t tick, int beats, int unitPower) {
    return meta(tick, 0x58, {char(beats), char(unitPower), 24, 8});
}

// Note on at start and off at end, both in ticks.
void note(std::vector<SmfEvent>& events, std::uint32_t start, std::uint32_t end, int channel, int key, int velocity = 100) {
    events.push_back(on(start, channel, key, velocity));
    events.push_back(off(end, channel, key));
}

// Turns loose event lists into the structure the arranger takes. The lists come by value, so a
// test can keep using its own vectors, as the sorting and the rewriting of data bytes happen on
// copies. More than one track makes the file format 1, otherwise 0. With the default division of
// 96, a step is 24 ticks on a grid of four steps per beat.
SmfFile file(std::vector<std::vector<SmfEvent>> tracks, std::uint16_t division = 96) {
    SmfFile smf;
    smf.format = tracks.size() > 1 ? 1 : 0;
    smf.division = division;
    for (auto& events : tracks) {
        // The sort has to be stable: events at one tick keep the order in which the test added
        // them. That keeps a program change or controller ahead of the note it applies to, and the
        // note-on of a zero-length note ahead of its note-off.
        std::stable_sort(events.begin(), events.end(), [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
        std::vector<std::string_view> payloads;
        // Payloads are collected after the sort, so their order follows the order of the meta
        // events in the finished track.
        for (SmfEvent& e : events) {
            if (!hasPayload(e)) continue;
            // Rebuilds the index that meta() split: the shift binds tighter than the OR, so this
            // is data1 + data2 * 128. The data bytes are then cleared, since the index means
            // nothing outside these helpers.
            payloads.push_back(metaPayloads()[static_cast<std::size_t>(e.data1 | e.data2 << 7)]);
            e.data1 = 0;
            e.data2 = 0;
        }
        smf.tracks.push_back({std::move(events), std::move(payloads)});
    }
    return smf;
}

// A note of velocity 100 on program 0 (piano) at Organya key (MIDI key + 24): the velocity
// curve's 203, as loud as its key plays, balanced against the other parts by the measured levels.
std::int32_t piano(std::int32_t key) { return melodyVolume(keyedVolume(203, key + 24), 0); }
// The same note on the organ, and a closed hi-hat (key 42, sample 5) struck as hard.
std::int32_t organVolume(std::int32_t key) { return melodyVolume(keyedVolume(203, key + 24), organ); }
const std::int32_t hiHat = drumVolume(203, 42, 5);

// The song text read back the way the compiler reads it.
struct SongNote {
    std::int32_t start, key, length, volume, pan;
    bool operator==(const SongNote&) const = default;
};

// Settings stay as text, so tests compare strings such as "4/6". Tracks are numbered from 0 here
// but from 1 in the setting names: tracks[8] goes with Instrument9.
struct Song {
    std::map<std::string, std::string> settings;
    std::vector<std::vector<SongNote>> tracks;
    std::vector<std::string> signposts;  // the comment line above each block, without its "# "
};

// Turns a note name into a key number: the last character is the octave, the first the letter, and
// signs between them move the key by one. "C3" gives 3 * 12 + 0 = 36 and "C#3" gives 37. A name
// that is too short gives -1, which arrangeAndRead() then rejects as out of range.
std::int32_t keyOf(const std::string& symbol) {
    static const std::map<char, std::int32_t> letters = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'b', 11}};
    if (symbol.size() < 2) return -1;  // the arranger always writes a letter and an octave digit
    std::int32_t key = (symbol.back() - '0') * 12;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    const auto letter = letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[0]))));
    if (letter != letters.end()) key += letter->second;
    for (std::size_t i = 1; i + 1 < symbol.size(); ++i) key += symbol[i] == '#' ? 1 : symbol[i] == 'b' ? -1 : 0;
    return key;
}

// Splits at each occurrence of the separator and keeps empty pieces. A text without the separator
// comes back as one piece, so the result has at least one element, and the piece counts that
// read() checks tell whether a line has the right shape.
std::vector<std::string> cut(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size()) out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// Reads a song text as the arranger writes it; fails the test on any line of another shape.
Song read(const std::string& text) {
    Song song;
    // The size test comes first, as text.size() - 3 would wrap around on a shorter text.
    EXPECT_TRUE(text.size() >= 3 && text.compare(text.size() - 3, 3, "}\r\n") == 0);
    // Points to the track being filled and is null between blocks, which is how the same loop
    // tells settings and signposts from notes. Adding a track can move the others in memory, so
    // the pointer is set anew right after each emplace_back.
    std::vector<SongNote>* block = nullptr;
    std::int32_t at = 0;
    // The final line break is cut off first, otherwise the split would yield an empty last line
    // and that would be judged as a malformed setting.
    for (const std::string& line : cut(text.substr(0, text.size() - 2), "\r\n")) {
        if (line == "track {") {
            song.tracks.emplace_back();
            block = &song.tracks.back();
            // The step counter restarts with each block, since the tracks run side by side from
            // step 0.
            at = 0;
        } else if (line == "}") {
            block = nullptr;
        } else if (block == nullptr && line.starts_with("# ")) {
            song.signposts.push_back(line.substr(2));
        } else if (block == nullptr) {
            const auto parts = cut(line, " = ");
            EXPECT_EQ(parts.size(), 2U) << line;
            if (parts.size() == 2) song.settings[parts[0]] = parts[1];
        } else {
            const auto fields = cut(line, " : ");
            // A rest has two fields and moves the position without making a note. "R : 4" followed
            // by a note puts that note at step 4. A rest of zero steps fails the test.
            if (fields.size() == 2 && fields[0] == "R") {
                EXPECT_GT(support::toInt(fields[1]), 0);
                at += support::toInt(fields[1]);
                continue;
            }
            EXPECT_EQ(fields.size(), 4U) << line;
            // EXPECT_EQ records the failure but lets the function run on, so the line must be
            // skipped here before its missing fields are indexed.
            if (fields.size() != 4) continue;
            // Field order in the text is name, length, volume, pan. The start is the position
            // reached so far, and the note's length then moves that position on.
            SongNote n{at, keyOf(fields[0]), support::toInt(fields[1]), support::toInt(fields[2]), support::toInt(fields[3])};
            block->push_back(n);
            at += n.length;
        }
    }
    EXPECT_EQ(song.tracks.size(), 16U);
    // Makes sure tests can index tracks 0 to 15 even after the count check above has failed.
    song.tracks.resize(16);
    return song;
}

// Arranges and reads back, checking what every arrangement must hold.
// Options asking for a grid of stepsPerBeat steps per quarter note.
ArrangeOptions grid(std::int32_t stepsPerBeat) {
    ArrangeOptions options;
    options.stepsPerBeat = stepsPerBeat;
    return options;
}

// Options arranging for the editors, on the grid asked for (0: chosen).
ArrangeOptions forEditor(std::int32_t stepsPerBeat = 0) {
    ArrangeOptions options = grid(stepsPerBeat);
    options.target = Target::editor;
    return options;
}

// The usual way through the arranger for these tests. It fills the caller's report, and besides
// the parsed song it checks two sums that must hold whatever the input: the notes in the text
// against the placed counts, and the notes read against placed plus left out. A new reason for
// leaving out or splitting notes has to enter these sums as well.
Song arrangeAndRead(const SmfFile& smf, ArrangeReport& report, ArrangeOptions options = {}) {
    const std::string text = arrange(smf, options, report);
    Song song = read(text);
    std::int32_t placed = 0;
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        // Starting at -1 lets a first note at step 0 pass. After that the starts must strictly
        // rise, as a track plays one note at a time.
        std::int32_t last = -1;
        for (const SongNote& n : song.tracks[t]) {
            EXPECT_GT(n.start, last) << "track " << t + 1;
            EXPECT_GE(n.length, 1);
            EXPECT_LE(n.length, 255);
            EXPECT_GE(n.key, 0);
            EXPECT_LE(n.key, 95);
            EXPECT_GE(n.volume, 0);
            EXPECT_LE(n.volume, 254);
            EXPECT_GE(n.pan, 0);
            EXPECT_LE(n.pan, 12);
            last = n.start;
            ++placed;
        }
    }
    // A long note is written in pieces, and so is a bent one, while the placed counts hold whole
    // notes. A note of 400 steps appears as 255 + 145: two in the text, one carry note, one
    // placed.
    placed -= report.bendNotes + report.carryNotes;  // pieces of notes placed
    EXPECT_EQ(placed, report.melodyPlaced + report.drumsPlaced);
    // A note struck again at the loop start adds to the placed count without having been read, so
    // it is taken off. The remaining terms are the ways a note can be left out. The nine-note
    // chord, for example, gives 9 = 8 placed + 1 crowded.
    EXPECT_EQ(report.notesRead, placed - report.struckAgain + report.droppedDoublings + report.droppedCrowded +
                                    report.droppedDrums + report.afterLoop + report.thinned);
    return song;
}

// Joins the first eight tracks one after another, so the result is ordered by track and not by
// time. It suits tests that don't care which track a note was given.
std::vector<SongNote> melodyNotes(const Song& song) {
    std::vector<SongNote> all;
    for (std::size_t t = 0; t < 8; ++t) all.insert(all.end(), song.tracks[t].begin(), song.tracks[t].end());
    return all;
}

// Compares the whole text byte by byte, so a change in setting order, line endings or signpost
// wording fails here first. The other tests parse the text and would not notice some of these.
TEST(Arrange, ChordOfThreeGoesToThreeTracksAtOneStep) {
    std::vector<SmfEvent> events{tempo(0, 500000), program(0, 0, organ)};
    for (int key : {60, 64, 67}) note(events, 0, 96, 0, key);
    ArrangeReport report;
    const std::string text = arrange(file({events}), {}, report);
    std::string expected =
        "OrgVersion = 2\r\nTempo = 125\r\nTimeSignature = 4/4\r\nStartingMeasure = -1\r\n"
        "EndingMeasure = -1\r\nStartingBeat = 0\r\nEndingBeat = 16\r\n";
    for (int n = 1; n <= 16; ++n) expected += "Frequency" + std::to_string(n) + " = 1000\r\n";
    const int wave = waveForProgram(organ);
    const int empty = waveForProgram(0);  // the wave of a track without notes
    // The first eight entries are melody waves. Tracks 1 to 3 hold the chord and take the organ's
    // wave, and the five without notes take program 0's. The last eight are drum samples, which a
    // song without drums still gets.
    const int instruments[16] = {wave, wave, wave, empty, empty, empty, empty, empty, 0, 2, 5, 6, 4, 8, 0, 0};
    for (int n = 1; n <= 16; ++n) expected += "Instrument" + std::to_string(n) + " = " + std::to_string(instruments[n - 1]) + "\r\n";
    for (int n = 1; n <= 16; ++n) expected += "Pi" + std::to_string(n) + " = false\r\n";
    // Each block has a signpost above it: what it holds, and the sound it plays.
    int track = 0;
    // MIDI keys 60, 64 and 67 lie 24 lower in the song: 36, 40 and 43, written C3, E3 and G3. A
    // quarter note is four steps long here and pan 6 is the centre.
    for (const auto& [key, name] : {std::pair{36, "C3"}, std::pair{40, "E3"}, std::pair{43, "G3"}})
        expected += "# Track " + std::to_string(++track) + ": channel 1 Drawbar Organ; wave " + std::to_string(wave) +
                    " (dull clear, pure)\r\ntrack {\r\n" + name + " : 4 : " + std::to_string(organVolume(key)) +
                    " : 6\r\n}\r\n";
    while (track < 8)
        expected += "# Track " + std::to_string(++track) + ": empty; wave " + std::to_string(empty) +
                    " (mellow clear)\r\ntrack {\r\n}\r\n";
    for (const char* sound : {"bass drum (sample 0)", "snare (sample 2)", "closed hi-hat (sample 5)",
                              "open hi-hat (sample 6)", "tom (sample 4)", "percussion (sample 8)"})
        expected += "# Track " + std::to_string(++track) + ": empty; the game's " + sound + "\r\ntrack {\r\n}\r\n";
    while (track < 16) expected += "# Track " + std::to_string(++track) + ": empty; silent in the game\r\ntrack {\r\n}\r\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(report.melodyPlaced, 3);
    EXPECT_EQ(report.faithful, 3);
}

// Eight melody tracks can start eight notes at one step, so a ninth has to go. The fifth key (MIDI
// 64) has velocity 50 against 100 for the rest and must be the one left out.
TEST(Arrange, NineNoteChordPlacesEightAndDropsTheQuietest) {
    std::vector<SmfEvent> events;
    for (int i = 0; i < 9; ++i) note(events, 0, 96, 0, 60 + i, i == 4 ? 50 : 100);
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.melodyPlaced, 8);
    EXPECT_EQ(report.droppedCrowded, 1);
    EXPECT_EQ(report.droppedDoublings, 0);
    for (const SongNote& n : melodyNotes(song)) {
        EXPECT_EQ(n.start, 0);
        EXPECT_NE(n.key, 40);  // MIDI 64, the quiet one
    }
    EXPECT_NE(reportText(report).find("\n1 note dropped: beyond eight melody notes at one step\n"), std::string::npos);
    EXPECT_EQ(reportText(report).find("the same key"), std::string::npos);  // no line of a count of 0
}

// Nine notes again, but two of them are the same key from different channels. Dropping one of the
// pair loses no pitch, so it goes before the quiet note, and the crowded count stays at 0.
TEST(Arrange, CrowdedStepDropsADoublingBeforeAQuietNote) {
    std::vector<SmfEvent> events;
    for (int i = 0; i < 8; ++i) note(events, 0, 96, 0, 60 + i, i == 4 ? 50 : 100);
    note(events, 0, 96, 1, 62, 120);  // doubles channel 0's key 62, louder
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.droppedDoublings, 1);
    EXPECT_EQ(report.droppedCrowded, 0);
    std::int32_t key38 = 0;
    // Adds 1 for each match, as a bool converts to 0 or 1. MIDI 62 must survive once, as key 38.
    for (const SongNote& n : melodyNotes(song)) key38 += n.key == 38;
    EXPECT_EQ(key38, 1);
}

// With four steps per beat a step is 24 ticks, so a note-on at tick 10 rounds to step 0 just like
// the one at tick 0. A track cannot hold two notes at one step, and the pair counts as one placed
// and one doubling.
TEST(Arrange, SameKeyTwiceOnOneChannelAtOneStepIsOneNote) {
    std::vector<SmfEvent> events;
    note(events, 0, 96, 0, 60);
    note(events, 10, 96, 0, 60);  // under half a step later: ends the first, same step
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report, grid(4));
    EXPECT_EQ(report.melodyPlaced, 1);
    EXPECT_EQ(report.droppedDoublings, 1);
    // A note-on repeated at the same tick is the same note again, not a zero-length one.
    events.clear();
    events.push_back(on(0, 0, 60));
    note(events, 0, 96, 0, 60);
    // The report is passed in a second time and must describe this run alone: the doubling count
    // is again 1, not 2.
    const Song again = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.zeroLength, 0);
    EXPECT_EQ(report.droppedDoublings, 1);
    const std::vector<SongNote> expected = {{0, 36, 4, piano(36), 6}};
    EXPECT_EQ(again.tracks[0], expected);
}

// Step numbers must mean the same time in every track, whatever note values a track holds.
// Quarters therefore start at 0, 4, 8, 12 with length 4, and eighths at 0, 2, 4 and so on with
// length 2.
TEST(Arrange, TracksWithDifferentShortestNotesStayAligned) {
    std::vector<SmfEvent> quarters;
    std::vector<SmfEvent> eighths;
    for (std::uint32_t q = 0; q < 4; ++q) note(quarters, q * 96, q * 96 + 96, 0, 48);
    for (std::uint32_t e = 0; e < 8; ++e) note(eighths, e * 48, e * 48 + 48, 1, 72);
    ArrangeReport report;
    const Song song = arrangeAndRead(file({{tempo(0, 500000)}, quarters, eighths}), report);
    const std::vector<SongNote> expectedLow = {{0, 24, 4, piano(24), 6}, {4, 24, 4, piano(24), 6}, {8, 24, 4, piano(24), 6}, {12, 24, 4, piano(24), 6}};
    EXPECT_EQ(song.tracks[0], expectedLow);
    // ASSERT, not EXPECT, because the loop below indexes eight notes and would read past the end
    // of a shorter track.
    ASSERT_EQ(song.tracks[1].size(), 8U);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(song.tracks[1][i].start, static_cast<std::int32_t>(i * 2));
        EXPECT_EQ(song.tracks[1][i].length, 2);
    }
}

TEST(Arrange, WaitComesFromTempoAndStepsPerBeat) {
    struct Case { std::uint32_t quarterMicros; std::int32_t stepsPerBeat; std::int32_t wait; };
    // The wait is the quarter in milliseconds divided by the steps and rounded: 500 / 3 = 166.7
    // gives 167, and 500 / 8 = 62.5 gives 63. The last two cases show the limits: 0.25 ms is
    // raised to 1, and 16777 ms is held to 2000.
    const Case cases[] = {{500000, 4, 125}, {600000, 4, 150}, {500000, 3, 167}, {500000, 8, 63},
                          {500000, 1, 500}, {1000, 4, 1}, {16777215, 1, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quarterMicros) + " / " + std::to_string(c.stepsPerBeat));
        std::vector<SmfEvent> events{tempo(0, c.quarterMicros)};
        note(events, 0, 96, 0, 60);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, grid(c.stepsPerBeat));
        EXPECT_EQ(song.settings.at("Tempo"), std::to_string(c.wait));
        EXPECT_EQ(report.waitMs, c.wait);
        EXPECT_EQ(song.settings.at("TimeSignature"), "4/" + std::to_string(c.stepsPerBeat));
    }
}

TEST(Arrange, TempoChangeKeepsLaterNotesAtTheirRealTime) {
    // Four beats at 120 bpm (2 s), then 60 bpm: the slower tempo lasts longer and sets the wait.
    std::vector<SmfEvent> events{tempo(0, 500000), tempo(384, 1000000), program(0, 0, organ)};
    note(events, 0, 96, 0, 60);      // 0 ms
    note(events, 192, 288, 0, 62);   // 1000 ms
    note(events, 384, 480, 0, 64);   // 2000 ms, one second long
    note(events, 576, 1536, 0, 65);  // 4000 ms to 14000 ms
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.waitMs, 250);
    EXPECT_EQ(report.quarterMicros, 1000000);
    EXPECT_EQ(report.tempoSharePermille, 857);  // 12 s of 14 s
    // At 250 ms per step, the first note lasts 500 ms, which is 2 steps, though it is a quarter
    // like the third, which lasts 1000 ms and takes 4. The last runs from 4000 to 14000 ms: start
    // 16, length 40.
    const std::vector<SongNote> expected = {{0, 36, 2, organVolume(36), 6}, {4, 38, 2, organVolume(38), 6}, {8, 40, 4, organVolume(40), 6}, {16, 41, 40, organVolume(41), 6}};
    EXPECT_EQ(song.tracks[0], expected);
    // The last note ends at step 56. The loop ends at a full bar, so with bars of 16 steps it
    // comes to 64.
    EXPECT_EQ(song.settings.at("EndingBeat"), "64");
}

// The measured sound of a drum key.
const DrumKeySound& measured(int midiKey) { return drumKeySamples[static_cast<std::size_t>(midiKey)]; }

TEST(Arrange, DrumsGoToTheirGroupsTracksWithTheMeasuredSoundOfTheirMostStruckKey) {
    struct Case { int midiKey; std::size_t track; std::int32_t key; };
    // Struck once each: of the two bass drums the lower key leads its track, 36 keeping its
    // distance of three keys; the closed hi-hat keeps sample 5 at key 27.
    const Case cases[] = {{36, 8, measured(35).key + 3}, {35, 8, measured(35).key}, {38, 9, measured(38).key},
                          {42, 10, 27}, {46, 11, measured(46).key}, {45, 12, measured(45).key},
                          {48, 13, measured(48).key}, {49, 14, measured(49).key}, {75, 15, measured(75).key}};
    // The hits lie one beat apart, so no two compete for a step. The tick grows by 96 here and the
    // expected step by 4 further down, and the two have to stay matched.
    std::vector<SmfEvent> events;
    std::uint32_t tick = 0;
    for (const Case& c : cases) {
        note(events, tick, tick + 24, 9, c.midiKey);
        tick += 96;
    }
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report, forEditor());
    EXPECT_EQ(report.drumsPlaced, 9);
    EXPECT_EQ(report.melodyPlaced, 0);
    std::int32_t step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midiKey);
        bool found = false;
        // Looks for the hit instead of comparing the whole track, since the bass drum track holds
        // the hits of both key 36 and key 35.
        for (const SongNote& n : song.tracks[c.track]) found = found || (n.start == step && n.key == c.key && n.length == 1);
        EXPECT_TRUE(found);
        step += 4;
    }
    const int instruments[8] = {measured(35).sample, measured(38).sample, 5, measured(46).sample,
                                measured(45).sample, measured(48).sample, measured(49).sample, measured(75).sample};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(song.settings.at("Instrument" + std::to_string(t + 9)), std::to_string(instruments[t]));
}

TEST(Arrange, DrumsStruckTogetherInOneGroupSpreadToAnEmptyTrack) {
    // The pair at tick 0 needs two tracks, since a track has room for one sound per step. The key
    // that moves takes its later hit along: the lone hit at tick 96 is also expected on the new
    // track, at step 4.
    struct Case {
        const char* what;
        int low, high;  // struck together, then low alone: low moves to the first empty track
        std::size_t track;  // the group's track
        std::int32_t lowSample, lowKey, highSample, highKey;
    };
    const Case cases[] = {
        {"toms take their own measured sounds", 41, 43, 12, measured(41).sample, measured(41).key, measured(43).sample, measured(43).key},
        {"hi-hats keep the hi-hat sample and keys", 42, 44, 10, 5, 27, 5, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SmfEvent> events;
        note(events, 0, 24, 9, c.low);
        note(events, 0, 24, 9, c.high);
        note(events, 96, 120, 9, c.low);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, forEditor());
        EXPECT_EQ(report.droppedDrums, 0);
        // The first empty track is the unused bass drums'.
        const std::int32_t lowVolume = drumVolume(203, c.low, c.lowSample);
        const std::vector<SongNote> moved = {{0, c.lowKey, 1, lowVolume, 6}, {4, c.lowKey, 1, lowVolume, 6}};
        const std::vector<SongNote> stayed = {{0, c.highKey, 1, drumVolume(203, c.high, c.highSample), 6}};
        // Both tracks are compared in full, so a hit left behind, or one copied to both, would
        // fail.
        EXPECT_EQ(song.tracks[8], moved);
        EXPECT_EQ(song.tracks[c.track], stayed);
        EXPECT_EQ(song.settings.at("Instrument9"), std::to_string(c.lowSample));
        EXPECT_EQ(song.settings.at("Instrument" + std::to_string(c.track + 1)), std::to_string(c.highSample));
    }
}

// The Organya key of a drum outside the seven groups before its track moves it: half a key per
// MIDI key around key 27.
std::int32_t otherKey(int midiKey) { return 27 + (midiKey - 60) / 2; }

TEST(Arrange, TheOtherPercussionTrackPlaysTheMeasuredSoundOfItsMostStruckKey) {
    constexpr int cowbell = 56;
    constexpr int cabasa = 69;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> beats;  // the keys struck at each beat
        std::size_t track;
        int most;                // the key whose measured sound the track takes
        std::vector<int> played;  // the keys of the track's notes, in order
    };
    // The cabasa is struck three times and the cowbell twice, with two beats in common. The cabasa
    // keeps the last track as the more frequent one, and the cowbell goes to track index 8, which
    // is empty as no bass drum plays.
    const std::vector<std::vector<int>> together = {{cowbell, cabasa}, {cowbell, cabasa}, {cabasa}};
    const Case cases[] = {
        {"cabasa most struck", {{cabasa}, {cowbell}, {cabasa}, {cabasa}}, 15, cabasa, {cabasa, cowbell, cabasa, cabasa}},
        {"cowbell most struck", {{cowbell}, {cabasa}, {cowbell}, {cowbell}}, 15, cowbell, {cowbell, cabasa, cowbell, cowbell}},
        {"a tie goes to the lower key", {{cabasa}, {cowbell}, {cabasa}, {cowbell}}, 15, cowbell, {cabasa, cowbell, cabasa, cowbell}},
        {"struck together, the cowbell moves to an empty track", together, 8, cowbell, {cowbell, cowbell}},
        {"struck together, the cabasa keeps the last track", together, 15, cabasa, {cabasa, cabasa, cabasa}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SmfEvent> events;
        for (std::size_t b = 0; b < c.beats.size(); ++b)
            for (const int key : c.beats[b]) note(events, static_cast<std::uint32_t>(b * 96), static_cast<std::uint32_t>(b * 96 + 24), 9, key);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, forEditor());
        const DrumKeySound& sound = measured(c.most);
        EXPECT_EQ(song.settings.at("Instrument" + std::to_string(c.track + 1)), std::to_string(sound.sample));
        std::vector<std::int32_t> keys, volumes, expectedKeys, expectedVolumes;
        for (const SongNote& n : song.tracks[c.track]) {
            keys.push_back(n.key);
            volumes.push_back(n.volume);
        }
        for (const int key : c.played) {
            // The track's leading key sounds at its measured key, and others keep their distance
            // from it. A cowbell on a cabasa track lies at 25 - 31 = 6 keys below the cabasa's,
            // and a cabasa on a cowbell track 6 above the cowbell's.
            expectedKeys.push_back(sound.key + otherKey(key) - otherKey(c.most));
            expectedVolumes.push_back(drumVolume(203, key, sound.sample));  // balanced for the sample played
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(volumes, expectedVolumes);
    }
}

// Ticks 0 and 10 both round to step 0 on a grid of 24 ticks. The hit of velocity 110 must win
// although it comes second, so keeping whichever arrived first would fail.
TEST(Arrange, OneDrumStruckTwiceWithinAStepKeepsTheLouderHit) {
    std::vector<SmfEvent> events;
    note(events, 0, 5, 9, 42, 60);
    note(events, 10, 15, 9, 42, 110);
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report, forEditor(4));
    EXPECT_EQ(report.droppedDrums, 1);
    const std::vector<SongNote> expected = {{0, 27, 1, 224, 6}};
    EXPECT_EQ(song.tracks[10], expected);
}

// The 9600 ticks make 400 steps, more than one note may hold, so the note is written as 255 steps
// and a second piece of 145 right behind it. The next note must still start at 400. The song ends
// at step 404, and the loop at the next full bar of 16 steps, 416.
TEST(Arrange, LongNoteIsCappedAt255StepsAndCarriedOn) {
    std::vector<SmfEvent> events{program(0, 0, organ)};
    note(events, 0, 96 * 100, 0, 60);  // 400 steps
    note(events, 96 * 100, 96 * 101, 0, 62);
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.capped, 1);
    EXPECT_EQ(report.carryNotes, 1);
    const std::vector<SongNote> expected = {
        {0, 36, 255, organVolume(36), 6}, {255, 36, 145, organVolume(36), 6}, {400, 38, 4, organVolume(38), 6}};
    EXPECT_EQ(song.tracks[0], expected);
    EXPECT_EQ(song.settings.at("EndingBeat"), "416");
}

TEST(Arrange, KeysOutsideTheRangeMoveByOctaves) {
    // MIDI key minus 24 gives the song key, which must lie in 0 to 95, so MIDI 24 and 119 are the
    // outermost keys that stay put. MIDI 127 gives 103 and drops an octave to 91, MIDI 23 gives -1
    // and rises to 11, and MIDI 0 needs two octaves to reach 0.
    struct Case { int midiKey; std::int32_t key; bool moved; };
    const Case cases[] = {{127, 91, true}, {120, 96 - 12, true}, {119, 95, false}, {24, 0, false},
                          {23, 11, true},  {0, 0, true},         {60, 36, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midiKey);
        std::vector<SmfEvent> events;
        note(events, 0, 96, 0, c.midiKey);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report);
        ASSERT_EQ(song.tracks[0].size(), 1U);
        EXPECT_EQ(song.tracks[0][0].key, c.key);
        EXPECT_EQ(report.movedByOctaves, c.moved ? 1 : 0);
        // A note moved by octaves is still placed but no longer has its own pitch, so it does not
        // count as faithful.
        EXPECT_EQ(report.faithful, c.moved ? 0 : 1);
    }
}

TEST(Arrange, ZeroLengthAndNeverEndedNotesArePlacedAndReported) {
    std::vector<SmfEvent> events{program(0, 0, organ)};
    note(events, 0, 0, 0, 60);                 // ends where it begins
    events.push_back(on(96, 0, 62));           // never ended
    // The end-of-track event decides how long the unended note lasts: from tick 96 to tick 384,
    // which is steps 4 to 16 and so length 12. Without it, the last event would be the note-on
    // itself.
    events.push_back(meta(96 * 4, 0x2F, ""));  // end of track four beats in
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.zeroLength, 1);
    EXPECT_EQ(report.neverEnded, 1);
    const std::vector<SongNote> expected = {{0, 36, 1, organVolume(36), 6}, {4, 38, 12, organVolume(38), 6}};
    EXPECT_EQ(song.tracks[0], expected);
    const std::string text = reportText(report);
    EXPECT_NE(text.find("\n1 zero-length note given one step\n1 never-ended note ended at the end of the file\n"),
              std::string::npos);
}

// In the cases, -1 means that the controller is not sent. The expected volume is that of middle C
// before the correction for its key, which the check adds through keyedVolume().
TEST(Arrange, VolumeAndPanningFollowVelocityAndControllers) {
    struct Case { int velocity, volume, expression, pan; std::int32_t songVolume, songPan; };
    // On a program that the balance leaves at the curve's volume.
    std::int32_t atCurve = 0;
    while (atCurve < 127 && melodyVolume(254, atCurve) != 254) ++atCurve;
    // Without a volume controller velocity 100 gives 203, and a volume of 100 lowers that to 151.
    // Pan 0, 32, 64 and 127 map to 0, 3, 6 and 12. Expression 0 silences the note, yet the note is
    // still written, with volume 0.
    const Case cases[] = {{127, 127, 127, 64, 254, 6}, {100, -1, -1, -1, 203, 6}, {64, -1, -1, 0, 106, 0},
                          {100, 100, -1, 127, 151, 12}, {100, 127, 0, 32, 0, 3}, {1, 1, 1, -1, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        // The program and the controllers are added before the note at the same tick, and the
        // stable sort in file() keeps them there, so they apply to it.
        std::vector<SmfEvent> events{program(0, 3, atCurve)};
        if (c.volume >= 0) events.push_back(control(0, 3, 7, c.volume));
        if (c.expression >= 0) events.push_back(control(0, 3, 11, c.expression));
        if (c.pan >= 0) events.push_back(control(0, 3, 10, c.pan));
        note(events, 0, 96, 3, 60, c.velocity);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report);
        ASSERT_EQ(song.tracks[0].size(), 1U);
        EXPECT_EQ(song.tracks[0][0].volume, keyedVolume(c.songVolume, 60));  // as loud as middle C plays
        EXPECT_EQ(song.tracks[0][0].pan, c.songPan);
    }
}

TEST(Arrange, PartsAreBalancedByTheirMeasuredLevels) {
    // The same velocity on a piano, a bass and the bass drum: each part moved by its own balance.
    std::vector<SmfEvent> events{program(0, 1, 33)};
    note(events, 0, 96, 0, 60);
    note(events, 0, 96, 1, 40);
    note(events, 0, 96, 9, 36);
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    std::map<std::int32_t, std::int32_t> volumeOfKey;
    for (const SongNote& n : melodyNotes(song)) volumeOfKey[n.key] = n.volume;
    // The song key tells the parts apart whatever track they got: the piano's MIDI 60 is key 36
    // and the bass's MIDI 40 is key 16. Comparing whole maps also fails on a melody note with
    // another key.
    EXPECT_EQ(volumeOfKey, (std::map<std::int32_t, std::int32_t>{{36, melodyVolume(keyedVolume(203, 60), 0)}, {16, melodyVolume(keyedVolume(203, 40), 33)}}));
    ASSERT_EQ(song.tracks[8].size(), 1U);
    EXPECT_EQ(song.tracks[8][0].volume, drumVolume(203, 36, 0));  // bass drum 1 on the game's bass drum
}

TEST(Arrange, ChannelsKeepTheirTracksAndInstruments) {
    // Channel 0 (bass, program 33) plays single notes, channel 1 (strings, program 48) two-note
    // chords: the bass keeps one track, the strings two, each with its family's wave.
    std::vector<SmfEvent> events{program(0, 0, 33), program(0, 1, 48)};
    for (std::uint32_t b = 0; b < 8; ++b) {
        // Alternates between MIDI 36 and 43, song keys 12 and 19. The chords lie at 48 and 52, so
        // the check for keys under 24 further down proves that no string note strayed onto the
        // bass track.
        note(events, b * 96, b * 96 + 96, 0, 36 + static_cast<int>(b % 2) * 7);
        note(events, b * 96, b * 96 + 48, 1, 72);
        note(events, b * 96, b * 96 + 48, 1, 76);
    }
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(song.settings.at("Instrument1"), std::to_string(waveForProgram(33)));
    EXPECT_EQ(song.settings.at("Instrument2"), std::to_string(waveForProgram(48)));
    EXPECT_EQ(song.settings.at("Instrument3"), std::to_string(waveForProgram(48)));
    EXPECT_EQ(song.tracks[0].size(), 8U);
    EXPECT_EQ(song.tracks[1].size(), 8U);
    EXPECT_EQ(song.tracks[2].size(), 8U);
    for (const SongNote& n : song.tracks[0]) EXPECT_LT(n.key, 24);
    EXPECT_EQ(report.otherInstrument, 0);
    EXPECT_EQ(report.cutShort, 0);
}

TEST(Arrange, ANewNoteOnAFullSongCutsTheOldestNoteNeverMovesIt) {
    std::vector<SmfEvent> events{program(0, 0, organ)};
    // Eight organ notes begin one step apart, at steps 0 to 7, and last until step 40, so all the
    // melody tracks are taken when the ninth starts at step 16.
    for (int i = 0; i < 8; ++i) note(events, static_cast<std::uint32_t>(i) * 24, 960, 0, 48 + i);
    note(events, 384, 480, 0, 72);  // a ninth voice at step 16
    ArrangeReport report;
    const Song song = arrangeAndRead(file({events}), report);
    EXPECT_EQ(report.melodyPlaced, 9);
    EXPECT_EQ(report.cutShort, 1);
    // The note begun first (step 0) ends at step 16, where the new note takes its track.
    const std::vector<SongNote> expected = {{0, 24, 16, organVolume(24), 6}, {16, 48, 4, organVolume(48), 6}};
    EXPECT_EQ(song.tracks[0], expected);
}

TEST(Arrange, SustainPedalHoldsReleasedNotesUntilItGoesUp) {
    // 96 ticks per quarter, four steps per beat: a step is 24 ticks. Key 60 is C3 (key 36). An
    // organ, whose notes sound their whole length.
    struct Case { const char* what; std::vector<SmfEvent> events; std::size_t track; std::vector<SongNote> expected; };
    // A step is 24 ticks, so a release at tick 96 ends a note after 4 steps and a pedal release at
    // tick 192 after 8. The pedal counts as down from value 64. A key struck again while held ends
    // its first sound at the new start: 144 / 24 = 6 steps, then on to tick 384 for 10 more.
    const Case cases[] = {
        {"held to the pedal's release", {control(0, 0, 64, 127), on(0, 0, 60), off(96, 0, 60), control(192, 0, 64, 0)},
         0, {{0, 36, 8, organVolume(36), 6}}},
        {"pedal up before the key", {control(0, 0, 64, 64), on(0, 0, 60), control(48, 0, 64, 10), off(96, 0, 60)},
         0, {{0, 36, 4, organVolume(36), 6}}},
        {"value 63 is up", {control(0, 0, 64, 63), on(0, 0, 60), off(96, 0, 60), control(192, 0, 64, 0)},
         0, {{0, 36, 4, organVolume(36), 6}}},
        {"struck again while held", {control(0, 0, 64, 127), on(0, 0, 60), off(48, 0, 60), on(144, 0, 60),
                                     off(168, 0, 60), control(384, 0, 64, 0)},
         0, {{0, 36, 6, organVolume(36), 6}, {6, 36, 10, organVolume(36), 6}}},
        {"another channel's pedal", {control(0, 1, 64, 127), on(0, 0, 60), off(96, 0, 60), control(192, 1, 64, 0)},
         0, {{0, 36, 4, organVolume(36), 6}}},
        {"reset of the controllers", {control(0, 0, 64, 127), on(0, 0, 60), off(48, 0, 60), control(120, 0, 121, 0)},
         0, {{0, 36, 5, organVolume(36), 6}}},
        {"drums are not held", {control(0, 9, 64, 127), on(0, 9, 42), off(24, 9, 42), control(192, 9, 64, 0)},
         10, {{0, 27, 1, hiHat, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SmfEvent> events{tempo(0, 500000), program(0, 0, organ), program(0, 9, organ)};
        // The case's events follow the shared setup in one track. Within a tick their listed order
        // stands, so a pedal pressed at tick 0 is down before the key is struck.
        events.insert(events.end(), c.events.begin(), c.events.end());
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, forEditor(4));
        EXPECT_EQ(song.tracks[c.track], c.expected);
        EXPECT_EQ(report.neverEnded, 0);
    }
}

TEST(Arrange, PianoNotesEndWhenTheyHaveDiedAwayOthersSoundTheirLength) {
    // At 120 bpm and four steps per beat a step is 125 ms: 600 ms of piano is about 5 steps.
    struct Case { int program; std::uint32_t ticks; std::int32_t length, endedEarly; };
    // The 384 ticks are 16 steps or 2 s. Programs 0 and 4 stop after 600 / 125 = 4.8, rounded to 5
    // steps, and count as ended early. A piano note of 4 steps is shorter than that and stays
    // whole. The other programs keep their full 16.
    const Case cases[] = {{0, 384, 5, 1}, {4, 192, 5, 1}, {0, 96, 4, 0}, {16, 384, 16, 0}, {24, 384, 16, 0},
                          {48, 384, 16, 0}, {73, 384, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<SmfEvent> events{tempo(0, 500000), program(0, 0, c.program)};
        note(events, 0, c.ticks, 0, 60);
        note(events, 384, 480, 0, 62);
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, grid(4));
        ASSERT_EQ(song.tracks[0].size(), 2U);
        EXPECT_EQ(song.tracks[0][0].length, c.length);
        // Ending the first note early must not pull the second forward: a rest has to fill the gap
        // up to step 16.
        EXPECT_EQ(song.tracks[0][1].start, 16);
        EXPECT_EQ(report.endedEarly, c.endedEarly);
        EXPECT_EQ(report.piTracks, 0);
        for (int t = 1; t <= 16; ++t) EXPECT_EQ(song.settings.at("Pi" + std::to_string(t)), "false");
    }
}

// Tests the text writer alone. The flags are indexed from 0 but written from 1, so pi[2] and
// pi[15] must appear as Pi3 and Pi16. The sixteen empty blocks are needed because read() expects
// that many tracks and a closing brace at the end.
TEST(Arrange, PiFlagsAreWrittenPerTrack) {
    SongSettings settings;
    settings.pi[2] = true;
    settings.pi[15] = true;
    SongText text(settings);
    for (int t = 0; t < 16; ++t) {
        text.openBlock();
        text.closeBlock();
    }
    const Song song = read(text.text());
    for (int t = 1; t <= 16; ++t) EXPECT_EQ(song.settings.at("Pi" + std::to_string(t)), t == 3 || t == 16 ? "true" : "false");
}

TEST(Arrange, GridOfSixIsChosenForTripletsAndFourOtherwise) {
    // One key struck in sixteenth triplets, and in plain sixteenths.
    std::vector<SmfEvent> triplets;
    std::vector<SmfEvent> sixteenths;
    for (std::uint32_t i = 0; i < 12; ++i) {
        // A sixteenth triplet is 16 ticks, exactly a sixth of the 96-tick quarter, and falls
        // between the steps of a grid of four. Plain sixteenths of 24 ticks fit four.
        note(triplets, i * 16, i * 16 + 16, 0, 60);
        note(sixteenths, i * 24, i * 24 + 24, 0, 60);
    }
    ArrangeReport report;
    Song song = arrangeAndRead(file({triplets}), report);
    EXPECT_EQ(report.stepsPerBeat, 6);
    EXPECT_EQ(song.settings.at("Tempo"), "83");
    EXPECT_EQ(song.settings.at("TimeSignature"), "4/6");
    EXPECT_EQ(report.faithful, 12);
    ASSERT_EQ(song.tracks[0].size(), 12U);
    EXPECT_EQ(song.tracks[0][11].start, 11);
    song = arrangeAndRead(file({sixteenths}), report);
    EXPECT_EQ(report.stepsPerBeat, 4);
    EXPECT_EQ(report.faithful, 12);
    // Forced to four steps per beat, triplets that fall on one step are one sound.
    song = arrangeAndRead(file({triplets}), report, grid(4));
    EXPECT_EQ(report.stepsPerBeat, 4);
    // On steps of 24 ticks the triplets land at 0, 0.67, 1.33, 2 and so on, which round to 0, 1,
    // 1, 2. One in three shares its step with the note before, so 8 of the 12 remain and 4 count
    // as doublings.
    EXPECT_EQ(report.melodyPlaced, 8);
    EXPECT_EQ(report.droppedDoublings, 4);
}

TEST(Arrange, GridIsTheCoarsestWhoseStepsLieCloseToTheStarts) {
    // A key struck every sixteenth (or swung eighth) for a number of beats, at 96 ticks per quarter.
    struct Case {
        const char* what;
        std::uint32_t quarterMicros;
        std::uint32_t beats;
        bool swung;
        std::int32_t asked, grid, wait, driftMs, errorMicros;
    };
    // Six steps of 83 ms fall 2 ms short of a 500 ms beat, which makes -8 ms after four beats. At
    // 130 bpm a quarter is 461.5 ms: 23 steps of 20 ms give 460 and 4 of 115 ms give the same, so
    // both drift by -200 ms over 130 beats. The finer grid, however, has starts within about 5 ms
    // of their steps on average, against 31 ms.
    const Case cases[] = {
        {"120 bpm: 125 ms exactly", 500000, 16, false, 0, 4, 125, 0, 0},
        {"125 bpm: 120 ms exactly", 480000, 16, false, 0, 4, 120, 0, 0},
        {"swung eighths", 500000, 4, true, 0, 6, 83, -8, 3667},
        {"130 bpm: of the grids close to the starts, the wait closest to the beat", 461538, 130, false, 0, 23, 20, -200, 4973},
        {"130 bpm asked for at four", 461538, 130, false, 4, 4, 115, -200, 30784},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SmfEvent> events{tempo(0, c.quarterMicros)};
        for (std::uint32_t beat = 0; beat < c.beats; ++beat) {
            if (c.swung) {
                note(events, beat * 96, beat * 96 + 48, 0, 60);
                // The off-beat note comes at two thirds of the beat: 64 of 96 ticks is step 4 of
                // 6, a place that a grid of four does not have.
                note(events, beat * 96 + 64, beat * 96 + 96, 0, 62);
            } else {
                for (std::uint32_t s = 0; s < 4; ++s) note(events, beat * 96 + s * 24, beat * 96 + s * 24 + 24, 0, 60);
            }
        }
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, grid(c.asked));
        EXPECT_EQ(report.stepsPerBeat, c.grid);
        EXPECT_EQ(report.waitMs, c.wait);
        EXPECT_EQ(report.driftMs, c.driftMs);
        EXPECT_EQ(report.startErrorMicros, c.errorMicros);
        EXPECT_EQ(report.droppedDoublings, 0);
        EXPECT_EQ(song.settings.at("Tempo"), std::to_string(c.wait));
    }
}

// The fields are set by hand, as only the wording and rounding of the report are tested. They need
// not add up the way arrangeAndRead() demands of a real arrangement.
TEST(Arrange, ReportSumsUpWhatWasDone) {
    ArrangeReport r;
    r.notesRead = 1000;
    r.melodyPlaced = 700;
    r.drumsPlaced = 250;
    r.faithful = 940;
    r.droppedDoublings = 30;
    r.droppedCrowded = 15;
    r.droppedDrums = 5;
    r.movedByOctaves = 10;
    r.capped = 2;
    r.cutShort = 7;
    r.otherInstrument = 40;
    r.zeroLength = 3;
    r.neverEnded = 1;
    r.stepsPerBeat = 4;
    r.waitMs = 125;
    r.quarterMicros = 500000;
    r.tempoSharePermille = 875;
    r.tempoChanges = 2;
    r.barBeats = 3;
    r.signatureSteps = 4;
    r.loopEnd = 1200;
    r.loopPlace = "bar 1 to bar 101 (the whole song)";
    r.movedOver = 20;
    r.thinned = 1;
    // These four were placed but never read, so the summary takes them off: 700 + 250 - 4 = 946 of
    // 1000, or 94.6%.
    r.struckAgain = 4;
    r.cutAtLoopEnd = 6;
    r.afterLoop = 8;
    // Given in milliseconds but reported in steps as well: -206 / 125 = -1.648, written as -1.6.
    // The start error below is in microseconds, and 4750 comes out as 4.8 ms.
    r.driftMs = -206;
    r.startErrorMicros = 4750;
    r.heldByPedal = 12;
    r.endedEarly = 30;
    r.piTracks = 1;
    EXPECT_EQ(summaryText(r, "song.mid", "out/song.song"),
              "song.mid -> out/song.song: 946 of 1000 notes placed (94.6%)\n"
              "Grid: 4 steps per quarter note, 125 ms per step (120.0 bpm); bars of 3 beats, 4 steps per beat\n"
              "Loop: bar 1 to bar 101 (the whole song)\n"
              "Tracks over 4096 events: 20 notes moved to an empty track, 1 note left out\n");
    EXPECT_EQ(reportText(r),
              "700 melody notes placed\n"
              "250 drum notes placed\n"
              "940 notes (94.0%) at their time with their own pitch\n"
              "Main tempo in force for 87.5% of the song\n"
              "2 tempo changes after the first tempo\n"
              "Loop from step 0 to step 1200\n"
              "4 melody notes struck again at the loop start\n"
              "6 notes cut at the loop end\n"
              "8 notes left out: they start at or after the loop end\n"
              "20 notes moved to an empty track: theirs held over 4096 events\n"
              "1 note left out, the quietest first: their track held over 4096 events\n"
              "30 notes dropped: the same key at the same step as a kept note\n"
              "15 notes dropped: beyond eight melody notes at one step\n"
              "5 drum notes dropped: a second sound of one drum group at one step\n"
              "10 notes moved by octaves into keys 0 to 95\n"
              "2 notes capped at 255 steps\n"
              "7 notes cut short by a later note on their track\n"
              "3 zero-length notes given one step\n"
              "1 never-ended note ended at the end of the file\n"
              "40 melody notes on a track with another program's wave\n"
              "Tempo rounding: the steps run -1.6 steps (-206 ms) from the beats by the end; notes keep their real time\n"
              "Note starts lie 4.8 ms from their steps on average\n"
              "12 notes held on by the sustain pedal\n"
              "30 melody notes ended where their instrument has died away\n"
              "1 melody track with the pi flag\n");
    // One of a kind is named in the singular; counts of 0 give no line.
    ArrangeReport one;
    one.notesRead = 1;
    one.drumsPlaced = 1;
    one.faithful = 1;
    one.tempoChanges = 1;
    one.barBeats = 1;
    one.signatureSteps = 1;
    one.stepsPerBeat = 1;
    EXPECT_EQ(summaryText(one, "a", "b"),
              "a -> b: 1 of 1 note placed (100.0%)\n"
              "Grid: 1 step per quarter note, 0 ms per step (0.0 bpm); bars of 1 beat, 1 step per beat\n"
              "Loop: \n");
    EXPECT_EQ(reportText(one),
              "1 drum note placed\n"
              "1 note (100.0%) at their time with their own pitch\n"
              "Main tempo in force for 0.0% of the song\n"
              "1 tempo change after the first tempo\n"
              "Loop from step 0 to step 0\n");
}

TEST(Arrange, TimeSignatureSetsTheBarAndTheLoop) {
    struct Case { int beats, unitPower; std::int32_t stepsPerBeat; const char* signature; const char* loopEnd; };
    // The note lasts 18 steps at four per quarter. Bars of 3/4 and 6/8 are 12 steps, so the loop
    // ends at 24, and a 2/2 bar is 16 steps, giving 32. At two steps per quarter the beat of 7/16
    // would be half a step, so the song falls back to 4/2: bars of 8 steps, a note of 9, an end at
    // 16.
    const Case cases[] = {{3, 2, 4, "3/4", "24"}, {6, 3, 4, "6/2", "24"}, {2, 1, 4, "2/8", "32"}, {7, 4, 2, "4/2", "16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        std::vector<SmfEvent> events{signature(0, c.beats, c.unitPower), program(0, 0, organ)};
        note(events, 0, 96 * 4 + 48, 0, 60);  // four and a half quarters
        ArrangeReport report;
        const Song song = arrangeAndRead(file({events}), report, grid(c.stepsPerBeat));
        EXPECT_EQ(song.settings.at("TimeSignature"), c.signature);
        EXPECT_EQ(song.settings.at("EndingBeat"), c.loopEnd);
    }
}

TEST(Arrange, FramesPerSecondDivisionUsesRealTime) {
    // 25 frames of 40 ticks: one tick is a millisecond; the wait stays that of 120 bpm.
    std::vector<SmfEvent> events{tempo(0, 1000000)};
    note(events, 0, 250, 0, 60);
    note(events, 1000, 1125, 0, 62);
    ArrangeReport report;
    // The high byte 0xE7 is -25 as a signed number, which marks frames per second, and 0x28 is 40
    // ticks per frame. Ticks are then fixed in time, so the tempo event of 60 bpm must change
    // nothing: tick 1000 is 1000 ms, or step 8.
    const Song song = arrangeAndRead(file({events}, static_cast<std::uint16_t>(0xE728)), report);
    EXPECT_EQ(report.waitMs, 125);
    const std::vector<SongNote> expected = {{0, 36, 2, piano(36), 6}, {8, 38, 1, piano(38), 6}};
    EXPECT_EQ(song.tracks[0], expected);
}

TEST(Arrange, EmptyFileGivesSixteenEmptyTracksAndOneBar) {
    ArrangeReport report;
    const Song song = arrangeAndRead(file({{}}), report);
    EXPECT_EQ(song.settings.at("EndingBeat"), "16");
    EXPECT_EQ(song.settings.at("Tempo"), "125");
    EXPECT_EQ(report.notesRead, 0);
    // The search is limited to position 0, so this tests that the summary begins with the line.
    // With no notes read the share is given as 100%, not as a division by zero.
    EXPECT_EQ(summaryText(report, "e.mid", "e.song").rfind("e.mid -> e.song: 0 of 0 notes placed (100.0%)\n", 0), 0U);
}

// The checks are those inside arrangeAndRead(), run on songs no one would write: overlapping
// notes, drums and melody mixed over 16 channels, tempo changes in the middle and keys from the
// whole MIDI range.
TEST(Arrange, RandomSongsKeepEveryTrackPlayable) {
    std::mt19937 random(7);
    // Uses the generator's raw numbers with a remainder. The standard fixes the output of mt19937
    // but not that of its distributions, so seed 7 gives the same songs with each library. Each
    // statement draws one number, which keeps the order of draws fixed too.
    const auto next = [&random](std::uint32_t range) { return static_cast<std::uint32_t>(random() % range); };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::vector<SmfEvent>> tracks(3);
        for (int i = 0; i < 600; ++i) {
            auto& events = tracks[next(3)];
            const std::uint32_t start = next(4000);
            const int channel = static_cast<int>(next(16));
            const int key = static_cast<int>(next(128));
            if (next(50) == 0) {
                events.push_back(tempo(start, 200000 + next(800000)));
                continue;
            }
            events.push_back(on(start, channel, key, static_cast<int>(1 + next(127))));
            // About one note in twenty gets no note-off, so notes left open until the end of the
            // file are covered as well.
            if (next(20) != 0) events.push_back(off(start + next(3000), channel, key));
        }
        ArrangeReport report;
        // Over the rounds the division runs from 24 to 214 ticks per quarter and the grid from 1
        // to 8 steps, so steps often fall between ticks.
        arrangeAndRead(file(tracks, static_cast<std::uint16_t>(24 + round * 10)), report, grid(1 + round % 8));
    }
}

// The payloads in the result are views into bytes, so bytes must live as long as the SmfFile is
// used. The tests below nest the calls in one expression, which keeps the temporary string alive
// until the arrangement is done. Storing the result of decoding a temporary would leave the views
// dangling.
SmfFile decode(const std::string& bytes) {
    SmfFile smf;
    std::string reason;
    EXPECT_TRUE(readSmf(bytes, smf, reason)) << reason;
    return smf;
}

namespace sb = smfbytes;

// The same three bytes as in tempo(), highest first, but for encoded files: 400000 is 0x061A80 and
// gives 06 1A 80.
std::string tempoBytes(std::uint32_t quarterMicros) {
    return sb::bytes({int(quarterMicros >> 16), int((quarterMicros >> 8) & 0xFF), int(quarterMicros & 0xFF)});
}

// The same kind of chord as above, but through the file reader. Tempo and signature stand in
// another track than the notes and must still apply to them: a 3/4 bar has 12 steps, so the loop
// ends at 12.
TEST(ArrangeMidiFile, ChordFromATempoTrackAndANoteTrackWithRunningStatus) {
    const std::string conductor = sb::meta(0, 0x51, tempoBytes(500000)) + sb::meta(0, 0x58, sb::bytes({3, 2, 24, 8})) + sb::endOfTrack();
    // Note-ons under running status, ended by note-ons of velocity 0.
    const std::string notes = sb::event(0, {0x90, 60, 100}) + sb::event(0, {64, 100}) + sb::event(0, {67, 100}) +
                              sb::event(96, {60, 0}) + sb::event(0, {64, 0}) + sb::event(0, {67, 0}) + sb::endOfTrack();
    ArrangeReport report;
    const Song song = arrangeAndRead(decode(sb::file(1, 96, {conductor, notes})), report);
    EXPECT_EQ(song.settings.at("Tempo"), "125");
    EXPECT_EQ(song.settings.at("TimeSignature"), "3/4");
    EXPECT_EQ(song.settings.at("EndingBeat"), "12");
    const std::int32_t keys[3] = {36, 40, 43};
    for (std::size_t t = 0; t < 3; ++t) {
        const std::vector<SongNote> expected = {{0, keys[t], 4, piano(keys[t]), 6}};
        EXPECT_EQ(song.tracks[t], expected);
    }
    EXPECT_EQ(report.melodyPlaced, 3);
}

TEST(ArrangeMidiFile, NineNoteChordAndEdgeNotesAreReported) {
    std::string body;
    // Velocities fall from 100 to 92, so the ninth key, MIDI 68, is the quietest and the one to be
    // dropped.
    for (int i = 0; i < 9; ++i) body += sb::event(0, {0x90, 60 + i, 100 - i});
    // The times are distances from the previous event: only the first release waits 192 ticks, and
    // the other eight follow at the same moment. The later notes therefore start at tick 192 and
    // after.
    for (int i = 0; i < 9; ++i) body += sb::event(i == 0 ? 192 : 0, {0x80, 60 + i, 0});
    body += sb::event(0, {0x91, 127, 90}) + sb::event(96, {0x81, 127, 0});  // moved down an octave
    body += sb::event(0, {0x91, 50, 90}) + sb::event(0, {0x81, 50, 0});     // zero length
    body += sb::event(0, {0x91, 52, 90}) + sb::endOfTrack(96 * 100);        // never ended: capped
    ArrangeReport report;
    const Song song = arrangeAndRead(decode(sb::file(0, 96, {body})), report);
    EXPECT_EQ(report.notesRead, 12);
    EXPECT_EQ(report.droppedCrowded, 1);
    EXPECT_EQ(report.movedByOctaves, 1);
    EXPECT_EQ(report.zeroLength, 1);
    EXPECT_EQ(report.neverEnded, 1);
    EXPECT_EQ(report.capped, 1);
    bool quietestPlaced = false;
    // Looks at step 0 alone, where the chord lies. MIDI 68 would appear there as key 44.
    for (const SongNote& n : melodyNotes(song)) quietestPlaced = quietestPlaced || (n.start == 0 && n.key == 68 - 24);
    EXPECT_FALSE(quietestPlaced);
}

TEST(ArrangeMidiFile, DamagedFilesThatStillDecodeArrangeSafely) {
    // A song with tempo, signature, controllers, drums and running status, then random bytes
    // changed: every file the reader still accepts must give a playable song text.
    std::string body = sb::meta(0, 0x51, tempoBytes(400000)) + sb::meta(0, 0x58, sb::bytes({6, 3, 24, 8})) +
                       sb::event(0, {0xB0, 7, 100}) + sb::event(0, {0xB0, 10, 20}) + sb::event(0, {0xC0, 40});
    for (int i = 0; i < 40; ++i) {
        body += sb::event(0, {0x90, 40 + i % 50, 30 + i}) + sb::event(0, {0x99, 35 + i % 20, 90});
        body += sb::event(static_cast<std::uint32_t>(10 + i * 7), {0x80, 40 + i % 50, 0}) + sb::event(0, {0x89, 35 + i % 20, 0});
    }
    const std::string original = sb::file(1, 120, {body + sb::endOfTrack(), sb::event(0, {0x91, 60, 100}) + sb::endOfTrack(5000)});
    std::mt19937 random(11);
    std::int32_t decoded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = original;
        // Damage starts after the first 14 bytes, the header chunk, so the file still names itself
        // as MIDI and the track data takes the changes. Two bytes are overwritten per round,
        // though a draw can hit the same place twice or write the value already there. The right
        // side is evaluated first, so the draws come in a fixed order.
        for (int k = 0; k < 2; ++k) damaged[14 + random() % (damaged.size() - 14)] = static_cast<char>(random() % 256);
        SmfFile smf;
        std::string reason;
        // A file the reader turns down is a valid outcome and is passed over. Only accepted files
        // go on to the arranger.
        if (!readSmf(damaged, smf, reason)) continue;
        ++decoded;
        SCOPED_TRACE(round);
        ArrangeReport report;
        arrangeAndRead(smf, report);
    }
    // Guards against an empty test: if the reader turned down nearly every file, the loop would
    // pass without having arranged much at all.
    EXPECT_GT(decoded, 50);
}

}  // namespace
