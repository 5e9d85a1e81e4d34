// The README's examples show what the programs print: each is run here and its output looked
// for in the README, in a block of its own.

#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <string>

using testkit::readFile;
using testkit::run;
using testkit::TempDir;
using testkit::writeFile;

namespace {

const std::string scorewright = SCOREWRIGHT_PATH;
const std::string tonepress = TONEPRESS_PATH;

std::string readme() { return readFile(std::string(EXAMPLES_DIR) + "/../README.md"); }

// The closing fence is part of what is looked for, so a README block with extra lines after the
// output does not match. The text must end with a newline, or the fence would not start a line of
// its own.
std::string block(const std::string& text) { return "```\n" + text + "```\n"; }

// The song file holds carriage returns that the README block does not, so they are dropped before
// the search.
std::string withoutCarriageReturns(std::string text) {
    std::string kept;
    for (const char c : text)
        if (c != '\r') kept += c;
    return kept;
}

const std::string badSong =
    "Frequency1 = 1000\n"
    " Tempo = 120\n"
    "StepLists = true\n"
    "track {\n"
    "  C5 : 4 : 200 : 6 : 1\n"
    "  H5 : 4\n"
    "  C5 : 4 : 300\n"
    "  E5 : 8 : 200*12\n"
    "}\n"
    "track {\n"
    "  C5 : 4\n"
    "}\n";

const std::string handSong =
    "Tempo = 120\n"
    "TimeSignature = 4/4\n"
    "StartingMeasure = 0\n"
    "EndingMeasure = 1\n"
    "Frequency1 = 1000\n"
    "Instrument1 = 0\n"
    "\n"
    "track {\n"
    "  C3 : 4\n"
    "  E3 : 4 : 160\n"
    "  R  : 2\n"
    "  G3 : 6 : 120 : 3\n"
    "}\n";

// Fields are separated by tabs, and delTime is the distance from the row before: 720 - 480 = 240
// and 1680 - 720 = 960.
const std::string smallListing =
    "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
    "0\t0\tnon\t60\t100\t0\tna\n"
    "480\t480\tnoff\t60\t0\t0\tna\n"
    "720\t240\tnon\t62\t100\t0\tna\n"
    "1680\t960\tnoff\t62\t0\t0\tna\n"
    "1680\t0\tend\tna\tna\tna\tna\n";

}  // namespace

TEST(Readme, ExampleSummaryIsWhatScorewrightPrints) {
    TempDir dir;
    writeFile(dir.file("tune.mid"), readFile(std::string(EXAMPLES_DIR) + "/tune.mid"));
    // Run inside the folder with a bare file name, because the summary repeats the name as it was
    // given and the README shows it without a folder.
    const auto result = run(scorewright, {"tune.mid"}, {"", dir.path(), {}});
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(readme().find(block(result.output)), std::string::npos) << result.output;
}

// The same song text fails --check with status 1 and yet compiles with status 0. What either run
// puts on standard error must stand in the README as a whole block, so a changed message means
// changing the README too.
TEST(Readme, CheckExampleIsWhatTonepressFindsAndSays) {
    const std::string text = readme();
    ASSERT_NE(text.find(block(badSong)), std::string::npos);
    TempDir dir;
    writeFile(dir.file("tune.song"), badSong);
    const testkit::RunOptions inDir{"", dir.path(), {}};
    const auto checked = run(tonepress, {"--check", "tune.song"}, inDir);
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(text.find(block(checked.errors)), std::string::npos) << checked.errors;
    const auto compiled = run(tonepress, {"tune.song"}, inDir);
    EXPECT_EQ(compiled.status, 0);
    EXPECT_NE(text.find(block(compiled.errors)), std::string::npos) << compiled.errors;
}

TEST(Readme, HandWrittenExampleReadsAsItSays) {
    ASSERT_NE(readme().find(block(handSong)), std::string::npos);
    TempDir dir;
    writeFile(dir.file("hand.song"), handSong);
    const auto checked = run(tonepress, {"--check", "hand.song"}, {"", dir.path(), {}});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.errors, "");
}

TEST(Readme, SmallListingGivesTheBlockShown) {
    const std::string text = readme();
    ASSERT_NE(text.find(block(smallListing)), std::string::npos);
    TempDir dir;
    writeFile(dir.file("small.txt"), smallListing);
    ASSERT_EQ(run(scorewright, {"small.txt"}, {"", dir.path(), {}}).status, 0);
    const std::string song = withoutCarriageReturns(readFile(dir.file("small.song")));
    // The README shows the track block alone, so the settings before the first "track {" are cut
    // off. The rest is compared to the end of the file, which means the song may hold nothing
    // after the blocks shown.
    const auto blockStart = song.find("track {");
    ASSERT_NE(blockStart, std::string::npos);
    EXPECT_NE(text.find(block(song.substr(blockStart))), std::string::npos) << song.substr(blockStart);
}
