/*
 * Runs Scorewright and Tonepress as separate programs on files in a temporary directory and checks
 * that the song text of the first becomes the expected Organya bytes in the second. A listing or
 * MIDI file goes in, the song text is read back for spot checks, and the .org file is compared
 * with values worked out here. Other tests look at what Tonepress reports for an untouched song
 * text and for one with a block cut out, and compare the help texts with the README. The order of
 * runs counts, since Tonepress reads the file that Scorewright has just written.
 */
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using fixtures::exampleListing;
using testkit::readFile;
using testkit::run;
using testkit::TempDir;
using testkit::writeFile;

namespace {

const std::string scorewright = SCOREWRIGHT_PATH;
const std::string tonepress = TONEPRESS_PATH;

// Puts four bytes together, lowest first: F0 0F 00 00 gives 0x0FF0, which is 4080. The step
// through unsigned char keeps a byte of 0x80 or more from being sign-extended into the bits above
// it. The caller sees to it that at + 3 lies inside bytes.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Plain char may be signed, and then a volume byte C8 would come out as -56 instead of 200 without
// the cast.
unsigned byteAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

TEST(Chain, ExampleListingToOrganyaFile) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    ASSERT_EQ(run(scorewright, {dir.file("tune.txt")}).status, 0);
    const std::string song = readFile(dir.file("tune.song"));
    // 55 header lines and the block, every line ended by CR CR LF on disk.
    EXPECT_EQ(song.rfind("OrgVersion = 2\r\r\nTempo = 128\r\r\n", 0), 0u);
    EXPECT_NE(song.find("Pi16 = false\r\r\ntrack {\r\r\n"), std::string::npos);
    // Compares everything from the block to the end of the file, so text after the closing brace
    // would fail here too.
    EXPECT_EQ(song.substr(song.find("track {")),
              "track {\r\r\nC5 : 2 : 200 : 6\r\r\nR : 1 : 200 : 6\r\r\nD5 : 4 : 200 : 6\r\r\n}\r\r\n");

    const auto result = run(tonepress, {dir.file("tune.song"), "x"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    std::string expected =
        "4F 72 67 2D 30 32 "   // "Org-02"
        "80 00 04 04 "         // tempo 128, 4/4
        "00 00 00 00 "         // loop start 0
        "F0 0F 00 00 "         // loop end 4080
        "E8 03 00 00 02 00";   // track 0: frequency 1000, 2 notes
    // Each of the other fifteen entries is frequency 1000, instrument 0, pi off and no notes. The
    // space stands in front because the piece before ends without one.
    for (int i = 1; i < 16; ++i) expected += " E8 03 00 00 00 00";
    expected += " 00 00 00 00 03 00 00 00"  // positions 0 and 3
                " 3C 3E"                    // pitches 60 and 62
                " 02 04"                    // lengths
                " C8 C8"                    // volumes
                " 06 06";                   // panning
    const std::string org = readFile(dir.file("tune.org"));
    // 18 bytes of header, 16 track entries of 6 bytes and 2 notes of 8 bytes make 18 + 96 + 16 =
    // 130.
    EXPECT_EQ(org.size(), 130u);
    EXPECT_EQ(testkit::hex(org), expected);
}

TEST(Chain, EveryPitchAndRestReadsBackThroughBothPrograms) {
    // Notes 0..119 in channel 0, each 480 ticks long, with silences of 240, 480 or 720 between
    // them: the song text holds "<symbol> : 2" lines and rests of 1, 2 or 3.
    std::string listing = "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n";
    // Counted in units of 240 ticks, the same unit in which the song text gives lengths.
    std::uint32_t expectedBeat = 0;
    std::string expectedPositions;
    for (int pitch = 0; pitch < 120; ++pitch) {
        // The first note starts at once; pitches 1, 2 and 3 follow silences of 2, 3 and 1 units,
        // and so on in turn.
        const int restUnits = pitch == 0 ? 0 : 1 + pitch % 3;
        expectedBeat += static_cast<std::uint32_t>(restUnits);
        // The start is stored before the note's own 2 units are added, lowest byte first as in the
        // file. The first three notes start at 0, 4 and 9.
        for (int b = 0; b < 4; ++b) expectedPositions.push_back(static_cast<char>((expectedBeat >> (8 * b)) & 0xFF));
        expectedBeat += 2;
        const std::string p = std::to_string(pitch);
        // The cumTime column stays 0 in every row, so the expected positions can only come out if
        // the times are summed from delTime.
        listing += "0\t" + std::to_string(240 * restUnits) + "\tnon\t" + p + "\t100\t0\tna\n";
        listing += "0\t480\tnoff\t" + p + "\t0\t0\tna\n";
    }
    listing += "0\t0\tend\tna\tna\tna\tna\n";

    TempDir dir;
    writeFile(dir.file("all.txt"), listing);
    ASSERT_EQ(run(scorewright, {dir.file("all.txt")}).status, 0);
    const std::string song = readFile(dir.file("all.song"));
    EXPECT_NE(song.find("C0 : 2 : 200 : 6\r\r\nR : 2 : 200 : 6\r\r\nC#0 : 2"), std::string::npos);
    EXPECT_NE(song.find("Bb9 : 2 : 200 : 6\r\r\nR : 3 : 200 : 6\r\r\nB9 : 2 : 200 : 6\r\r\n}"), std::string::npos);
    ASSERT_EQ(run(tonepress, {dir.file("all.song"), "x"}).status, 0);

    const std::string org = readFile(dir.file("all.org"));
    constexpr std::size_t n = 120;
    // Stops here on a wrong size, because the offsets below would otherwise read past the end of
    // the file.
    ASSERT_EQ(org.size(), 114 + 8 * n);
    EXPECT_EQ(byteAt(org, 22) | (byteAt(org, 23) << 8), n);  // note count of track 0
    for (std::size_t t = 1; t < 16; ++t) EXPECT_EQ(byteAt(org, 18 + 6 * t + 4), 0u);
    // The arrays follow one another: 480 bytes of positions from 114, pitches from 594 and lengths
    // from 714.
    const std::size_t positions = 114, pitches = positions + 4 * n, lengths = pitches + n;
    EXPECT_EQ(testkit::hex(org.substr(positions, 4 * n)), testkit::hex(expectedPositions));
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(byteAt(org, pitches + i), i);
        EXPECT_EQ(byteAt(org, lengths + i), 2u);
    }
    // After the loop expectedBeat is the end of the last note, 240 units of notes and 239 of
    // rests, so the note itself starts at 479 - 2 = 477.
    EXPECT_EQ(u32(org, positions + 4 * (n - 1)), expectedBeat - 2);
}

// What Scorewright writes, Tonepress compiles without a word: --check finds nothing in it.
TEST(Chain, SongTextsScorewrightWroteCompileWithoutANote) {
    TempDir dir;
    writeFile(dir.file("tune.mid"), readFile(std::string(EXAMPLES_DIR) + "/tune.mid"));
    // The same MIDI file under a second name, so that the --literal run writes literal.song and
    // leaves tune.song as it is.
    writeFile(dir.file("literal.mid"), readFile(std::string(EXAMPLES_DIR) + "/tune.mid"));
    writeFile(dir.file("listing.txt"), exampleListing);
    // The runs are given the temporary directory, which lets the bare file names below be found
    // there.
    const testkit::RunOptions inDir{"", dir.path(), {}};
    ASSERT_EQ(run(scorewright, {"-q", "tune.mid"}, inDir).status, 0);
    ASSERT_EQ(run(scorewright, {"--literal", "literal.mid", "listing.txt"}, inDir).status, 0);
    for (const char* name : {"tune.song", "literal.song", "listing.song"}) {
        SCOPED_TRACE(name);
        const auto compiled = run(tonepress, {name}, inDir);
        EXPECT_EQ(compiled.status, 0);
        EXPECT_EQ(compiled.output, "");
        EXPECT_EQ(compiled.errors, "");
        const auto checked = run(tonepress, {"--check", name}, inDir);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.errors, "");
    }
    EXPECT_EQ(readFile(dir.file("tune.org")).substr(0, 6), "Org-02");
}

// A block deleted from Scorewright's song text moves every later block up a track: the comment
// above the next block tells --check, and compiling says there is something to see.
TEST(Chain, DeletedBlockIsFoundByTheCommentAboveTheNext) {
    TempDir dir;
    writeFile(dir.file("tune.mid"), readFile(std::string(EXAMPLES_DIR) + "/tune.mid"));
    const testkit::RunOptions inDir{"", dir.path(), {}};
    ASSERT_EQ(run(scorewright, {"-q", "tune.mid"}, inDir).status, 0);
    const std::string text = readFile(dir.file("tune.song"));
    const std::size_t third = text.find("# Track 3:");
    const std::size_t fourth = text.find("# Track 4:");
    // If the third comment were missing, find would give npos, which is less than nothing, and the
    // test would stop before cutting.
    ASSERT_LT(third, fourth);
    // Takes out the third block together with its own comment, so the comment of track 4 now
    // stands above the third block in the text.
    writeFile(dir.file("cut.song"), text.substr(0, third) + text.substr(fourth));
    const auto checked = run(tonepress, {"--check", "cut.song"}, inDir);
    // The same finding ends --check with status 1 but leaves a normal compile at 0 with a single
    // line of notice.
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.errors.find("cut.song:"), std::string::npos);
    EXPECT_NE(checked.errors.find(": this block stands under the comment of track 4 but is read as track 3"),
              std::string::npos)
        << checked.errors;
    const auto compiled = run(tonepress, {"cut.song"}, inDir);
    EXPECT_EQ(compiled.status, 0);
    EXPECT_EQ(compiled.errors, "cut.song: 1 line is read otherwise than it says; Tonepress --check cut.song lists them\n");
}

}  // namespace

// The README shows each program's --help text whole, in a text block of its own.
TEST(Chain, ReadmeShowsEachProgramsHelp) {
    const std::string readme = readFile(std::string(EXAMPLES_DIR) + "/../README.md");
    for (const std::string& program : {scorewright, tonepress}) {
        const auto help = run(program, {"--help"});
        ASSERT_EQ(help.status, 0);
        // The text has to match to the byte, so a change to a help text needs the same change in
        // the README. The output brings its own last line end, which puts the closing fence on a
        // line by itself.
        EXPECT_NE(readme.find("```text\n" + help.output + "```\n"), std::string::npos) << program;
    }
}
