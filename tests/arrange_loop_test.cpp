// Loops from the file's marks and from what is asked, the game's drum tracks and the cap of 4096
// events per track, on small MIDI files made byte by byte.

#include "converter/Arranger.h"
#include "converter/Summary.h"
#include "converter/Loops.h"
#include "converter/MidiFile.h"
#include "arranging.h"
#include "smfbytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using converter::ArrangeOptions;
using converter::ArrangeReport;
using namespace smfbytes;
using arranging::Arranged;
using arranging::arrangeBytes;
using arranging::setting;

constexpr int quarter = 96;  // ticks; 120 bpm, four steps of 125 ms per quarter: a bar is 16 steps
constexpr int bar = 4 * quarter;

std::string marker(std::uint32_t delta, const std::string& what) { return meta(delta, 0x06, what); }
std::string controller(std::uint32_t delta, int number, int value) { return event(delta, {0xB0, number, value}); }

// What each "track {" block of a song text holds, up to its "}".
std::vector<std::string> trackBlocks(const std::string& text) {
    std::vector<std::string> blocks;
    const std::string open = "track {\r\n";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
        blocks.push_back(text.substr(at + open.size(), text.find('}', at) - at - open.size()));
    return blocks;
}

// Eight bars of quarter notes, an eighth long, on the second track; the events of first (each
// delta from the one before) in the first track, after the tempo; those of third in a third.
std::string song(const std::string& first, const std::string& third = "") {
    std::string notes;
    for (int beat = 0; beat < 32; ++beat)
        notes += event(beat == 0 ? 0 : quarter / 2, {0x90, 60, 100}) + event(quarter / 2, {0x80, 60, 0});
    return file(1, quarter, {meta(0, 0x51, bytes({0x07, 0xA1, 0x20})) + first + endOfTrack(),
                             notes + endOfTrack(quarter / 2), third + endOfTrack()});
}

TEST(Loops, MarksOfEachKindGiveTheirLoop) {
    struct Case {
        const char* what;
        std::string first, second;
        bool marks;
        int start, end;  // steps
        const char* place;
    };
    const std::string markers = marker(2 * bar, "loopStart") + marker(4 * bar, "loopEnd");
    const Case cases[] = {
        {"markers", markers, "", true, 32, 96, "bar 3 to bar 7 (loopStart/loopEnd markers)"},
        {"markers in any case", marker(2 * bar, "LOOPSTART") + marker(4 * bar, "LoopEnd"), "", true, 32, 96, nullptr},
        {"cue points", meta(2 * bar, 0x07, "loopStart") + meta(4 * bar, 0x07, "loopEnd"), "", true, 32, 96, nullptr},
        {"an end alone loops from the start", marker(6 * bar, "loopEnd"), "", true, 0, 96, "bar 1 to bar 7 (loopStart/loopEnd markers)"},
        {"a start alone loops to the latest end of a track", marker(2 * bar, "loopStart"), "", true, 32, 128, nullptr},
        {"brackets in the first track", meta(2 * bar, 0x01, "[") + meta(4 * bar, 0x01, "]"), "", true, 32, 96,
         "bar 3 to bar 7 ([ and ] text events)"},
        {"brackets in another track are no marks", "", meta(0, 0x01, "["), true, 0, 128, "bar 1 to bar 9 (the whole song)"},
        {"song loop controllers", controller(2 * bar, 118, 0) + controller(4 * bar, 119, 127), "", true, 32, 96, nullptr},
        {"a song loop counted is no endless loop", controller(2 * bar, 118, 3), "", true, 0, 128, nullptr},
        {"track loop controllers", controller(2 * bar, 116, 127) + controller(4 * bar, 117, 127), "", true, 32, 96, nullptr},
        {"controller 111", controller(2 * bar, 111, 0), "", true, 32, 128, "bar 3 to bar 9 (controller 111)"},
        {"controller 111 beside 110", controller(2 * bar, 111, 0) + controller(0, 110, 0), "", true, 0, 128, nullptr},
        {"markers before controller 111", controller(bar, 111, 0) + marker(bar, "loopStart") + marker(4 * bar, "loopEnd"), "", true, 32, 96, nullptr},
        {"--no-loop-marks", markers, "", false, 0, 128, "bar 1 to bar 9 (the whole song)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangeOptions options;
        options.loopMarks = c.marks;
        const Arranged a = arrangeBytes(song(c.first, c.second), options);
        EXPECT_EQ(a.report.problem, "");
        EXPECT_EQ(a.report.loopNote, "");
        EXPECT_EQ(setting(a.text, "StartingBeat"), std::to_string(c.start));
        EXPECT_EQ(setting(a.text, "EndingBeat"), std::to_string(c.end));
        if (c.place != nullptr) {
            EXPECT_EQ(a.report.loopPlace, c.place);
        }
    }
}

TEST(Loops, BadMarksGiveANoteAndTheWholeSong) {
    const std::string backwards = marker(4 * bar, "loopEnd") + marker(2 * bar, "loopStart");  // end first
    const Arranged a = arrangeBytes(song(backwards));
    EXPECT_EQ(a.report.loopNote, "the loop end mark is not after the loop start (loopStart/loopEnd markers): the whole song loops");
    EXPECT_EQ(setting(a.text, "StartingBeat"), "0");
    EXPECT_EQ(setting(a.text, "EndingBeat"), "128");
    const Arranged late = arrangeBytes(song(marker(8 * bar, "loopStart")));
    EXPECT_EQ(late.report.loopNote, "the loop start mark is at the song's end (loopStart/loopEnd markers): the whole song loops");
}

TEST(Loops, EveryPassSoundsTheSame) {
    // A long note across the loop start (bar 3) is struck again there; one across the loop end
    // (bar 7) is cut there; a note after the loop end is left out.
    std::string held = event(2 * bar - quarter, {0x91, 72, 100}) + event(2 * quarter, {0x81, 72, 0}) +
                       event(4 * bar - 2 * quarter, {0x91, 74, 100}) + event(2 * quarter, {0x81, 74, 0});
    const std::string markers = marker(2 * bar, "loopStart") + marker(4 * bar, "loopEnd");
    const Arranged a = arrangeBytes(song(markers, held));
    EXPECT_EQ(a.report.struckAgain, 1);
    EXPECT_EQ(a.report.cutAtLoopEnd, 1);
    EXPECT_EQ(a.report.afterLoop, 8);  // the quarter notes of bars 7 and 8
    // Key 72 is C4 (Organya key 48): 4 steps before the loop start, 4 from it.
    EXPECT_NE(a.text.find("track {\r\nR : 28\r\nC4 : 4 : "), std::string::npos) << a.text;
    EXPECT_NE(a.text.find("\r\nC4 : 4 : "), a.text.rfind("\r\nC4 : 4 : "));
    EXPECT_NE(a.text.find("D4 : 4 : "), std::string::npos);  // 92 to 100, cut at 96
}

TEST(Loops, AskedLoopsInBarsBeatsAndSeconds) {
    struct Case { const char* loop; bool marks; int start, end; const char* problem; };
    const Case cases[] = {
        {"3-7", true, 32, 96, ""},
        {"3.3-7", true, 40, 96, ""},
        {"2s-6s", true, 16, 48, ""},
        {"3-", false, 32, 128, ""},
        {"-7", false, 0, 96, ""},
        {"2-", true, 16, 96, ""},  // the end from the markers
        {"1-9", true, 0, 128, ""},
        {"1-10", true, 0, 0, "--loop: the song ends at bar 9 (16.0 s)"},
        {"9-", true, 0, 0, "--loop: the song ends at bar 9 (16.0 s)"},
        {"5-3", true, 0, 0, "--loop: the loop end does not come after its start"},
        {"3.5-7", true, 0, 0, "--loop: bar 3 has no beat 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        ArrangeOptions options;
        ASSERT_TRUE(converter::parseLoop(c.loop, options.loop));
        options.loopMarks = c.marks;
        const Arranged a = arrangeBytes(song(marker(2 * bar, "loopStart") + marker(4 * bar, "loopEnd")), options);
        EXPECT_EQ(a.report.problem, c.problem);
        if (*c.problem != '\0') {
            EXPECT_EQ(a.text, "");
            continue;
        }
        EXPECT_EQ(setting(a.text, "StartingBeat"), std::to_string(c.start));
        EXPECT_EQ(setting(a.text, "EndingBeat"), std::to_string(c.end));
    }
    converter::LoopRequest request;
    for (const char* bad : {"", "-", "3", "a-b", "3.-5", "3..2-5", "0-5", "3.0-5", "-3s-5", "1e3-", "3s5-"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(converter::parseLoop(bad, request));
    }
}

TEST(GameTracks, EachDrumPlaysOnTheTrackOfItsSoundAndTracks15And16StayEmpty) {
    struct Case { int key; int track; };  // track 9..14
    const Case cases[] = {{36, 9}, {38, 10}, {42, 11}, {46, 10}, {45, 13}, {39, 14}, {49, 12}, {75, 12}, {56, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string hits = event(0, {0x99, c.key, 100}) + event(quarter, {0x89, c.key, 0}) + endOfTrack();
        const Arranged game = arrangeBytes(file(0, quarter, {hits}));
        const std::vector<std::string> blocks = trackBlocks(game.text);
        ASSERT_EQ(blocks.size(), 16U);
        for (int t = 9; t <= 16; ++t) EXPECT_EQ(!blocks[static_cast<std::size_t>(t - 1)].empty(), t == c.track) << t;
    }
    const Arranged game = arrangeBytes(song(""));
    const char* sounds[] = {"0", "2", "5", "6", "4", "8"};
    for (int t = 9; t <= 14; ++t) EXPECT_EQ(setting(game.text, "Instrument" + std::to_string(t)), sounds[t - 9]);
    for (int t = 1; t <= 16; ++t) EXPECT_EQ(setting(game.text, "Pi" + std::to_string(t)), "false");
}

TEST(GameTracks, TheTr808KitPlaysItsHiHatsOnTheOpenHiHat) {
    // Closed, pedal and open hi-hat a quarter apart, or all at one step, struck with the TR-808
    // kit (program 25) or the standard kit: tracks 10 to 12 (snare, closed and open hi-hat). At
    // one step the loudest keeps the open hi-hat and the others fall back to their own sounds.
    // The TR-808's volumes are 64 (4 dB) above the standard kit's.
    struct Case { int kit; bool together; const char* snare; const char* closed; const char* open; };
    const Case cases[] = {
        {25, false, "", "", "A3 : 4 : 197 : 6\r\nA3 : 4 : 166 : 6\r\nEb3 : 4 : 183 : 6\r\n"},
        {0, false, "R : 8\r\nC3 : 4 : 84 : 6\r\n", "Eb3 : 4 : 203 : 6\r\nA2 : 8 : 180 : 6\r\n", ""},
        {25, true, "C3 : 4 : 148 : 6\r\n", "A2 : 4 : 244 : 6\r\n", "A3 : 4 : 197 : 6\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kit) + (c.together ? " together" : ""));
        const std::uint32_t gap = c.together ? 0 : quarter;
        const std::string hits = event(0, {0xC9, static_cast<std::uint8_t>(c.kit)}) + event(0, {0x99, 42, 100}) +
                                 event(gap, {0x99, 44, 90}) + event(gap, {0x99, 46, 80}) + event(quarter, {0x89, 42, 0}) +
                                 event(0, {0x89, 44, 0}) + event(0, {0x89, 46, 0}) + endOfTrack();
        const Arranged game = arrangeBytes(file(0, quarter, {hits}));
        const std::vector<std::string> blocks = trackBlocks(game.text);
        ASSERT_EQ(blocks.size(), 16U);
        EXPECT_EQ(game.report.droppedDrums, 0);
        EXPECT_EQ(blocks[9], c.snare);
        EXPECT_EQ(blocks[10], c.closed);
        EXPECT_EQ(blocks[11], c.open);
    }
    // A TR-808 snare struck as loud as can be stays at the top volume, 254.
    const std::string snare = event(0, {0xC9, 25}) + event(0, {0x99, 38, 127}) + event(quarter, {0x89, 38, 0}) + endOfTrack();
    EXPECT_EQ(trackBlocks(arrangeBytes(file(0, quarter, {snare})).text)[9], "Eb2 : 4 : 254 : 6\r\n");
}

TEST(GameTracks, TwoKeysOfOneTrackAtOneStepShareItByTheNextClosestSound) {
    // Crash and open hi-hat struck together: the louder keeps the open hi-hat track, the other
    // takes its next closest sound; an open hi-hat and a closed one each keep their own.
    const std::string hits = event(0, {0x99, 46, 110}) + event(0, {0x99, 49, 90}) + event(0, {0x99, 42, 100}) +
                             event(quarter, {0x89, 46, 0}) + event(0, {0x89, 49, 0}) + event(0, {0x89, 42, 0}) +
                             endOfTrack();
    const Arranged a = arrangeBytes(file(0, quarter, {hits}));
    EXPECT_EQ(a.report.drumsPlaced, 3);
    EXPECT_EQ(a.report.droppedDrums, 0);
}

TEST(GameTracks, NoTrackHoldsMoreThan4096Events) {
    // 5000 sixteenths of one key on one channel, and 5000 hi-hats, every fourth quieter.
    std::string melody, drums;
    for (int i = 0; i < 5000; ++i) {
        melody += event(i == 0 ? 0 : 12, {0x90, 60, 100}) + event(12, {0x80, 60, 0});
        drums += event(i == 0 ? 0 : 12, {0x99, 42, i % 4 == 0 ? 40 : 100}) + event(12, {0x89, 42, 0});
    }
    const std::string bytes = file(1, quarter, {melody + endOfTrack(), drums + endOfTrack()});
    for (const auto target : {converter::Target::game, converter::Target::editor}) {
        ArrangeOptions options;
        options.stepsPerBeat = 4;
        options.target = target;
        const Arranged a = arrangeBytes(bytes, options);
        std::size_t most = 0;
        for (std::size_t at = a.text.find("track {"); at != std::string::npos; at = a.text.find("track {", at + 1)) {
            const std::string block = a.text.substr(at, a.text.find('}', at) - at);
            std::size_t notes = 0;
            for (std::size_t line = block.find(" : "); line != std::string::npos; line = block.find("\r\n", line + 1))
                if (block.compare(line + 2, 4, "R : ") != 0 && block.find(" : ", line) != std::string::npos) ++notes;
            most = std::max(most, notes);
        }
        EXPECT_LE(most, 4097U);  // the count above also sees the block's first line
        if (target == converter::Target::game) {
            EXPECT_EQ(a.report.movedOver, 5000 - 4096);  // the melody to an empty melody track
            EXPECT_EQ(a.report.thinned, 5000 - 4096);    // the hi-hats have no other track
        } else {
            EXPECT_EQ(a.report.movedOver, 2 * (5000 - 4096));
            EXPECT_EQ(a.report.thinned, 0);
        }
        EXPECT_NE(converter::summaryText(a.report, "in", "out").find("Tracks over 4096 events: "), std::string::npos);
    }
}

}  // namespace
