/*
 * Runs the built Tonepress program as a separate process and checks what a user would see: exit
 * status, standard output, standard error and the files left behind. A test makes a temporary
 * folder, writes song texts into it, runs the program there, then reads the folder back; no state
 * passes from one test to the next. Status 0 stands for success, 1 for a failed file or a check
 * with findings, and 2 for a wrong command line. Fatal errors are expected on standard output
 * after a blank line and "Error.", while notes, findings, reasons and the usage go to standard
 * error. Texts are compared whole, so a change of wording in the program needs the same change
 * here.
 */
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::string_literals;

// TONEPRESS_PATH is a macro that the build has to define as a string; without it this code does
// not compile.
const std::string tonepress = TONEPRESS_PATH;

// Turns the hex letters among the first 12 characters into capitals, which covers six bytes at two
// digits each, and leaves the rest as it was. For 'f' the sum is 'f' - 'a' + 'A' = 'F'; digits
// fall outside the tested range and stay. The string must hold at least 12 characters, because the
// loop does not look at its length.
std::string upperMagic(std::string hex) {
    for (std::size_t i = 0; i < 12; ++i) {
        if (hex[i] >= 'a' && hex[i] <= 'f') hex[i] = static_cast<char>(hex[i] - 'a' + 'A');
    }
    return hex;
}

// The exact text expected after every usage error. The help test holds its own copy of these lines
// without the remark in brackets on the first one, so a new form of the command has to be added in
// both places.
const std::string usage =
    "Usage: Tonepress <song file> [<second argument, not read>]   (writes the song file's name minus its last 5 "
    "characters + \".org\")\n"
    "       Tonepress -o <org file> <song file>\n"
    "       Tonepress --each <song file>...\n"
    "       Tonepress --check [--each] <song file>...\n"
    "Try \"Tonepress --help\" for more.\n";

// Makes the temporary folder the working folder, so tests pass bare names such as "song.song" and
// the messages repeat those names instead of a path that differs from run to run. Standard input
// is left empty, so a read from it meets the end at once.
testkit::RunResult runIn(const testkit::TempDir& dir, const std::vector<std::string>& args) {
    testkit::RunOptions options;
    options.workDir = dir.path();
    return testkit::run(tonepress, args, options);
}

TEST(TonepressProcess, CompilesTheTwoNoteSongBesideIt) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    // The "x" is the second argument of the older form. It has to be accepted without becoming
    // part of any file name.
    const auto result = runIn(dir, {"song.song", "x"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    const std::string org = testkit::readFile(dir.file("song.org"));
    // A song without notes takes 114 bytes and each note adds 8, so two notes give 114 + 2 * 8 =
    // 130. The other sizes in these tests follow the same sum.
    EXPECT_EQ(org.size(), 130u);
    EXPECT_EQ(fixtures::hexOfBytes(org), upperMagic(fixtures::exampleOrgHex()));
    // The whole folder is compared, not just the expected file, so a temporary file left behind
    // would fail the test too. The names must be listed in sorted order, as entries() returns
    // them.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.org", "song.song"}));
}

TEST(TonepressProcess, NoSongFilePrintsTheUsageOnStandardErrorAndWritesNothing) {
    // Here problem is the complete first line with its line feed, or empty when the usage stands
    // alone.
    struct Case { std::vector<std::string> args; std::string problem; };
    const Case cases[] = {
        {{}, ""},  // the bare command: the usage alone
        {{"-o", "x.org"}, "Tonepress: no song file named\n"},
        {{"--check"}, "Tonepress: no song file named\n"},
        {{"--each"}, "Tonepress: no song file named\n"},
        {{"--"}, "Tonepress: no song file named\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        testkit::TempDir dir;
        // A song text lies in the folder although no case names it: the program must not pick one
        // up by itself.
        testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.problem + usage);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"song.song"});
    }
}

// One song file is enough: the second argument of the older form is not needed.
TEST(TonepressProcess, OneSongFileCompilesBesideIt) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    const auto result = runIn(dir, {"song.song"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(fixtures::hexOfBytes(testkit::readFile(dir.file("song.org"))), upperMagic(fixtures::exampleOrgHex()));
}

TEST(TonepressProcess, HelpAndVersion) {
    testkit::TempDir dir;
    const auto help = runIn(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Takes the help up to its first blank line. If there were none, find would give npos and
    // substr the whole text, so the comparison would fail without an exception.
    EXPECT_EQ(help.output.substr(0, help.output.find("\n\n")),
              "Usage: Tonepress <song file> [<second argument, not read>]\n"
              "       Tonepress -o <org file> <song file>\n"
              "       Tonepress --each <song file>...\n"
              "       Tonepress --check [--each] <song file>...");
    for (const char* word : {"--output", "--each", "--check", "-h, --help", "--version", "music/intro.org",
                             "Exit status"}) {
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.errors, "");
    // Help wins over everything else on the line: tune.song does not exist, and "--bogus" would be
    // an unknown option, yet neither is reported. The output must equal that of "--help" byte for
    // byte.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"-h", "tune.song", "x"},
                                                 {"-o", "x.org", "--help", "--bogus"}}) {
        SCOPED_TRACE(args[0]);
        const auto shortHelp = runIn(dir, args);
        EXPECT_EQ(shortHelp.status, 0);
        EXPECT_EQ(shortHelp.output, help.output);
        EXPECT_EQ(shortHelp.errors, "");
    }
    const auto version = runIn(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // ORG_VERSION has to be a string macro from the build, so the expected text follows the
    // version without an edit here.
    EXPECT_EQ(version.output, std::string("Tonepress ") + ORG_VERSION + "\n");
    EXPECT_TRUE(dir.entries().empty());
}

// The name rule cuts five characters, except where that would reach into the folder part or
// leave no name: then the extension is replaced, or ".org" appended.
TEST(TonepressProcess, OutputNameIsTheInputNameLessFiveCharactersPlusOrg) {
    // Both names are relative to the temporary folder, and output is where the compiled file must
    // appear for input.
    struct Case { std::string input, output; };
    // "tune.txt" has 8 characters, so cutting 5 leaves "tun". "a.son" would leave nothing, so its
    // extension is replaced. "sub/ab" would be cut down to "s", inside the folder part, and has no
    // extension, so ".org" is appended. The dot that begins ".song" does not start an extension,
    // and neither does the one in the folder name "a.b". "tune.song.song" is cut only once.
    const Case cases[] = {
        {"tune.song", "tune.org"},
        {"tune.txt", "tun.org"},
        {"abcdef", "a.org"},
        {"a.son", "a.org"},
        {"ab", "ab.org"},
        {"sub/tune.song", "sub/tune.org"},
        {"tune.song.song", "tune.song.org"},
        {"music/intro", "music/intro.org"},
        {"sub/ab", "sub/ab.org"},
        {"sub/x.mid", "sub/x.org"},
        {"sub/.song", "sub/.song.org"},
        {"a.b/tune", "a.b/tune.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        testkit::TempDir dir;
        // The folders have to exist before the run, since the program does not create a missing
        // output folder but fails.
        for (const char* folder : {"sub", "music", "a.b"}) ::mkdir(dir.file(folder).c_str(), 0755);
        // A single note and a Tempo line are enough to compile. The TimeSignature and
        // EndingMeasure lines are left out, and they are the 2 missing ones that the expected note
        // counts.
        testkit::writeFile(dir.file(c.input), "Tempo = 100\n{c5}\n");
        const auto result = runIn(dir, {c.input, "anything", "ignored"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.input + ": 1 line is read otherwise than it says and 2 are missing; "
                                           "Tonepress --check " + c.input + " lists them\n");
        // One note makes 114 + 8 = 122 bytes. readFile gives "" for a missing file, so a result
        // written under another name fails here as well.
        EXPECT_EQ(testkit::readFile(dir.file(c.output)).size(), 122u);
    }
}

TEST(TonepressProcess, EmptyInputGivesSixteenEmptyTracks) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("empty.song"), "");
    EXPECT_EQ(runIn(dir, {"empty.song", "x"}).status, 0);
    // 114 bytes is the size with no note in any track, the base for the sums in the other tests.
    EXPECT_EQ(testkit::readFile(dir.file("empty.org")).size(), 114u);
}

TEST(TonepressProcess, ExistingOutputIsReplaced) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("song.song"), fixtures::exampleSongOnDisk());
    // The old file is longer than the new one on purpose: if the program wrote over its start
    // without shortening it, the size would stay 1000 instead of 130.
    testkit::writeFile(dir.file("song.org"), std::string(1000, 'x'));
    EXPECT_EQ(runIn(dir, {"song.song", "x"}).status, 0);
    EXPECT_EQ(testkit::readFile(dir.file("song.org")).size(), 130u);
}

TEST(TonepressProcess, UnreadableInputIsFatal) {
    testkit::TempDir dir;
    ::mkdir(dir.file("folder.song").c_str(), 0755);
    // A name that does not exist and a folder with a song's name must fail alike, and neither may
    // leave an output file.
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
    // The song itself is fine, so the failure comes at the very end, when the result is to be put
    // in place. The folder listing then shows that no half-finished file stays beside it.
    const auto result = runIn(dir, {"song.song", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nCannot write bytes to file: song.org\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.org", "song.song"}));

    // The second half lets the writing itself fail, with an older output already there. It calls
    // testkit::run directly because runIn has no way to pass a size limit.
    testkit::TempDir full;
    testkit::writeFile(full.file("song.song"), fixtures::exampleSongOnDisk());
    testkit::writeFile(full.file("song.org"), "old");
    testkit::RunOptions limited;
    limited.workDir = full.path();
    // SIGXFSZ is ignored under this limit, so the write returns an error the program can report
    // instead of a signal ending it.
    limited.fileSizeLimit = 100;  // the file needs 130 bytes
    const auto cut = testkit::run(tonepress, {"song.song", "x"}, limited);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "\nError.\nCannot write bytes to file: song.org\n");
    // The older file must survive a failed write, so the program may not empty it before the new
    // bytes are known to be written.
    EXPECT_EQ(testkit::readFile(full.file("song.org")), "old");
    EXPECT_EQ(full.entries(), (std::vector<std::string>{"song.org", "song.song"}));
}

TEST(TonepressProcess, TrackOverTheNoteLimitIsRefused) {
    testkit::TempDir dir;
    // The two short blocks come first so that the long one is the third track. The empty "{}"
    // counts as a track too, which is why the message says "Track 3".
    std::string text = "{c5}\n{}\ntrack {\n";
    // 65535 is the largest number 16 bits can hold. A count of 70000 cut to 16 bits would become
    // 70000 - 65536 = 4464, a file that looks valid but has lost notes, so the program must refuse
    // it.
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
    // readFile gives "" for a missing file, and an empty song compiles with status 0, so a wrong
    // EXAMPLES_DIR would otherwise show up only further down as a puzzling size.
    ASSERT_FALSE(example.empty());
    testkit::writeFile(dir.file("tune.song"), example);
    const auto result = runIn(dir, {"tune.song", "x"});
    EXPECT_EQ(result.status, 0);
    const std::string org = testkit::readFile(dir.file("tune.org"));
    // This has to stop the test, because the sizes are unsigned: with a missing file the
    // subtraction below would wrap round to a huge number.
    ASSERT_GT(org.size(), 114u);
    EXPECT_EQ(org.substr(0, 6), "Org-02");
    // Only the form is checked, whole notes of 8 bytes after the first 114, so the example's music
    // can be edited without touching this test.
    EXPECT_EQ((org.size() - 114) % 8, 0u);
}

// A file that is plainly not a song text is refused, compiling or checking: nothing is written
// and an existing Organya file stays as it was.
TEST(TonepressProcess, RefusesWhatIsPlainlyNotASongText) {
    // reason is the part the program prints in brackets after the file name.
    struct Case { std::string what, content, reason; };
    // The s suffix keeps the NUL bytes; as plain literals these texts would end at the first one.
    // The MIDI and UTF-16 samples hold NULs as well but expect their own reason, so the program
    // must look for those signatures before it settles for the general "binary data".
    const Case cases[] = {
        {"MIDI file", "MThd\0\0\0\6\0\0\0\1\0\x60MTrk"s, "a MIDI file: convert it with Scorewright first"},
        {"Organya file", "Org-02\x80\0\4\4"s, "an Organya file"},
        {"NUL bytes", "Tempo = 120\n{\nc5\0\n}\n"s, "holds NUL bytes: binary data, not text"},
        {"UTF-16 text", "\xFF\xFET\0e\0m\0p\0o\0"s, "UTF-16 text: save it as plain text (ASCII or UTF-8)"},
    };
    for (const auto& c : cases) {
        // The refusal must be the same by each way in: the default output name, a chosen one, and
        // a check. In all three an older tune.org has to stay untouched.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"tune.song", "x"}, {"-o", "tune.org", "tune.song"}, {"--check", "tune.song"}}) {
            SCOPED_TRACE(c.what + ", " + args[0]);
            testkit::TempDir dir;
            testkit::writeFile(dir.file("tune.song"), c.content);
            testkit::writeFile(dir.file("tune.org"), "old");
            const auto result = runIn(dir, args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, "\nError.\nNot a song text: tune.song (" + c.reason + ")\n");
            EXPECT_EQ(result.errors, "");
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.org", "tune.song"}));
            EXPECT_EQ(testkit::readFile(dir.file("tune.org")), "old");
            EXPECT_EQ(testkit::readFile(dir.file("tune.song")), c.content);
        }
    }
    // A MIDI file named .mid once gave an empty tun.org.
    testkit::TempDir dir;
    // By the name rule this would be written to "tun.org", so the folder must hold nothing but the
    // input afterwards.
    testkit::writeFile(dir.file("tune.mid"), cases[0].content);
    const auto result = runIn(dir, {"tune.mid", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nNot a song text: tune.mid (" + cases[0].reason + ")\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tune.mid"});
}

TEST(TonepressProcess, TextWithNothingUsableStillCompiles) {
    testkit::TempDir dir;
    // Control bytes other than NUL do not make a file binary, so this is compiled, not refused. It
    // gives no notes, and the 4 missing lines are Tempo, TimeSignature, EndingMeasure and a track
    // block.
    testkit::writeFile(dir.file("prose.song"), "Dear diary,\r\nno notes today.\n\x1A\x01\x02");
    const auto result = runIn(dir, {"prose.song", "x"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "prose.song: 3 lines are read otherwise than they say and 4 are missing; "
                             "Tonepress --check prose.song lists them\n");
    EXPECT_EQ(testkit::readFile(dir.file("prose.org")).size(), 114u);
}

// -o writes exactly there; the second argument is then not needed, and any further ones are
// not read.
TEST(TonepressProcess, OutputOptionWritesExactlyThere) {
    // The file name may follow as its own argument, after "=", or directly behind "-o". The case
    // with "ignored.org" also shows that the note about a second argument ending in ".org" is not
    // printed once -o has chosen the output.
    const std::vector<std::string> cases[] = {
        {"-o", "out/x.org", "tune.song"},
        {"--output", "out/x.org", "tune.song"},
        {"--output=out/x.org", "tune.song"},
        {"-oout/x.org", "tune.song"},
        {"-o", "out/x.org", "tune.song", "ignored.org"},
        {"-o", "out/x.org", "--", "tune.song"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        testkit::TempDir dir;
        ::mkdir(dir.file("out").c_str(), 0755);
        testkit::writeFile(dir.file("tune.song"), fixtures::exampleSongOnDisk());
        const auto result = runIn(dir, args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
        // No tune.org may appear beside the song: with -o the default name is not written in
        // addition.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out", "tune.song"}));
        EXPECT_EQ(fixtures::hexOfBytes(testkit::readFile(dir.file("out/x.org"))),
                  upperMagic(fixtures::exampleOrgHex()));
    }
}

TEST(TonepressProcess, OutputIntoAMissingFolderIsFatal) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("tune.song"), fixtures::exampleSongOnDisk());
    const auto result = runIn(dir, {"-o", "nowhere/tune.org", "tune.song"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "\nError.\nCannot write bytes to file: nowhere/tune.org\n");
    // The reason goes to standard error while the error itself is on standard output, so both
    // streams are needed for the full message.
    EXPECT_EQ(result.errors, "Reason: the folder does not exist\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tune.song"});
}

// Whatever the names, the song text is never replaced by the file compiled from it.
TEST(TonepressProcess, NeverWritesOverItsOwnSongText) {
    // file is the name the song is stored under, and args the command that would make the output
    // land on it.
    struct Case { std::string file; std::vector<std::string> args; };
    // "./tune.song" is another spelling of the same file, so comparing the two names as text would
    // not catch it. "x.org" has exactly five characters, so its extension is replaced and the
    // result is "x.org" again.
    const Case cases[] = {
        {"tune.song", {"-o", "tune.song", "tune.song"}},
        {"tune.song", {"-o", "./tune.song", "tune.song"}},
        {"x.org", {"x.org", "x"}},  // the name rule keeps a one-letter name with its extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        testkit::TempDir dir;
        testkit::writeFile(dir.file(c.file), fixtures::exampleSongOnDisk());
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 1);
        // The message repeats the output name as it was typed, "./tune.song" in the second case;
        // without -o it is the name derived from the song, here equal to it.
        const std::string named = c.args[0] == "-o" ? c.args[1] : c.file;
        EXPECT_EQ(result.output, "\nError.\nNot writing the Organya file over the song text itself: " + named + "\n");
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{c.file});
        EXPECT_EQ(testkit::readFile(dir.file(c.file)), fixtures::exampleSongOnDisk());
    }
}

// A second argument that names an Organya file looks like the output wanted: it is not, and
// standard error says so.
TEST(TonepressProcess, SecondArgumentEndingInOrgIsNamedAsNotRead) {
    testkit::TempDir dir;
    ::mkdir(dir.file("out").c_str(), 0755);
    testkit::writeFile(dir.file("tune.song"), fixtures::exampleSongOnDisk());
    // The ending is in capitals to show that the test for ".org" ignores case, while the note
    // still repeats the argument as typed.
    const auto result = runIn(dir, {"tune.song", "out/tune.ORG"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors,
              "Tonepress: the second argument, out/tune.ORG, is not read; the Organya file was written to tune.org "
              "(give -o FILE before the song file to choose it)\n");
    // The result is at the default place beside the song, and the folder named in the second
    // argument gets nothing.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out", "tune.org", "tune.song"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
}

// Anything that is not a known option where options stand is a usage error: the usage goes to
// standard error after what was wrong, with status 2, and nothing is written.
TEST(TonepressProcess, WrongOptionsPrintTheUsageOnStandardError) {
    // Here problem is only the middle of the line; the comparison below adds "Tonepress: " and the
    // line feed, unlike in the test for a missing song file.
    struct Case { std::vector<std::string> args; std::string problem; };
    // A suggestion is expected for swapped letters, for a shortened name and for the first letter
    // of a long option, but not for "--verbose" or "-x". An unknown option is named without its
    // "=value" part, whereas one standing after the song file is repeated whole, as in
    // "--output=y.org".
    const Case cases[] = {
        {{"--verbose", "tune.song", "x"}, "unknown option --verbose"},
        {{"--outptu=x.org", "tune.song"}, "unknown option --outptu (did you mean --output?)"},
        {{"--chekc", "tune.song"}, "unknown option --chekc (did you mean --check?)"},
        {{"-x", "tune.song"}, "unknown option -x"},
        {{"--out", "x.org", "tune.song"}, "unknown option --out (did you mean --output?)"},
        {{"--each=yes", "tune.song"}, "--each takes no value"},
        {{"-e", "tune.song"}, "unknown option -e (did you mean --each?)"},
        {{"--check=yes", "tune.song"}, "--check takes no value"},
        {{"--help=all"}, "--help takes no value"},
        {{"-o"}, "-o needs the name of the Organya file to write"},
        {{"--output=", "tune.song"}, "--output needs the name of the Organya file to write"},
        {{"-o", "a.org", "-o", "b.org", "tune.song"}, "only one output file can be given"},
        {{"tune.song", "-o", "x.org"}, "options go before the song file: -o"},
        {{"tune.song", "x", "--check"}, "options go before the song file: --check"},
        {{"--check", "tune.song", "other.song"}, "--check reads one song file (--each checks several)"},
        {{"--each", "-o", "x.org", "tune.song"},
         "-o names the Organya file of one song; --each writes each beside its song text"},
        {{"--each", "tune.song", "--check"}, "options go before the song file: --check"},
        {{"--output=x.org", "tune.song", "--output=y.org"}, "options go before the song file: --output=y.org"},
        {{"--check", "-o", "x.org", "tune.song"}, "--check writes nothing, so -o does not go with it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        testkit::TempDir dir;
        // The song is present and valid, so status 2 can come only from the options, and a program
        // that compiled first and complained later would leave a tune.org.
        testkit::writeFile(dir.file("tune.song"), fixtures::exampleSongOnDisk());
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "Tonepress: " + c.problem + "\n" + usage);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"tune.song"});
    }
}

// After "--" every argument is a file, even one that begins with "-".
TEST(TonepressProcess, DoubleDashEndsTheOptions) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("-o.song"), fixtures::exampleSongOnDisk());
    // "--check" stands after "--" and is therefore just a second argument that is not read: the
    // song is compiled, not checked.
    const auto result = runIn(dir, {"--", "-o.song", "--check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"-o.org", "-o.song"}));
}

// --check on the converter's own output finds nothing; on a hand-written text it lists every
// line read otherwise than written, on standard error. It never writes a file.
TEST(TonepressProcess, CheckListsFindingsOnStandardErrorAndWritesNothing) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("good.song"), fixtures::exampleSongOnDisk());
    const auto good = runIn(dir, {"--check", "good.song"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.output, "");
    EXPECT_EQ(good.errors, "");

    testkit::writeFile(dir.file("hand.song"),
                       "Tempo: 120\r\nTimeSignature = 4/4\r\nEndingMeasure = 8\r\nFrequency1 = 1000\r\n"
                       "track {\r\nC5 : 4 : 300\r\nH5\r\n\r\nc5 : 1 : 2 : 3 : 4\r\n}\r\n{\r\nd5\r\n}\r\n");
    testkit::writeFile(dir.file("hand.org"), "old");
    const auto hand = runIn(dir, {"--check", "hand.song"});
    // Findings alone make the status 1, so a script can tell a faultless text from a doubtful one;
    // nothing goes to standard output because this is not a fatal error.
    EXPECT_EQ(hand.status, 1);
    EXPECT_EQ(hand.output, "");
    EXPECT_EQ(hand.errors,
              "hand.song:1: no '=' after Tempo: the whole line is taken as its value and read as 0\n"
              "hand.song:6: volume 300 is outside 0 to 255: written as 44\n"
              "hand.song:7: 'h' is not a note letter (c d e f g a b): read as c\n"
              "hand.song:9: 5 fields: a note line has at most 4 (pitch : length : volume : pan): line skipped\n"
              "hand.song:11: track 2 plays, but no Frequency2 line sets its frequency: it is 0\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"good.song", "hand.org", "hand.song"}));
    EXPECT_EQ(testkit::readFile(dir.file("hand.org")), "old");

    // Text-mode reading stops at a 0x1A byte; one at the very end loses nothing.
    testkit::writeFile(dir.file("cut.song"), fixtures::exampleSongOnDisk() + "\x1A\r\n{\r\nd5\r\n}\r\n");
    testkit::writeFile(dir.file("end.song"), fixtures::exampleSongOnDisk() + "\x1A");
    const auto cut = runIn(dir, {"--check", "cut.song"});
    EXPECT_EQ(cut.status, 1);
    const std::string example = fixtures::exampleSongOnDisk();
    const auto lastLine = 1 + std::count(example.begin(), example.end(), '\n');
    EXPECT_EQ(cut.errors, "cut.song:" + std::to_string(lastLine) +
                              ": a 0x1A byte (Ctrl-Z) ends the text, as text-mode reading has it: nothing after it "
                              "is read\n");
    EXPECT_EQ(runIn(dir, {"--check", "end.song"}).status, 0);

    // The bundled example is checked where it lies, not from a copy, and has to stay free of
    // findings. The path is built from EXAMPLES_DIR, so no temporary folder is needed.
    const auto bundled = testkit::run(tonepress, {"--check", std::string(EXAMPLES_DIR) + "/tune.song"});
    EXPECT_EQ(bundled.status, 0);
    EXPECT_EQ(bundled.errors, "");
    const auto missing = runIn(dir, {"--check", "missing.song"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "\nError.\nCannot read file: missing.song\n");
}

}  // namespace

namespace {

// --each compiles every file named beside itself; one that fails is reported where it comes and
// the others go on; the status says that one failed.
TEST(TonepressProcess, EachCompilesEverySongFileAndGoesOnAfterAFailure) {
    // output holds the fatal errors in the order of the arguments, and written the Organya files
    // that must exist afterwards.
    struct Case { std::vector<std::string> args; int status; std::string output; std::vector<std::string> written; };
    const Case cases[] = {
        {{"--each", "a.song", "b.song"}, 0, "", {"a.org", "b.org"}},
        {{"--each", "a.song"}, 0, "", {"a.org"}},
        {{"--each", "a.song", "missing.song", "tune.mid", "b.song"},
         1,
         "\nError.\nCannot read file: missing.song\n"
         "\nError.\nNot a song text: tune.mid (a MIDI file: convert it with Scorewright first)\n",
         {"a.org", "b.org"}},
        {{"--each", "--", "-o.song", "a.song"}, 0, "", {"-o.org", "a.org"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
        testkit::TempDir dir;
        for (const char* name : {"a.song", "b.song", "-o.song"}) {
            testkit::writeFile(dir.file(name), fixtures::exampleSongOnDisk());
        }
        testkit::writeFile(dir.file("tune.mid"), "MThd\0\0\0\6\0\0\0\1\0\x60MTrk"s);
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        // Only the case with failures has status 1. Its missing file adds a reason on standard
        // error, while the refused MIDI file adds none because its reason is already in the
        // message.
        EXPECT_EQ(result.errors, c.status == 1 ? "Reason: no such file\n" : "");
        for (const std::string& name : c.written) {
            EXPECT_EQ(fixtures::hexOfBytes(testkit::readFile(dir.file(name))), upperMagic(fixtures::exampleOrgHex()))
                << name;
        }
        // Four input files are always there, so the count is 4 plus the expected results. An
        // output for tune.mid, or for b.song when it was not named, would make it too high.
        EXPECT_EQ(dir.entries().size(), 4 + c.written.size());
    }
}

// --check --each lists the findings of every file, and reports the ones that cannot be read.
TEST(TonepressProcess, CheckEachListsEveryFile) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("good.song"), fixtures::exampleSongOnDisk());
    testkit::writeFile(dir.file("empty.song"), "");
    // Naming a file twice is allowed, and a file without findings adds nothing however often it
    // comes. The two options are given here in one order and below in the other, and both must
    // work.
    const auto good = runIn(dir, {"--check", "--each", "good.song", "good.song"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.errors, "");
    const auto mixed = runIn(dir, {"--each", "--check", "missing.song", "empty.song", "good.song"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.output, "\nError.\nCannot read file: missing.song\n");
    // The findings for an empty file carry no line number, since there is no line to point at. The
    // two streams are captured apart, so the order between the fatal error and these lines is not
    // tested.
    EXPECT_EQ(mixed.errors, "Reason: no such file\n"
                            "empty.song: no Tempo line: read as 0\n"
                            "empty.song: no TimeSignature line: read as 0/4\n"
                            "empty.song: no EndingMeasure line: read as 0\n"
                            "empty.song: no track block ('{' ... '}'): all sixteen tracks are empty\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"empty.song", "good.song"}));
}

// "Tonepress *.song" in a folder of song texts takes the older form: the first is compiled, and
// standard error says that the second was not, and how to compile them all.
TEST(TonepressProcess, SecondArgumentThatIsASongTextIsNamedAsNotCompiled) {
    struct Case { std::vector<std::string> args; std::string errors; };
    // The note names just the second argument, so it reads the same when a third song text
    // follows.
    const std::string note =
        "Tonepress: only a.song was compiled; the second argument, b.song, is a song text too, but the second "
        "argument is never read\n"
        "To compile each song text named, give --each before them: Tonepress --each <song file>...\n";
    // The program has to look at the disk as well as the name: an ending of ".song" gets the note
    // only when such a file exists and is not a folder. The "B.SONG" case needs a file system that
    // tells capitals from small letters, since b.song is there.
    const Case cases[] = {
        {{"a.song", "b.song"}, note},
        {{"a.song", "b.song", "c.song"}, note},
        {{"a.song", "B.SONG"}, ""},        // no such file: a word that was never meant as a file
        {{"a.song", "folder.song"}, ""},   // a folder is no song text
        {{"a.song", "x"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        testkit::TempDir dir;
        for (const char* name : {"a.song", "b.song", "c.song"}) {
            testkit::writeFile(dir.file(name), fixtures::exampleSongOnDisk());
        }
        ::mkdir(dir.file("folder.song").c_str(), 0755);
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.errors);
        // Whatever the second argument is, a.org is the only new file.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.org", "a.song", "b.song", "c.song", "folder.song"}));
    }
}

// A song text that --check finds something in is compiled as it reads, and one line on standard
// error says so; the Organya file is the same as without the note.
TEST(TonepressProcess, CompilingSaysWhenCheckWouldFindSomething) {
    // note is the message up to the semicolon, and orgSize the size of the file that must be
    // written in spite of it.
    struct Case { std::string what, content, note; std::size_t orgSize; };
    const std::string header = "Tempo = 128\r\nTimeSignature = 4/4\r\nEndingMeasure = 8\r\nFrequency1 = 1000\r\n";
    // The wording changes with the counts: "1 line is" or "2 lines are", and the part about
    // missing lines stands alone when no line is misread. The sizes show that misread notes are
    // kept: one note gives 122 bytes for pitch 804, and the too long length still leaves two
    // notes, 114 + 2 * 8 = 130.
    const Case cases[] = {
        {"empty", "", "tune.song: 4 lines are missing", 114},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "{\r\nc5\r\n}\r\n",
         "tune.song: 1 line is read otherwise than it says and 1 is missing", 122},
        {"pitch 804", header + "{\r\n804 : 4\r\n}\r\n", "tune.song: 2 lines are read otherwise than they say", 122},
        {"a length too long", header + "{\r\nc5 : 804\r\nd5\r\n}\r\n",
         "tune.song: 1 line is read otherwise than it says", 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        testkit::writeFile(dir.file("tune.song"), c.content);
        // The check runs first to show that it does find something, with status 1. Compiling the
        // same text must then succeed with status 0, so findings never block the output.
        const auto check = runIn(dir, {"--check", "tune.song"});
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.errors, "");
        const auto result = runIn(dir, {"tune.song"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.note + "; Tonepress --check tune.song lists them\n");
        EXPECT_EQ(testkit::readFile(dir.file("tune.org")).size(), c.orgSize);
    }
}

}  // namespace

namespace {

// A terminal stays open when the program ends: nothing waits there, whatever failed and however
// many files were named.
TEST(TonepressProcess, NeverWaitsOnATerminal) {
    // waits is how often the program may sit reading the terminal before it ends.
    struct Case { std::vector<std::string> args; int status; int waits; };
    const Case cases[] = {
        {{"missing.song"}, 1, 0},
        {{"--each", "a.song", "missing.song", "gone.song", "b.song"}, 1, 0},
        {{"--each", "a.song", "b.song"}, 0, 0},
        {{"--check", "empty.song"}, 1, 0},
        {{}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.args.size()) + (c.args.empty() ? "" : " " + c.args[0]));
        testkit::TempDir dir;
        for (const char* name : {"a.song", "b.song"}) testkit::writeFile(dir.file(name), fixtures::exampleSongOnDisk());
        testkit::writeFile(dir.file("empty.song"), "");
        // A line feed is typed at each wait, so a program that asked for a key would go on and be
        // counted instead of hanging the test.
        const auto result = testkit::runOnTerminal(tonepress, c.args, dir.path());
        // The skip leaves the whole test, not just this round of the loop, so on such a system the
        // statuses are not compared either.
        if (!result.checkable) GTEST_SKIP() << "what a program waits for cannot be seen here";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.waits, c.waits);
    }
}

}  // namespace
