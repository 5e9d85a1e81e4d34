/*
 * Runs the built command-line program as a child process and checks what a user could observe:
 * exit status, printed text and the files left behind. Each run gets its own temporary folder,
 * filled before the program starts and read back after it ends, so no case depends on another. The
 * optional third argument of run carries the standard input text, the working directory and a file
 * size limit. The cases expect status 0 for success, 1 for a fatal file error and 2 for wrong
 * usage; fatal messages are looked for in output, notes and usage errors in errors.
 */
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using fixtures::exampleListing;
using fixtures::exampleSongOnDisk;
using fixtures::fatal;
using testkit::exists;
using testkit::readFile;
using testkit::run;
using testkit::TempDir;
using testkit::writeFile;

namespace {

const std::string scorewright = SCOREWRIGHT_PATH;
// Compared in full, final newline included, so any change to the program's wording must be made
// here too.
const std::string prompt = "Enter the name of the midi .txt file you want to convert:\n";

TEST(Scorewright, ConvertsTheExampleListing) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    const auto result = run(scorewright, {dir.file("tune.txt")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
    EXPECT_EQ(readFile(dir.file("tune.txt")), exampleListing);
    // The exact folder listing also catches stray files, such as a temporary one left after
    // writing.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.song", "tune.txt"}));
}

TEST(Scorewright, ListingWithCrCrLfLineEndsGivesTheSameSong) {
    TempDir dir;
    std::string crcrlf;
    // Both branches build a std::string so that the conditional has one type. "a\n" becomes the
    // bytes 61 0D 0D 0A.
    for (const char c : exampleListing) crcrlf += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
    writeFile(dir.file("tune.txt"), crcrlf);
    EXPECT_EQ(run(scorewright, {dir.file("tune.txt")}).status, 0);
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, PromptsForTheNameWithoutArguments) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    // The name is the first word of the typed line: leading blanks are skipped and " extra" is
    // dropped. It is relative, so it only resolves because the child runs in dir.path().
    const auto result = run(scorewright, {}, {"  tune.txt extra\n", dir.path(), {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, prompt);
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, EmptyInputAtThePromptIsAnUnreadableFile) {
    TempDir dir;
    const auto result = run(scorewright, {}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    // With no input the name stays empty, so the message ends right after the colon and space.
    EXPECT_EQ(result.output, prompt + fatal("Cannot read file: "));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Scorewright, MissingListingIsFatal) {
    struct Case { std::vector<std::string> args; const char* message; };
    // The -r case shows that a failed read is reported the same way in rewrite mode and creates no
    // file.
    const Case cases[] = {{{"missing.txt"}, "Cannot read file: missing.txt"},
                          {{"-r", "gone.txt"}, "Cannot read file: gone.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        const auto result = run(scorewright, c.args, {"", dir.path(), {}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal(c.message));
        EXPECT_TRUE(dir.entries().empty());
    }
}

// The song text lies beside its input, named after it without its last four characters plus
// ".song"; where that cut would reach into the folder or leave no name, the input's extension is
// replaced or ".song" added. Names after a listing are ignored, with a note.
TEST(Scorewright, OutputNames) {
    struct Case { const char* input; const char* output; };
    // "tune.md" loses four characters, "e.md", and gives "tun.song". Cutting four from "a.tx"
    // leaves no name, and from "sub/ab" leaves "su", inside the folder part, so these give
    // "a.song" and "sub/ab.song". The leading dot of ".txt" does not count as starting an
    // extension, hence ".txt.song".
    const Case cases[] = {{"tune.txt", "tune.song"},       {"tune.lst", "tune.song"},     {"my tune.txt", "my tune.song"},
                          {"sub/tune.txt", "sub/tune.song"}, {"sub/x.lst", "sub/x.song"},  {"tune.md", "tun.song"},
                          {"a.tx", "a.song"},               {"abc", "abc.song"},          {"ab", "ab.song"},
                          {"sub/ab", "sub/ab.song"},         {"sub/a.b", "sub/a.song"},    {".txt", ".txt.song"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
        writeFile(dir.file(c.input), exampleListing);
        // Options count only before the listing, so this late -r must show up among the ignored
        // names.
        const auto result = run(scorewright, {c.input, "ignored", "-r"}, {"", dir.path(), {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "Scorewright: only the listing " + std::string(c.input) +
                                     " is converted; ignored: ignored -r\n"
                                     "To convert several files, give --literal (listing rules) or --arrange (MIDI "
                                     "files) first.\n");
        EXPECT_EQ(readFile(dir.file(c.output)), exampleSongOnDisk());
        EXPECT_EQ(readFile(dir.file(c.input)), exampleListing);  // the -r after it was not taken
    }
}

TEST(Scorewright, ReplacesAnExistingSongText) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    writeFile(dir.file("tune.song"), std::string(5000, 'x'));
    EXPECT_EQ(run(scorewright, {dir.file("tune.txt")}).status, 0);
    // Comparing the whole file proves that none of the old filler survives, neither in front of
    // the new text nor behind it.
    EXPECT_EQ(readFile(dir.file("tune.song")), exampleSongOnDisk());
}

TEST(Scorewright, RewriteFoldsCarriageReturnPairs) {
    // In bytes: CR CR CR LF -> CR CR LF; CR CR LF and CR LF stay; LF -> CR LF; a missing final
    // line end is added; a CR CR pair inside a line becomes one CR.
    struct Case { const char* name; std::string before; std::string after; };
    // Pairs are folded only among the CRs before the line end's own CR. In CR CR CR LF the first
    // two become one and CR LF follows; in CR CR LF a single CR precedes CR LF, so nothing folds.
    // Inside a line, four CRs become two, and three become two because the odd one stays.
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
        // Hex makes a mismatch in CR and LF bytes readable in the failure message.
        EXPECT_EQ(testkit::hex(readFile(dir.file("t.txt"))), testkit::hex(c.after));
        // The song appears even for the empty listing, since -r rewrites first and then converts.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"t.song", "t.txt"}));
    }
}

TEST(Scorewright, RewriteThenConvertGivesTheSameSong) {
    TempDir dir;
    std::string crcrcrlf;
    // Rewriting turns these line ends into CR CR LF, the form already shown above to convert to
    // the same song.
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
    EXPECT_EQ(result.output, "");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test and
    // the option list that follows may change freely.
    EXPECT_EQ(result.errors.rfind("Scorewright: no file named\nUsage: Scorewright [options] <file>...\n", 0), 0u)
        << result.errors;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"-r"}));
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
    // No tune.song here means that a failed rewrite ends the run before conversion.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.txt"}));
}

TEST(Scorewright, FailedSongWriteLeavesTheOldSongUntouched) {
    TempDir dir;
    writeFile(dir.file("tune.txt"), exampleListing);
    writeFile(dir.file("tune.song"), "old");
    // The limit must stay below the size of the example song, or the write would succeed and the
    // case would test nothing. Without -r the listing is only read, so the song is the file that
    // hits it.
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
    EXPECT_EQ(result.output.rfind("Usage: Scorewright [options] <file>...\n", 0), 0u);
    EXPECT_NE(result.output.find(".song"), std::string::npos);
    EXPECT_NE(result.output.find("-r"), std::string::npos);
    // The extra "x" is neither opened nor reported as missing: --version ends the run first.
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
    // Everything before the first "track {" is kept as the header, then one block without content
    // is added, using the CR CR LF line ends of song files on disk.
    expected = expected.substr(0, expected.find("track {")) + "track {\r\r\n}\r\r\n";
    EXPECT_EQ(readFile(dir.file("e.song")), expected);
}

}  // namespace
