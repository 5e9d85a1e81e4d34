#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using testkit::exists;
using testkit::readFile;
using testkit::run;
using testkit::TempDir;
using testkit::writeFile;

namespace {

const std::string scorewright = SCOREWRIGHT_PATH;
const std::string prompt = "Enter the name of the midi .txt file you want to convert:\n";

// The listing of the reader's worked example, "\n" line ends.
const std::string exampleListing =
    "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
    "0\t0\tnon\t60\t100\t0\tna\n"
    "480\t480\tnoff\t60\t0\t0\tna\n"
    "720\t240\tnon\t62\t100\t0\tna\n"
    "1680\t960\tnoff\t62\t0\t0\tna\n"
    "1680\t0\tend\tna\tna\tna\tna\n";

// The song text of the example as it lies on disk: every line ended by CR CR LF.
std::string exampleSongOnDisk() {
    std::string text =
        "OrgVersion = 2\r\r\nTempo = 128\r\r\nTimeSignature = 4/4\r\r\nStartingMeasure = 0\r\r\n"
        "EndingMeasure = 255\r\r\nStartingBeat = 0\r\r\nEndingBeat = 4080\r\r\n";
    for (int n = 1; n <= 16; ++n) text += "Frequency" + std::to_string(n) + " = 1000\r\r\n";
    for (int n = 1; n <= 16; ++n) text += "Instrument" + std::to_string(n) + " = 0\r\r\n";
    for (int n = 1; n <= 16; ++n) text += "Pi" + std::to_string(n) + " = false\r\r\n";
    return text + "track {\r\r\nC5 : 2 : 200 : 6\r\r\nR : 1 : 200 : 6\r\r\nD5 : 4 : 200 : 6\r\r\n}\r\r\n";
}

std::string fatal(const std::string& message) {
    return "\nError.\n" + message + "\n";
}

TEST(Scorewright, ConvertsTheExampleListing) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    const auto result = run(scorewright, {dir.file("tune.txt")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
    EXPECT_EQ(readFile(dir.file("tune.txt")), exampleListing);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.song", "tune.txt"}));
}

TEST(Scorewright, ListingWithCrCrLfLineEndsGivesTheSameSong) {
    TempDir dir;
    std::string crcrlf;
    for (const char c : exampleListing) crcrlf += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
    writeFile(dir.file("tune.txt"), crcrlf);
    EXPECT_EQ(run(scorewright, {dir.file("tune.txt")}).status, 0);
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, PromptsForTheNameWithoutArguments) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    const auto result = run(scorewright, {}, {"  tune.txt extra\n", dir.path(), {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, prompt);
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, EmptyInputAtThePromptIsAnUnreadableFile) {
    TempDir dir;
    const auto result = run(scorewright, {}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, prompt + fatal("Cannot read file: "));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Scorewright, MissingListingIsFatal) {
    TempDir dir;
    const auto result = run(scorewright, {"missing.txt"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Cannot read file: missing.txt"));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Scorewright, OutputNames) {
    struct Case { const char* input; const char* output; };
    const Case cases[] = {{"a.tx", ".song"}, {"abc", ".song"}, {"tune.mid", "tune.song"},
                          {"my tune.txt", "my tune.song"}, {"sub/tune.txt", "sub/tune.song"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
        writeFile(dir.file(c.input), exampleListing);
        const auto result = run(scorewright, {c.input, "ignored", "-r"}, {"", dir.path(), {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(readFile(dir.file(c.output)), exampleSongOnDisk());
    }
}

TEST(Scorewright, ReplacesAnExistingSongText) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    writeFile(dir.file("tune.song"), std::string(5000, 'x'));
    EXPECT_EQ(run(scorewright, {dir.file("tune.txt")}).status, 0);
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, RewriteFoldsCarriageReturnPairs) {
    // In bytes: CR CR CR LF -> CR CR LF; CR CR LF and CR LF stay; LF -> CR LF; a missing final
    // line end is added; a CR CR pair inside a line becomes one CR.
    struct Case { const char* name; std::string before; std::string after; };
    const Case cases[] = {
        {"CR CR CR LF", "a\r\r\r\nb\r\r\r\n", "a\r\r\nb\r\r\n"},
        {"CR CR LF", "a\r\r\nb\r\r\n", "a\r\r\nb\r\r\n"},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LF", "a\nb\n", "a\r\nb\r\n"},
        {"no final line end", "a\r\nb", "a\r\nb\r\n"},
        {"inside a line", "a\r\r\r\rb\r\r\rc\n", "a\r\rb\r\rc\r\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("t.txt"), c.before);
        const auto result = run(scorewright, {"-r", "t.txt"}, {"", dir.path(), {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(testkit::hex(readFile(dir.file("t.txt"))), testkit::hex(c.after));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"t.song", "t.txt"}));
    }
}

TEST(Scorewright, RewriteThenConvertGivesTheSameSong) {
    TempDir dir;
    std::string crcrcrlf;
    for (const char c : exampleListing) crcrcrlf += c == '\n' ? std::string("\r\r\r\n") : std::string(1, c);
    writeFile(dir.file("tune.txt"), crcrcrlf);
    const auto result = run(scorewright, {"-r", dir.file("tune.txt")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, RewriteWithoutANameIsAUsageError) {
    TempDir dir;
    writeFile(dir.file("-r"), exampleListing);  // even a file of that name is not touched
    const auto result = run(scorewright, {"-r"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "Usage: Scorewright [-r] <listing.txt>\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"-r"}));
}

TEST(Scorewright, RewriteOfAMissingListingIsFatal) {
    TempDir dir;
    const auto result = run(scorewright, {"-r", "gone.txt"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Cannot read file: gone.txt"));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Scorewright, FailedRewriteLeavesTheListingUntouched) {
    TempDir dir;
    std::string listing;
    for (const char c : exampleListing) listing += c == '\n' ? std::string("\r\r\r\n") : std::string(1, c);
    writeFile(dir.file("tune.txt"), listing);
    // The rewritten listing cannot be written whole under this file size limit.
    const auto result = run(scorewright, {"-r", "tune.txt"}, {"", dir.path(), std::uint64_t{64}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Cannot write to file: tune.txt"));
    EXPECT_EQ(readFile(dir.file("tune.txt")), listing);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.txt"}));
}

TEST(Scorewright, FailedSongWriteLeavesTheOldSongUntouched) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    writeFile(dir.file("tune.song"), "old");
    const auto result = run(scorewright, {"tune.txt"}, {"", dir.path(), std::uint64_t{512}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Cannot write to file: tune.song"));
    EXPECT_EQ(readFile(dir.file("tune.song")), "old");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.song", "tune.txt"}));
}

TEST(Scorewright, HelpAndVersion) {
    TempDir dir;
    auto result = run(scorewright, {"--help"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.rfind("Usage: Scorewright [-r] <listing.txt>\n", 0), 0u);
    EXPECT_NE(result.output.find(".song"), std::string::npos);
    EXPECT_NE(result.output.find("-r"), std::string::npos);
    result = run(scorewright, {"--version", "x"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, std::string("Scorewright ") + ORG_VERSION + "\n");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Scorewright, EmptyListingGivesTheHeaderAndOneEmptyBlock) {
    TempDir dir;
    writeFile(dir.file("e.txt"), "");
    EXPECT_EQ(run(scorewright, {dir.file("e.txt")}).status, 0);
    std::string expected = exampleSongOnDisk();
    expected = expected.substr(0, expected.find("track {")) + "track {\r\r\n}\r\r\n";
    EXPECT_EQ(readFile(dir.file("e.song")), expected);
}

}  // namespace
