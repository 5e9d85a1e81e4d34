#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string tonepress = TONEPRESS_PATH;

std::string upperMagic(std::string hex) {
    for (std::size_t i = 0; i < 12; ++i) {
        if (hex[i] >= 'a' && hex[i] <= 'f') hex[i] = static_cast<char>(hex[i] - 'a' + 'A');
    }
    return hex;
}

const std::string usageLine =
    "Usage: Tonepress <song file> <any second argument>  (writes the song file's name minus its last 5 "
    "characters + \".org\")\n";

testkit::RunResult runIn(const testkit::TempDir& dir, const std::vector<std::string>& args) {
    testkit::RunOptions options;
    options.workDir = dir.path();
    return testkit::run(tonepress, args, options);
}

TEST(TonepressProcess, CompilesTheTwoNoteSongBesideIt) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    const auto result = runIn(dir, {"song.song", "x"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    const std::string org = testkit::readFile(dir.file("song.org"));
    EXPECT_EQ(org.size(), 130u);
    EXPECT_EQ(fixtures::hexOfBytes(org), upperMagic(fixtures::exampleOrgHex()));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.org", "song.song"}));
}

TEST(TonepressProcess, TooFewArgumentsPrintUsageAndWriteNothing) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"song.song"}}) {
        SCOPED_TRACE(args.size());
        const auto result = runIn(dir, args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, usageLine);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"song.song"});
    }
}

TEST(TonepressProcess, HelpAndVersion) {
    testkit::TempDir dir;
    const auto help = runIn(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: Tonepress <song file> <any second argument>"), std::string::npos);
    EXPECT_NE(help.output.find(".org"), std::string::npos);
    const auto version = runIn(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("Tonepress ") + ORG_VERSION + "\n");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TonepressProcess, OutputNameIsTheInputNameLessFiveCharactersPlusOrg) {
    struct Case { std::string input, output; };
    const Case cases[] = {
        {"tune.song", "tune.org"},
        {"tune.txt", "tun.org"},
        {"a.son", ".org"},
        {"ab", ".org"},
        {"sub/tune.song", "sub/tune.org"},
        {"tune.song.song", "tune.song.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        testkit::TempDir dir;
        ::mkdir(dir.file("sub").c_str(), 0755);
        testkit::writeFile(dir.file(c.input), "Tempo = 100\n{c5}\n");
        const auto result = runIn(dir, {c.input, "anything", "ignored"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(testkit::readFile(dir.file(c.output)).size(), 122u);
    }
}

TEST(TonepressProcess, EmptyInputGivesSixteenEmptyTracks) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("empty.song"), "");
    EXPECT_EQ(runIn(dir, {"empty.song", "x"}).status, 0);
    EXPECT_EQ(testkit::readFile(dir.file("empty.org")).size(), 114u);
}

TEST(TonepressProcess, ExistingOutputIsReplaced) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    testkit::writeFile(dir.file("song.org"), std::string(1000, 'x'));
    EXPECT_EQ(runIn(dir, {"song.song", "x"}).status, 0);
    EXPECT_EQ(testkit::readFile(dir.file("song.org")).size(), 130u);
}

TEST(TonepressProcess, UnreadableInputIsFatal) {
    testkit::TempDir dir;
    ::mkdir(dir.file("folder.song").c_str(), 0755);
    for (const std::string name : {"missing.song", "folder.song"}) {
        SCOPED_TRACE(name);
        const auto result = runIn(dir, {name, "x"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "\nError.\nCannot read file: " + name + "\n");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder.song"});
    }
}

TEST(TonepressProcess, UnwritableOutputIsFatalAndLeavesNoTrace) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    ::mkdir(dir.file("song.org").c_str(), 0755);  // a folder in the output's place
    const auto result = runIn(dir, {"song.song", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nCannot write bytes to file: song.org\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.org", "song.song"}));

    testkit::TempDir full;
    testkit::writeFile(full.file("song.song"), fixtures::exampleSongOnDisk());
    testkit::writeFile(full.file("song.org"), "old");
    testkit::RunOptions limited;
    limited.workDir = full.path();
    limited.fileSizeLimit = 100;  // the file needs 130 bytes
    const auto cut = testkit::run(tonepress, {"song.song", "x"}, limited);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "\nError.\nCannot write bytes to file: song.org\n");
    EXPECT_EQ(testkit::readFile(full.file("song.org")), "old");
    EXPECT_EQ(full.entries(), (std::vector<std::string>{"song.org", "song.song"}));
}

TEST(TonepressProcess, TrackOverTheNoteLimitIsRefused) {
    testkit::TempDir dir;
    std::string text = "{c5}\n{}\ntrack {\n";
    for (int i = 0; i < 70000; ++i) text += "C5 : 1 : 200 : 6\r\n";
    text += "}\n";
    testkit::writeFile(dir.file("long.song"), text);
    testkit::writeFile(dir.file("long.org"), "old");
    const auto result = runIn(dir, {"long.song", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nTrack 3 holds 70000 notes; an Organya track holds at most 65535.\n");
    EXPECT_EQ(testkit::readFile(dir.file("long.org")), "old");
}

TEST(TonepressProcess, BundledExampleCompiles) {
    testkit::TempDir dir;
    const std::string example = testkit::readFile(std::string(EXAMPLES_DIR) + "/tune.song");
    ASSERT_FALSE(example.empty());
    testkit::writeFile(dir.file("tune.song"), example);
    const auto result = runIn(dir, {"tune.song", "x"});
    EXPECT_EQ(result.status, 0);
    const std::string org = testkit::readFile(dir.file("tune.org"));
    ASSERT_GT(org.size(), 114u);
    EXPECT_EQ(org.substr(0, 6), "Org-02");
    EXPECT_EQ((org.size() - 114) % 8, 0u);
}

}  // namespace
