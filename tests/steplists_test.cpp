// Step lists in a song text: with "StepLists = true" a note's volume and panning fields list one
// value per step, and each further step becomes an event of its own (pitch FF, length 1).
// Without the setting every field reads as before, whatever it holds.
#include "compiler/Organya.h"
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using compiler::Organya;

namespace {

const std::string listsOn = "StepLists = true\nFrequency1 = 1000\n";

std::string song(const std::string& header, const std::string& lines) {
    return header + "track {\n" + lines + "\n}\n";
}

Organya read(const std::string& text) {
    Organya org;
    org.fromString(text);
    return org;
}

// The note data of the song's file: everything after the 114 header bytes, as hex text.
std::string noteData(const std::string& text) {
    return read(text).toHex().substr(2 * 114);
}

// One byte array of track 1's note data (1 pitches, 2 lengths, 3 volumes, 4 panning).
std::vector<std::int32_t> array(const std::string& text, std::size_t which) {
    const Organya org = read(text);
    const std::string hex = org.toHex().substr(2 * 114);
    const std::size_t events = org.getTracks()[0].entryCount();
    std::vector<std::int32_t> values;
    const std::size_t from = 8 * events + 2 * events * (which - 1);
    for (std::size_t i = 0; i < events; ++i) values.push_back(std::stoi(hex.substr(from + 2 * i, 2), nullptr, 16));
    return values;
}

}  // namespace

TEST(StepLists, WrittenListsReadBackStepByStep) {
    for (const fixtures::StepListCase& c : fixtures::stepListCases) {
        SCOPED_TRACE(c.text);
        const std::string length = std::to_string(c.values.size());
        EXPECT_EQ(array(song(listsOn, "C5 : " + length + " : " + c.text + " : 6"), 3), c.values);
        EXPECT_EQ(array(song(listsOn, "C5 : " + length + " : 200 : " + c.text), 4), c.values);
    }
}

// A decaying note, a swell and a pan sweep, byte for byte: each further step is an event of
// pitch FF and length 1 at the next step, 255 where its list says nothing.
TEST(StepLists, EventsOfNotesWithLists) {
    EXPECT_EQ(noteData(song(listsOn, "C5 : 4 : 200>50*4 : 6\nE5 : 2 : 40,. : 0,12\nR : 1\nG5 : 1 : 100 : 3")),
              "00000000" "01000000" "02000000" "03000000" "04000000" "05000000" "07000000"  // positions
              "3C" "FF" "FF" "FF" "40" "FF" "43"                                           // pitches
              "04" "01" "01" "01" "02" "01" "01"                                           // lengths
              "C8" "96" "64" "32" "28" "FF" "64"                                           // volumes
              "06" "FF" "FF" "FF" "00" "0C" "03");                                         // panning
    EXPECT_EQ(read(song(listsOn, "C5 : 4 : 200>50*4 : 6")).toHex().substr(2 * 22, 4), "0400");  // events counted
}

TEST(StepLists, LengthAndTheLongerListDecideTheEvents) {
    struct Case { const char* line; std::size_t events; };
    const Case cases[] = {
        {"C5 : 2 : 1,2,3,4", 2},          // the note ends before the list
        {"C5 : 8 : 1,2 : 3,4,5", 3},      // the longer list counts, the shorter leaves 255
        {"C5 : 0 : 1,2,3", 1},            // a note of length 0 writes its own event only
        {"C5 : -3 : 1,2,3", 1},
        {"C5 : 6 : .*6", 6},
        {"C5 : 300 : 0*300", 300},        // the length byte keeps 8 bits, the steps all count
        {"C5 : 4", 1},                    // no list at all
        {"C5 : 4 : 200*1 : 6>6*1", 1},    // lists of one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(read(song(listsOn, c.line)).getTracks()[0].entryCount(), c.events);
    }
}

// Entries of no list form take one step each and read as a plain field reads them.
TEST(StepLists, UnreadableEntriesAreOneStepEach) {
    EXPECT_EQ(array(song(listsOn, "C5 : 6 : 200,abc,12x,,5>2,*3"), 3), (std::vector<std::int32_t>{200, 0, 12, 0, 5, 0}));
    EXPECT_EQ(array(song(listsOn, "C5 : 3 : -1,300,. : 6"), 3), (std::vector<std::int32_t>{255, 44, 255}));
}

// Without "StepLists = true" (or with another value) a field is read as a number up to its
// first other character, so a song text with lists gives an older reader each note's first
// value; a single value is the same note either way.
TEST(StepLists, SwitchedOnOnlyByTheHeader) {
    const std::string lines = "C5 : 4 : 200>50*4 : 0,12\nD5 : 2 : 180*2 : 6\nE5 : 1 : 120 : 3";
    for (const std::string header : {"", "StepLists = false\n", "StepLists = yes\n", "  StepLists = true\n"}) {
        SCOPED_TRACE(header);
        EXPECT_EQ(read(song(header, lines)).getStepLists(), false);
        EXPECT_EQ(array(song(header, lines), 3), (std::vector<std::int32_t>{200, 180, 120}));
        EXPECT_EQ(array(song(header, lines), 4), (std::vector<std::int32_t>{0, 6, 3}));
    }
    for (const std::string header : {"StepLists = true\n", "steplists=1\n", "STEPLISTS = TRUE\n"}) {
        SCOPED_TRACE(header);
        EXPECT_TRUE(read(song(header, lines)).getStepLists());
        EXPECT_EQ(read(song(header, lines)).getTracks()[0].entryCount(), 7u);
    }
    const std::string single = "C5 : 4 : 200 : 6\nD5 : 2 : 12x : 3\nE5 : 1\nR : 2 : 1,2 : 3\nF5 : 2 :  : ";
    EXPECT_EQ(read(song(listsOn, single)).toHex(), read(song("Frequency1 = 1000\n", single)).toHex());
}

// The track limit counts events; a track past it is still read (and refused when written)
// without keeping the values of steps it could never write.
TEST(StepLists, TrackLimitCountsEvents) {
    EXPECT_EQ(read(song(listsOn, "C5 : 65535 : 0*65535")).getTracks()[0].entryCount(), 65535u);
    EXPECT_GT(read(song(listsOn, "C5 : 65535 : 0*65535\nC5 : 2 : 0,0")).getTracks()[0].entryCount(), 65535u);
    std::string many;
    for (int i = 0; i < 200; ++i) many += "C5 : 2000000000 : 0*2000000000\n";
    EXPECT_GT(read(song(listsOn, many)).getTracks()[0].entryCount(), 65535u);

    testkit::TempDir dir;
    testkit::writeFile(dir.file("long.song"), song(listsOn, "C5 : 60000 : 1*60000\nD5 : 6000 : 2>3*6000"));
    testkit::RunOptions options;
    options.workDir = dir.path();
    const auto result = testkit::run(TONEPRESS_PATH, {"-o", "long.org", "long.song"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nTrack 1 holds 66000 events; an Organya track holds at most 65535.\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"long.song"}));
}
