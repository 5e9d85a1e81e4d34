// What the user asks of the parts (transposition, the channels kept, a channel's wave, the drum
// channels), the drum parts a file marks itself, the signpost above each block, and the easier
// grid the summary names, on small MIDI files made byte by byte.

#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/Balance.h"
#include "converter/MidiFile.h"
#include "arranging.h"
#include "smfbytes.h"
#include "support/StrTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using converter::ArrangeOptions;
using converter::ArrangeReport;
using namespace smfbytes;
using arranging::Arranged;
using arranging::arrangeBytes;
using arranging::setting;

constexpr int quarter = 96;  // ticks; 120 bpm

std::string tempo120() { return meta(0, 0x51, bytes({0x07, 0xA1, 0x20})); }

// A note of one quarter on a channel (1 to 16), from delta ticks after the event before.
std::string noteOn(std::uint32_t delta, int channel, int key) {
    return event(delta, {0x90 + channel - 1, key, 100}) + event(quarter, {0x80 + channel - 1, key, 0});
}

std::string programChange(int channel, int program) { return event(0, {0xC0 + channel - 1, program}); }

// The GS message setting part x (0 to 15) to map mm (0: normal part, 1 or 2: drums).
std::string gsDrumPart(int part, int map) {
    return sysex(0, 0xF0, bytes({0x41, 0x10, 0x42, 0x12, 0x40, 0x10 | part, 0x15, map, 0x00, 0xF7}));
}

// The lines of text, each ended by lineEnd.
std::vector<std::string> lines(const std::string& text, const std::string& lineEnd = "\r\n") {
    std::vector<std::string> out;
    for (std::size_t from = 0, at; (at = text.find(lineEnd, from)) != std::string::npos; from = at + lineEnd.size())
        out.push_back(text.substr(from, at - from));
    return out;
}

// The note lines of each of the 16 blocks, and the comment line above each block.
struct Blocks {
    std::vector<std::vector<std::string>> notes;
    std::vector<std::string> signposts;
};

Blocks blocksOf(const std::string& text) {
    Blocks blocks;
    std::string last;
    bool inBlock = false;
    for (const std::string& line : lines(text)) {
        if (line == "track {") {
            blocks.notes.emplace_back();
            blocks.signposts.push_back(last.starts_with("# ") ? last.substr(2) : "");
            inBlock = true;
        } else if (line == "}") {
            inBlock = false;
        } else if (inBlock) {
            blocks.notes.back().push_back(line);
        }
        last = line;
    }
    EXPECT_EQ(blocks.notes.size(), 16U);
    blocks.notes.resize(16);
    blocks.signposts.resize(16);
    return blocks;
}

std::int32_t notesOn(const Blocks& blocks, std::size_t first, std::size_t last) {
    std::int32_t count = 0;
    for (std::size_t t = first; t <= last; ++t)
        for (const std::string& line : blocks.notes[t]) count += line.starts_with("R ") ? 0 : 1;
    return count;
}

converter::ChannelSet channels(std::initializer_list<int> numbers) {
    converter::ChannelSet set = 0;
    for (const int c : numbers) set = static_cast<converter::ChannelSet>(set | (1U << (c - 1)));
    return set;
}

// Middle C on channel 1 and a bass drum on channel 10, at once.
std::string melodyAndDrum() { return file(0, quarter, {tempo120() + noteOn(0, 1, 60) + noteOn(0, 10, 36) + endOfTrack()}); }

TEST(Parts, TransposeMovesTheMelodyAndLeavesTheDrums) {
    const Blocks plain = blocksOf(arrangeBytes(melodyAndDrum()).text);
    struct Case {
        std::int32_t semitones;
        std::string symbol;  // of the melody note
        std::int32_t moved;  // notes moved by octaves into keys 0 to 95
    };
    const Case cases[] = {{0, "C3", 0}, {5, "F3", 0}, {-13, "B1", 0}, {-40, "G#0", 1}, {127, "G7", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.semitones);
        ArrangeOptions options;
        options.transpose = c.semitones;
        const Arranged arranged = arrangeBytes(melodyAndDrum(), options);
        const Blocks blocks = blocksOf(arranged.text);
        ASSERT_EQ(blocks.notes[0].size(), 1U);
        EXPECT_TRUE(blocks.notes[0][0].starts_with(c.symbol + " : 4 : ")) << blocks.notes[0][0];
        EXPECT_EQ(arranged.report.movedByOctaves, c.moved);
        for (std::size_t t = 8; t < 16; ++t) EXPECT_EQ(blocks.notes[t], plain.notes[t]) << "track " << t + 1;
    }
}

TEST(Parts, OnlyTheChannelsKeptAreArranged) {
    const std::string song =
        file(0, quarter, {tempo120() + noteOn(0, 1, 60) + noteOn(0, 2, 64) + noteOn(0, 3, 67) + noteOn(0, 10, 36) + endOfTrack()});
    struct Case {
        converter::ChannelSet kept;
        std::int32_t melody;
        std::int32_t drums;
    };
    const Case cases[] = {
        {converter::allChannels, 3, 1},
        {channels({1, 3}), 2, 0},
        {channels({10}), 0, 1},
        {channels({4, 5, 6}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        ArrangeOptions options;
        options.channels = c.kept;
        const Arranged arranged = arrangeBytes(song, options);
        const Blocks blocks = blocksOf(arranged.text);
        EXPECT_EQ(notesOn(blocks, 0, 7), c.melody);
        EXPECT_EQ(notesOn(blocks, 8, 15), c.drums);
        // Notes of the channels left out are not counted as read, so the share placed stays whole.
        EXPECT_EQ(arranged.report.notesRead, c.melody + c.drums);
    }
}

TEST(Parts, AChannelsWaveReplacesThatOfItsProgram) {
    // An organ, whose notes hold their level.
    const std::string song = file(0, quarter, {tempo120() + programChange(1, 16) + programChange(2, 16) + noteOn(0, 1, 60) +
                                               noteOn(0, 2, 64) + endOfTrack()});
    ArrangeOptions options;
    options.waves[1] = 5;
    const Arranged arranged = arrangeBytes(song, options);
    EXPECT_EQ(setting(arranged.text, "Instrument1"), support::toString(converter::waveForProgram(16)));
    EXPECT_EQ(setting(arranged.text, "Instrument2"), "5");
    const Blocks blocks = blocksOf(arranged.text);
    ASSERT_EQ(blocks.notes[1].size(), 2U);  // a rest while channel 1 plays, then its note
    // The part is balanced for the wave it plays.
    EXPECT_EQ(blocks.notes[1][1], "E3 : 4 : " + support::toString(converter::melodyVolume(converter::keyedVolume(203, 64), 16, 5)) + " : 6");
    EXPECT_EQ(blocks.signposts[1], "Track 2: channel 2 Drawbar Organ; wave 5 (dull clear)");
    EXPECT_EQ(arranged.report.otherInstrument, 0);
}

TEST(Parts, DrumChannelsAsTheFileMarksThemOrAsAsked) {
    struct Case {
        std::string name;
        std::string before;  // events before the notes, on channels 2, 3 and 10
        std::optional<converter::ChannelSet> drums;
        std::int32_t drumNotes;  // of the three notes on channels 2, 3 and 10
    };
    const Case cases[] = {
        {"channel 10 by default", "", std::nullopt, 1},
        {"GS: part 2 a drum map", gsDrumPart(2, 1), std::nullopt, 2},
        {"GS: part 0 (channel 10) a normal part", gsDrumPart(0, 0), std::nullopt, 0},
        {"GS: part 3 on drum map 2", gsDrumPart(3, 2), std::nullopt, 2},
        {"GS: part A is channel 11", gsDrumPart(0xA, 1), std::nullopt, 1},
        {"another maker's message", sysex(0, 0xF0, bytes({0x43, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 1, 0, 0xF7})), std::nullopt, 1},
        {"XG: bank 127 on channel 3", event(0, {0xB2, 0, 127}), std::nullopt, 2},
        {"XG: bank 127, then bank 0", event(0, {0xB2, 0, 127}) + event(0, {0xB2, 0, 0}), std::nullopt, 1},
        {"asked: channel 2 alone", gsDrumPart(3, 1), channels({2}), 1},
        {"asked: channels 2 and 10", "", channels({2, 10}), 2},
        {"asked: none", event(0, {0xB2, 0, 127}), converter::ChannelSet{0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song =
            file(0, quarter, {tempo120() + c.before + noteOn(0, 2, 38) + noteOn(0, 3, 42) + noteOn(0, 10, 36) + endOfTrack()});
        ArrangeOptions options;
        options.drums = c.drums;
        const Blocks blocks = blocksOf(arrangeBytes(song, options).text);
        EXPECT_EQ(notesOn(blocks, 8, 15), c.drumNotes);
        EXPECT_EQ(notesOn(blocks, 0, 7), 3 - c.drumNotes);
    }
}

// A song of two melody channels, a second program on the first, and three drums.
std::string band() {
    std::string events = tempo120() + programChange(1, 0) + programChange(2, 33) + programChange(10, 32);
    events += noteOn(0, 1, 60) + noteOn(0, 2, 40) + noteOn(0, 10, 36) + noteOn(0, 10, 38) + noteOn(0, 10, 42);
    events += programChange(1, 4) + noteOn(0, 1, 62) + noteOn(0, 10, 36) + noteOn(0, 10, 91);
    return file(0, quarter, {events + endOfTrack()});
}

TEST(Parts, SignpostsNameTheChannelsInstrumentsAndSoundOfEachBlock) {
    const auto wave = [](int program) {
        const std::int32_t w = converter::waveForProgram(program);
        return support::toString(w);
    };
    const Blocks game = blocksOf(arrangeBytes(band()).text);
    const std::vector<std::string> expected = {
        "Track 1: channel 1 Acoustic Grand Piano, Electric Piano 1; wave " + wave(0) + " (mellow clear)",
        "Track 2: channel 2 Electric Bass (finger); wave " + wave(33) + " (mellow clear)",
        "Track 3: empty; wave " + wave(0) + " (mellow clear)",
    };
    for (std::size_t t = 0; t < expected.size(); ++t) EXPECT_EQ(game.signposts[t], expected[t]);
    EXPECT_EQ(game.signposts[8], "Track 9: channel 10 Jazz kit: Bass Drum 1; the game's bass drum (sample 0)");
    EXPECT_EQ(game.signposts[10], "Track 11: channel 10 Jazz kit: Closed Hi-Hat; the game's closed hi-hat (sample 5)");
    EXPECT_EQ(game.signposts[13], "Track 14: channel 10 Jazz kit: key 91; the game's percussion (sample 8)");
    EXPECT_EQ(game.signposts[15], "Track 16: empty; silent in the game");

    ArrangeOptions editor;
    editor.target = converter::Target::editor;
    const Arranged forEditor = arrangeBytes(band(), editor);
    const Blocks blocks = blocksOf(forEditor.text);
    EXPECT_EQ(blocks.signposts[8], "Track 9: channel 10 Jazz kit: Bass Drum 1; sample " +
                                       setting(forEditor.text, "Instrument9") + " (like Acoustic Bass Drum)");
    EXPECT_EQ(blocks.signposts[15], "Track 16: channel 10 Jazz kit: key 91; sample " + setting(forEditor.text, "Instrument16") +
                                        " (mid hit, rings 0.2 s)");
}

// One beat of sixteenths and triplets at 120 bpm: 12 steps per beat place them all.
std::string sixteenthsAndTriplets() {
    std::string events = tempo120();
    std::uint32_t at = 0;
    int key = 60;
    for (const std::uint32_t tick : {0U, 24U, 32U, 48U, 64U, 72U}) {
        events += event(tick - at, {0x90, key, 100}) + event(8, {0x80, key, 0});
        at = tick + 8;
        ++key;
    }
    return file(0, quarter, {events + endOfTrack()});
}

TEST(Parts, AFineGridChosenNamesTheNextEasierGridAndItsCost) {
    const Arranged fine = arrangeBytes(sixteenthsAndTriplets());
    // On 8 steps of 63 ms the starts 0, 125, 166.7, 250, 333.3 and 375 ms fall on 0, 126, 189,
    // 252, 315 and 378: 0 + 1 + 22.3 + 2 + 18.3 + 3 = 46.7 ms, 7.8 ms each on average.
    const std::string summary = converter::summaryText(fine.report, "a.mid", "a.song");
    ASSERT_EQ(lines(summary, "\n").size(), 4U);
    EXPECT_EQ(lines(summary, "\n")[1], "Grid: 12 steps per quarter note, 42 ms per step (120.0 bpm); bars of 4 beats, 12 steps per beat");
    EXPECT_EQ(lines(summary, "\n")[2], "--steps-per-beat 8 gives an easier grid, with notes 8 ms from their time on average");
    // A grid asked for, or one of 8 steps or fewer, needs no such word.
    ArrangeOptions asked;
    asked.stepsPerBeat = 12;
    EXPECT_EQ(converter::summaryText(arrangeBytes(sixteenthsAndTriplets(), asked).report, "a.mid", "a.song").find("easier"),
              std::string::npos);
    EXPECT_EQ(converter::summaryText(arrangeBytes(melodyAndDrum()).report, "a.mid", "a.song").find("easier"),
              std::string::npos);
}

TEST(Parts, ARingingProgramsNotesHoldOnIntoTheSilenceAfterThem) {
    // Two quarter notes of one channel with rests between: the harp (program 46) sounds on for
    // 1.94 s after a note ends, 16 steps of 125 ms, as far as the rest lets it; the piano's short
    // release leaves its notes as written. The last note of the song holds on no further than it
    // sounds, so the song keeps its length.
    struct Case { int program; int restQuarters; const char* first; const char* second; int held; };
    const Case cases[] = {
        {46, 8, "C3 : 20 : ", "C3 : 4 : ", 1},
        {46, 2, "C3 : 12 : ", "C3 : 4 : ", 1},
        {46, 0, "C3 : 4 : ", "C3 : 4 : ", 0},
        {0, 8, "C3 : 4 : ", "C3 : 4 : ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.program) + " " + std::to_string(c.restQuarters));
        const auto rest = static_cast<std::uint32_t>(c.restQuarters * quarter);
        const Arranged a = arrangeBytes(file(0, quarter, {tempo120() + programChange(1, c.program) + noteOn(0, 1, 60) +
                                                          noteOn(rest, 1, 60) + endOfTrack()}));
        const std::size_t block = a.text.find("track {\r\n");
        ASSERT_NE(block, std::string::npos);
        std::vector<std::string> notes;
        for (const std::string& line : lines(a.text.substr(block, a.text.find('}', block) - block)))
            if (line.rfind("C3 : ", 0) == 0) notes.push_back(line);
        ASSERT_EQ(notes.size(), 2U) << a.text;
        EXPECT_EQ(notes[0].rfind(c.first, 0), 0U) << notes[0];
        EXPECT_EQ(notes[1].rfind(c.second, 0), 0U) << notes[1];
        EXPECT_EQ(a.report.heldOn, c.held);
        EXPECT_EQ(a.report.melodyPlaced, 2);
    }
}

TEST(Parts, ANoteLongerThanTheFileHoldsIsCarriedOnWhereItsInstrumentHolds) {
    // A note of 100 quarters, 400 steps: an organ (program 19) holds, so a second note at its key
    // carries it on from step 255 to its end, or to a note of the track that comes before; a
    // nylon guitar (program 24) dies away, and its note stays cut at 255 steps.
    struct Case { int program; int laterQuarters; std::vector<std::string> notes; int carried; };
    const Case cases[] = {
        {19, 0, {"C3 : 255 : ", "C3 : 145 : "}, 1},
        {19, 70, {"C3 : 255 : ", "C3 : 25 : ", "E3 : 4 : "}, 1},
        {24, 0, {"C3 : 255 : "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.program) + " " + std::to_string(c.laterQuarters));
        std::string events = tempo120() + programChange(1, c.program) + event(0, {0x90, 60, 100});
        if (c.laterQuarters > 0)
            events += noteOn(static_cast<std::uint32_t>(c.laterQuarters * quarter), 1, 64) +
                      event(static_cast<std::uint32_t>((100 - c.laterQuarters - 1) * quarter), {0x80, 60, 0});
        else
            events += event(100 * quarter, {0x80, 60, 0});
        const Arranged a = arrangeBytes(file(0, quarter, {events + endOfTrack()}));
        const Blocks blocks = blocksOf(a.text);
        std::vector<std::string> notes;
        for (const std::string& line : blocks.notes[0])
            if (!line.starts_with("R ")) notes.push_back(line);
        ASSERT_EQ(notes.size(), c.notes.size()) << a.text;
        for (std::size_t n = 0; n < notes.size(); ++n) EXPECT_EQ(notes[n].rfind(c.notes[n], 0), 0U) << notes[n];
        EXPECT_EQ(a.report.carried, c.carried);
        EXPECT_EQ(a.report.capped, 1);
    }
}

TEST(Parts, NotesSpreadOverManyTracksArrangeAsInOneTrack) {
    // A run of notes, each ending as the next begins, taken in turn by 3 or by 40 tracks (more
    // than are kept in a row; the tracks then sound through a heap). The notes of one turn share
    // their key: an end and a start that meet at one tick in different tracks come in track
    // order, else the start would come first and its note end at once.
    constexpr int notes = 120;
    constexpr std::uint32_t half = quarter / 2;
    for (const int trackCount : {3, 40}) {
        SCOPED_TRACE(trackCount);
        const auto key = [trackCount](int n) { return 40 + n / trackCount % 40; };
        std::string one = tempo120();
        std::vector<std::string> bodies(static_cast<std::size_t>(trackCount), "");
        std::vector<std::uint32_t> last(bodies.size(), 0);
        bodies[0] = tempo120();
        for (int n = 0; n < notes; ++n) {
            const auto t = static_cast<std::size_t>(n % trackCount);
            const auto start = static_cast<std::uint32_t>(n) * half;
            one += event(0, {0x90, key(n), 100}) + event(half, {0x80, key(n), 0});
            bodies[t] += event(start - last[t], {0x90, key(n), 100}) + event(half, {0x80, key(n), 0});
            last[t] = start + half;
        }
        for (std::string& body : bodies) body += endOfTrack();
        const Arranged alone = arrangeBytes(file(1, quarter, {one + endOfTrack()}));
        const Arranged spread = arrangeBytes(file(1, quarter, bodies));
        EXPECT_EQ(spread.report.zeroLength, 0);
        EXPECT_EQ(blocksOf(spread.text).notes, blocksOf(alone.text).notes);
    }
}

}  // namespace
