// Scorewright's command line as whole processes: what a MIDI file gives by default, several files
// in one run, -o, refused inputs, options and their errors, the summary, and error reports in
// shell loops, redirections and on a terminal.

#include "tests/fixtures.h"
#include "tests/smfbytes.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace smfbytes;
using fixtures::exampleListing;
using fixtures::exampleSongOnDisk;
using fixtures::fatal;
using testkit::readFile;
using testkit::run;
using testkit::TempDir;
using testkit::writeFile;

namespace {

const std::string scorewright = SCOREWRIGHT_PATH;

// A C major chord of one beat at 120 bpm.
std::string chordSong() {
    // Each event starts with its distance in ticks from the one before. The three note-ons share
    // tick 0, the first note-off comes 96 ticks later, which is one quarter note at 96 ticks per
    // quarter, and the other two follow at distance 0. The tempo bytes 07 A1 20 are 500000
    // microseconds per quarter note, hence 120 bpm.
    return file(0, 96, {meta(0, 0x51, bytes({0x07, 0xA1, 0x20})) + event(0, {0x90, 60, 100}) +
                        event(0, {0x90, 64, 100}) + event(0, {0x90, 67, 100}) + event(96, {0x80, 60, 0}) +
                        event(0, {0x80, 64, 0}) + event(0, {0x80, 67, 0}) + endOfTrack()});
}

// The summary that arranging chordSong prints.
std::string chordSummary(const std::string& input, const std::string& output) {
    // The numbers follow from chordSong: a quarter note lasts 500 ms, and 4 steps to it make 125
    // ms per step. Changing the chord, its tempo or the default grid means changing this text,
    // which many tests here compare in full. The file names are repeated as given, folders
    // included.
    return input + " -> " + output + ": 3 of 3 notes placed (100.0%)\n"
           "Grid: 4 steps per quarter note, 125 ms per step (120.0 bpm); bars of 4 beats, 4 steps per beat\n"
           "Loop: bar 1 to bar 2 (the whole song)\n";
}

// The s suffix keeps the zero byte inside the literal; as a plain C string the text would end
// there. The whole is 10 + 100 = 110 bytes.
const std::string organyaBytes = "Org-02\x7D\0\x04\x04"s + std::string(100, '\0');

// The folder is the working directory, so the tests pass bare names and find the same bare names
// in the reports. Standard input is empty.
testkit::RunResult runIn(const TempDir& dir, const std::vector<std::string>& args) {
    return run(scorewright, args, {"", dir.path(), {}});
}

// The song text written for args in a folder holding only the file name with content.
std::string songOf(const std::vector<std::string>& args, const std::string& name, const std::string& content) {
    // Each call has a folder of its own, so a song text left by an earlier call cannot be mistaken
    // for this one's. The name must end in a dot and three letters, since exactly four characters
    // are cut: "t.mid" gives "t.song". The status is checked with EXPECT because the ASSERT macros
    // return without a value and cannot stand in a function that returns a string.
    TempDir dir;
    writeFile(dir.file(name), content);
    const auto result = runIn(dir, args);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    return readFile(dir.file(name.substr(0, name.size() - 4) + ".song"));
}

TEST(ScorewrightCommandLine, MidiFileIsArrangedByDefaultAndLiterallyOnRequest) {
    const std::string tune = readFile(std::string(EXAMPLES_DIR) + "/tune.mid");
    for (const std::string& midi : {chordSong(), tune}) {
        // The explicit --arrange gives the reference text. No option at all and --steps-per-beat=4
        // must both give the same bytes, which pins arranging as the default for a MIDI file and 4
        // as the default grid. The tempo line holds the milliseconds per step, 125, not the beats
        // per minute.
        const std::string arranged = songOf({"--arrange", "t.mid"}, "t.mid", midi);
        EXPECT_NE(arranged.find("Tempo = 125\r\r\n"), std::string::npos);
        EXPECT_EQ(songOf({"t.mid"}, "t.mid", midi), arranged);
        EXPECT_EQ(songOf({"--steps-per-beat=4", "t.mid"}, "t.mid", midi), arranged);
        // --literal gives the song of the file's listing, as the listing rules convert it.
        TempDir dir;
        // The listing printed on standard output is fed back as t.txt in a second folder. Both
        // ways must end in the same song text, so the direct conversion cannot drift from the one
        // that goes through a listing.
        writeFile(dir.file("t.mid"), midi);
        const auto listing = runIn(dir, {"--listing", "t.mid"});
        ASSERT_EQ(listing.status, 0);
        EXPECT_EQ(songOf({"--literal", "t.mid"}, "t.mid", midi), songOf({"t.txt"}, "t.txt", listing.output));
    }
    // With 8 steps to the beat the signature reads 4/8: beats per bar, then steps per beat. This
    // uses the chord alone, whose bar of 4 beats is known.
    EXPECT_NE(songOf({"--steps-per-beat", "8", "t.mid"}, "t.mid", chordSong()).find("TimeSignature = 4/8\r\r\n"),
              std::string::npos);
}

TEST(ScorewrightCommandLine, SummaryIsShortQuietOrDetailed) {
    struct Case { std::vector<std::string> args; std::string output; };
    // These lines come after the short summary when -v is given. Step 16 is the start of bar 2, 4
    // beats of 4 steps, and so agrees with "bar 1 to bar 2" in the summary.
    const std::string details = "3 melody notes placed\n"
                                "3 notes (100.0%) at their time with their own pitch\n"
                                "Main tempo in force for 100.0% of the song\n"
                                "Loop from step 0 to step 16\n"
                                "9 entries changing the volume or panning of a sounding note\n"
                                "3 melody notes falling as their instrument dies away\n";
    const Case cases[] = {
        {{"chord.mid"}, chordSummary("chord.mid", "chord.song")},
        {{"-q", "chord.mid"}, ""},
        {{"--quiet", "--arrange", "chord.mid"}, ""},
        {{"-v", "chord.mid"}, chordSummary("chord.mid", "chord.song") + details},
        {{"--verbose", "-o", "x.song", "chord.mid"}, chordSummary("chord.mid", "x.song") + details},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        writeFile(dir.file("chord.mid"), chordSong());
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, "");
        // Two entries are the input and its song text; a temporary file left behind would be a
        // third.
        EXPECT_EQ(dir.entries().size(), 2u);
    }
}

TEST(ScorewrightCommandLine, OutputOptionWritesExactlyThere) {
    // The name given is used to the letter: "out/y" gets no extension, and "out/tune.txt.song"
    // keeps both of its own. The short option takes its value as the next word or attached, as in
    // "-oout/z.song".
    struct Case { std::vector<std::string> args; std::string written; };
    const Case cases[] = {
        {{"-o", "out/x.song", "chord.mid"}, "out/x.song"},
        {{"--output=out/y", "chord.mid"}, "out/y"},
        {{"-oout/z.song", "chord.mid"}, "out/z.song"},
        {{"--output", "out/tune.txt.song", "tune.txt"}, "out/tune.txt.song"},
        {{"-o", "chord.song", "-q", "--", "chord.mid"}, "chord.song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("out")));
        writeFile(dir.file("chord.mid"), chordSong());
        // Both inputs stand in the folder in every case, whichever is converted, so that the count
        // of entries below has the same base of three: chord.mid, tune.txt and out.
        writeFile(dir.file("tune.txt"), exampleListing);
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        const bool listing = c.args.back() == "tune.txt";
        const std::string song = readFile(dir.file(c.written));
        // The listing has one known result and is compared byte for byte. The arranged chord is
        // recognised by its tempo line, which is enough to show that a song text was written
        // there.
        EXPECT_TRUE(listing ? song == exampleSongOnDisk() : song.find("Tempo = 125\r\r\n") != std::string::npos);
        const bool inOut = c.written.starts_with("out/");
        // entries() counts what stands directly in the folder, so a song inside out leaves the
        // count at 3 and "chord.song" beside the inputs makes it 4.
        EXPECT_EQ(dir.entries().size(), inOut ? 3u : 4u);
        // Cutting four characters removes "out/" from the names that have it. For "chord.song" it
        // leaves "d.song", and out/d.song must not exist, so the same line serves both kinds of
        // case.
        EXPECT_EQ(std::filesystem::exists(dir.file("out/" + c.written.substr(4))), inOut);
    }
}

TEST(ScorewrightCommandLine, OutputIntoAMissingFolderIsAnErrorAndWritesNothing) {
    TempDir dir;
    writeFile(dir.file("chord.mid"), chordSong());
    const auto result = runIn(dir, {"-o", "missing/x.song", "chord.mid"});
    EXPECT_EQ(result.status, 1);
    // The report is on standard output and the reason on standard error, so the two have to be
    // compared apart. The last check shows that neither the missing folder nor a temporary file
    // was made.
    EXPECT_EQ(result.output, fatal("Cannot write to file: missing/x.song"));
    EXPECT_EQ(result.errors, "Reason: the folder does not exist\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"chord.mid"});
}

// Bytes plainly no text are refused before anything is written: neither the song text beside
// them nor the input (-r) is touched.
TEST(ScorewrightCommandLine, RefusesWhatIsPlainlyNotAnEventListing) {
    // The four bytes "Org-" are enough to be told as an Organya file, without the rest of a
    // header. The other two contents need the s suffix to carry their zero byte into the string;
    // the first of them starts with a proper listing row, so one zero byte after good text is
    // enough to refuse it.
    struct Case { std::string content; std::string reason; };
    const Case cases[] = {
        {organyaBytes, "an Organya file: Tonepress writes these from song texts"},
        {"Org-", "an Organya file: Tonepress writes these from song texts"},
        {"0\t0\tnon\t60\t100\t0\tna\n\0"s, "holds NUL bytes: binary data, not text"},
        {"\r\r\n\0\r\r\n"s, "holds NUL bytes: binary data, not text"},
    };
    for (const Case& c : cases) {
        // The first element is written out as a vector so that the type of the list can be
        // deduced; the bare braces after it are then converted to that type. The forms cover the
        // plain run, rewriting in place, the listing rules and a chosen output name.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"x.org"}, {"-r", "x.org"},
                                                     {"--literal", "x.org"}, {"-o", "y.song", "x.org"}}) {
            SCOPED_TRACE(args[0] + " " + c.reason);
            TempDir dir;
            writeFile(dir.file("x.org"), c.content);
            // The song text that a plain run would write is already there with known content, so
            // an overwrite shows as a changed "kept". With -o the sign of a write would be y.song
            // as an extra entry.
            writeFile(dir.file("x.song"), "kept");
            const auto result = runIn(dir, args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, fatal("Not an event listing: x.org (" + c.reason + ")"));
            EXPECT_EQ(result.errors, "");
            EXPECT_EQ(readFile(dir.file("x.song")), "kept");
            EXPECT_EQ(readFile(dir.file("x.org")), c.content);
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"x.org", "x.song"}));
        }
    }
}

// Every file is converted when the first is a MIDI file or a mode is given; a failing one is
// reported where it comes and the others go on; the status tells that one failed.
TEST(ScorewrightCommandLine, SeveralFilesEachGetTheirOwnSongText) {
    // A listing converts without a summary, which is why b.txt leaves no trace in the expected
    // output even where b.song is written. With --literal the MIDI file a.mid prints none either.
    // Reports and summaries come in the order of the arguments.
    struct Case { std::vector<std::string> args; std::string output; std::vector<std::string> written; };
    const std::string missing = fatal("Cannot read file: missing.mid");
    const std::string refused =
        fatal("Not an event listing: c.org (an Organya file: Tonepress writes these from song texts)");
    const Case cases[] = {
        {{"a.mid", "missing.mid", "c.org", "b.txt", "d.mid"},
         chordSummary("a.mid", "a.song") + missing + refused + chordSummary("d.mid", "d.song"),
         {"a.song", "b.song", "d.song"}},
        {{"--arrange", "b.txt", "a.mid"},
         fatal("Not a MIDI file: b.txt (--arrange needs a Standard MIDI File; an event listing holds no tempo or "
               "ticks per beat)") + chordSummary("a.mid", "a.song"),
         {"a.song"}},
        {{"--literal", "missing.mid", "a.mid", "b.txt"}, missing, {"a.song", "b.song"}},
        {{"-q", "a.mid", "d.mid"}, "", {"a.song", "d.song"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        for (const char* name : {"a.mid", "d.mid"}) writeFile(dir.file(name), chordSong());
        writeFile(dir.file("b.txt"), exampleListing);
        writeFile(dir.file("c.org"), organyaBytes);
        writeFile(dir.file("c.song"), "kept");
        const auto result = runIn(dir, c.args);
        // The expected status is taken from the expected output: one report among any number of
        // successes makes it 1. A case needs no status of its own, as long as fatal() keeps the
        // word "Error." in its text.
        EXPECT_EQ(result.status, c.output.find("Error.") == std::string::npos ? 0 : 1);
        EXPECT_EQ(result.output, c.output);
        // The reason for a file that cannot be read goes to standard error.
        const bool missingNamed = std::find(c.args.begin(), c.args.end(), "missing.mid") != c.args.end();
        EXPECT_EQ(result.errors, missingNamed ? "Reason: no such file\n" : "");
        for (const std::string& name : c.written) EXPECT_TRUE(testkit::exists(dir.file(name))) << name;
        // Five files are there before the run: a.mid, d.mid, b.txt, c.org and c.song. The first
        // case adds three song texts and must end with 8, so anything written beyond the list
        // shows up here.
        EXPECT_EQ(dir.entries().size(), 5 + c.written.size());
        EXPECT_EQ(readFile(dir.file("c.song")), "kept");
        if (testkit::exists(dir.file("b.song"))) {
            EXPECT_EQ(readFile(dir.file("b.song")), exampleSongOnDisk());  // by the listing rules
        }
    }
}

// An option after the files is a file name; when no such file exists the reason says why.
TEST(ScorewrightCommandLine, OptionAfterTheFilesIsNamedInTheReason) {
    // Had "-q" been read as an option, the summary of a.mid would be missing. It is printed in
    // full, and the file before the mistaken name is still converted.
    TempDir dir;
    writeFile(dir.file("a.mid"), chordSong());
    const auto result = runIn(dir, {"a.mid", "-q"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, chordSummary("a.mid", "a.song") + fatal("Cannot read file: -q"));
    EXPECT_EQ(result.errors, "Reason: no such file; options go before the files, so -q was taken for one\n");
    EXPECT_TRUE(testkit::exists(dir.file("a.song")));
}

TEST(ScorewrightCommandLine, UnusableCommandLinesWriteNothingAndExitWithTwo) {
    // Each problem is the exact text after the program's name. Limits are tried just outside: 0
    // and 33 for 1 to 32 steps, 128 for semitones, 0 and 17 for channels, wave 100 for 0 to 99.
    // Numbers must fill the whole word, so "4x" and "+-2" fail. "5-3" is a range running
    // backwards, and "1,,2" has an empty item.
    struct Case { std::vector<std::string> args; std::string problem; };
    // Some options are good alone and clash together: --channels 2 with --mute 1-4 picks one
    // channel and then silences it. Where two spellings exist, the message may name the short one,
    // as "--output=" is answered with "-o needs a file name".
    const Case cases[] = {
        {{"--hlep"}, "unknown option --hlep (did you mean --help?)"},
        {{"--arange", "a.mid"}, "unknown option --arange (did you mean --arrange?)"},
        {{"--out", "x.song", "a.mid"}, "unknown option --out (did you mean --output?)"},
        {{"--verbosity", "a.mid"}, "unknown option --verbosity"},
        {{"-x", "a.mid"}, "unknown option -x"},
        {{"--steps-per-beat", "0", "a.mid"}, "--steps-per-beat takes a whole number from 1 to 32, not \"0\""},
        {{"--steps-per-beat=33", "a.mid"}, "--steps-per-beat takes a whole number from 1 to 32, not \"33\""},
        {{"--steps-per-beat", "4x", "a.mid"}, "--steps-per-beat takes a whole number from 1 to 32, not \"4x\""},
        {{"--steps-per-beat"}, "--steps-per-beat needs a value"},
        {{"--arrange=yes", "a.mid"}, "--arrange takes no value"},
        {{"--arrange", "--literal", "a.mid"}, "--arrange and --literal cannot be used together"},
        {{"-o", "x.song", "a.mid", "b.mid"}, "-o names the song text of one file, but 2 files were named"},
        {{"--output=", "a.mid"}, "-o needs a file name"},
        {{"--listing", "a.mid", "b.mid"}, "--listing shows one file"},
        {{"--listing", "-o", "x", "a.mid"}, "--listing writes nothing: it takes no -r, -o or --steps-per-beat"},
        {{"--literal", "--steps-per-beat", "8", "a.mid"}, "--steps-per-beat, --target, --loop and --no-loop-marks are for arranging, not --literal"},
        {{"--literal", "--loop", "1-2", "a.mid"}, "--steps-per-beat, --target, --loop and --no-loop-marks are for arranging, not --literal"},
        {{"--target", "snes", "a.mid"}, "--target takes game or editor, not \"snes\""},
        {{"--transpose", "x", "a.mid"}, "--transpose takes a whole number of semitones from -127 to 127, not \"x\""},
        {{"--transpose=128", "a.mid"}, "--transpose takes a whole number of semitones from -127 to 127, not \"128\""},
        {{"--transpose", "", "a.mid"}, "--transpose takes a whole number of semitones from -127 to 127, not \"\""},
        {{"--transpose", "+-2", "a.mid"}, "--transpose takes a whole number of semitones from -127 to 127, not \"+-2\""},
        {{"--transpose"}, "--transpose needs a value"},
        {{"--channels", "0", "a.mid"}, "--channels takes channels 1 to 16 such as 1,3-5, not \"0\""},
        {{"--channels", "17", "a.mid"}, "--channels takes channels 1 to 16 such as 1,3-5, not \"17\""},
        {{"--channels", "5-3", "a.mid"}, "--channels takes channels 1 to 16 such as 1,3-5, not \"5-3\""},
        {{"--channels", "1,,2", "a.mid"}, "--channels takes channels 1 to 16 such as 1,3-5, not \"1,,2\""},
        {{"--mute", "1-", "a.mid"}, "--mute takes channels 1 to 16 such as 1,3-5, not \"1-\""},
        {{"--mute=none", "a.mid"}, "--mute takes channels 1 to 16 such as 1,3-5, not \"none\""},
        {{"--channels", "2", "--mute", "1-4", "a.mid"}, "--channels and --mute leave no channel to arrange"},
        {{"--mute", "1-16", "a.mid"}, "--channels and --mute leave no channel to arrange"},
        {{"--wave", "1", "a.mid"}, "--wave takes CHANNEL=WAVE, a channel 1 to 16 and a wave 0 to 99, not \"1\""},
        {{"--wave", "17=3", "a.mid"}, "--wave takes CHANNEL=WAVE, a channel 1 to 16 and a wave 0 to 99, not \"17=3\""},
        {{"--wave=1=100", "a.mid"}, "--wave takes CHANNEL=WAVE, a channel 1 to 16 and a wave 0 to 99, not \"1=100\""},
        {{"--drums", "ten", "a.mid"}, "--drums takes channels 1 to 16 such as 1,3-5 or none, not \"ten\""},
        {{"--literal", "--transpose", "2", "a.mid"}, "--transpose, --channels, --mute, --wave and --drums are for arranging, not --literal"},
        {{"--listing", "--drums", "10", "a.mid"}, "--listing writes nothing: it takes no --transpose, --channels, --mute, --wave or --drums"},
        {{"--mut", "2", "a.mid"}, "unknown option --mut (did you mean --mute?)"},
        {{"-r", "--arrange", "a.mid"}, "-r rewrites listings, which --arrange refuses"},
        {{"-q"}, "no file named"},
        {{"--arrange"}, "no file named"},
        {{"--"}, "no file named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        TempDir dir;
        writeFile(dir.file("a.mid"), chordSong());
        // Both inputs exist and are good, so that a refusal can come from the command line alone
        // and not from a file that cannot be read.
        writeFile(dir.file("b.mid"), chordSong());
        const auto result = runIn(dir, c.args);
        // Status 2 tells a command line that cannot be used from status 1, a file that failed.
        // Standard output stays empty, and the problem and the usage go to standard error
        // together.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "Scorewright: " + c.problem + "\n" +
                                     "Usage: Scorewright [options] <file>...\n"
                                     "       Scorewright --listing <file>\n"
                                     "       Scorewright\n"
                                     "Try \"Scorewright --help\" for more.\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.mid", "b.mid"}));
    }
}

TEST(ScorewrightCommandLine, DoubleDashEndsTheOptions) {
    TempDir dir;
    writeFile(dir.file("-q.mid"), chordSong());
    // Without the "--" this name would be read as options beginning with "-q". The output name is
    // formed in the usual way, and so begins with a dash too.
    const auto result = runIn(dir, {"--", "-q.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, chordSummary("-q.mid", "-q.song"));
    EXPECT_TRUE(testkit::exists(dir.file("-q.song")));

    // After "--" even the name of a known option is a file.
    writeFile(dir.file("-o"), chordSong());
    // "--quiet" stands before the "--" and still counts, hence the empty output. "-o" after it is
    // a file without an extension, so ".song" is added to the whole name; read as an option it
    // would have lacked its value.
    const auto both = runIn(dir, {"--quiet", "--", "-q.mid", "-o"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.output, "");
    EXPECT_TRUE(testkit::exists(dir.file("-o.song")));
}

// The loop of the shell reads the names from the same standard input as Scorewright: a report
// must not take a character of the next name.
TEST(ScorewrightCommandLine, ShellLoopOverAListConvertsEveryGoodFile) {
    TempDir dir;
    for (const char* name : {"a.mid", "d.mid"}) writeFile(dir.file(name), chordSong());
    writeFile(dir.file("b.txt"), exampleListing);
    writeFile(dir.file("c.org"), organyaBytes);
    writeFile(dir.file("list.txt"), "a.mid\nmissing.mid\nc.org\nb.txt\nd.mid\n");
    // The shell passes the program as $0, and the redirection at "done" gives the list to read and
    // to every Scorewright started in the loop. Had a run consumed input after the report for
    // missing.mid, the name c.org would arrive damaged or not at all.
    const auto result = run("/bin/sh", {"-c", "while read -r f; do \"$0\" \"$f\"; done < list.txt", scorewright},
                            {"", dir.path(), {}});
    // The status of the loop is that of its last command, the good d.mid, so 0 says nothing about
    // the two failures before it. Those are checked through the reports below.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, chordSummary("a.mid", "a.song") + fatal("Cannot read file: missing.mid") +
                                 fatal("Not an event listing: c.org (an Organya file: Tonepress writes these "
                                       "from song texts)") +
                                 chordSummary("d.mid", "d.song"));
    // One reason for two failures: the missing file has one, while the refusal of c.org carries
    // its reason in brackets inside the report.
    EXPECT_EQ(result.errors, "Reason: no such file\n");
    EXPECT_EQ(readFile(dir.file("b.song")), exampleSongOnDisk());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.mid", "a.song", "b.song", "b.txt", "c.org", "d.mid",
                                                       "d.song", "list.txt"}));
}

// With --listing standard output carries the data: a report goes to standard error.
TEST(ScorewrightCommandLine, ListingRedirectedToAFileNeverHoldsAReport) {
    TempDir dir;
    // Four bytes are enough to pass as a MIDI file by its beginning, so the failure comes later,
    // in reading the header. That puts the report at a point where the listing has already been
    // asked for.
    writeFile(dir.file("bad.mid"), "MThd");
    writeFile(dir.file("b.txt"), exampleListing);
    // The shell creates "out" before the program starts, so after a failure it is there and empty
    // rather than absent. The second run empties it again and fills it with the listing, which
    // must come through byte for byte.
    const std::string script = "\"$0\" --listing \"$1\" > out";
    auto result = run("/bin/sh", {"-c", script, scorewright, "bad.mid"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, fatal("Not a valid MIDI file: bad.mid (truncated header chunk)"));
    EXPECT_EQ(readFile(dir.file("out")), "");
    result = run("/bin/sh", {"-c", script, scorewright, "b.txt"}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readFile(dir.file("out")), exampleListing);
}

// A terminal stays open when the program ends, so nothing waits there: not after a report, not
// after several, not after a success, and the next command typed is left to the shell.
TEST(ScorewrightCommandLine, NeverWaitsOnATerminal) {
    // The field waits is the number of times the program is expected to stop for input; written is
    // the song texts left in the folder, joined by spaces in the order of the entries.
    struct Case { std::vector<std::string> args; int status; int waits; std::string written; };
    const Case cases[] = {
        {{"missing.mid"}, 1, 0, ""},
        {{"a.mid", "missing.mid", "missing.txt", "d.mid"}, 1, 0, "a.song d.song"},
        {{"--listing", "missing.mid"}, 1, 0, ""},
        {{"a.mid"}, 0, 0, "a.song"},
        {{"-q", "a.mid", "d.mid"}, 0, 0, "a.song d.song"},
        {{"-h"}, 0, 0, ""},
        {{"-x"}, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.written);
        TempDir dir;
        for (const char* name : {"a.mid", "d.mid"}) writeFile(dir.file(name), chordSong());
        const auto result = testkit::runOnTerminal(scorewright, c.args, dir.path());
        // Where waiting cannot be observed, a count of 0 would prove nothing. The skip leaves the
        // whole test at the first such case, before anything about the run is compared.
        if (!result.checkable) GTEST_SKIP() << "what a program waits for cannot be seen here";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.waits, c.waits);
        EXPECT_EQ(result.output.find("Press Enter"), std::string::npos);
        // Just the song texts are gathered, because a.mid and d.mid stand in the folder in every
        // case. A run that fails on some files must still leave the others: "a.song d.song" with
        // status 1.
        std::string written;
        for (const std::string& name : dir.entries())
            if (name.ends_with(".song")) written += (written.empty() ? "" : " ") + name;
        EXPECT_EQ(written, c.written);
    }
}

}  // namespace

namespace {

// The song text of a MIDI file is named after it with its extension replaced, whatever its
// length; a file is a MIDI file by its name or by its first bytes.
TEST(ScorewrightCommandLine, MidiFileOutputReplacesTheExtension) {
    struct Case { std::string input, output; };
    // The content is the same MIDI file throughout, so "battle" and "tune.txt" are arranged for
    // their first bytes. A dot counts as the start of an extension neither in a folder's name, so
    // "d.x/intro" gains ".song", nor at the start of a file's name, so "sub/.mid" becomes
    // "sub/.mid.song".
    const Case cases[] = {
        {"boss_theme.midi", "boss_theme.song"}, {"battle", "battle.song"},   {"x.MID", "x.song"},
        {"song.kar", "song.song"},              {"a.smf", "a.song"},         {"sub/ab", "sub/ab.song"},
        {"tune.txt", "tune.song"},              {"d.x/intro", "d.x/intro.song"}, {"sub/.mid", "sub/.mid.song"},
        {"tune.mid", "tune.song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        for (const char* folder : {"sub", "d.x"}) ASSERT_TRUE(std::filesystem::create_directory(dir.file(folder)));
        writeFile(dir.file(c.input), chordSong());
        const auto result = runIn(dir, {c.input});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, chordSummary(c.input, c.output));
        EXPECT_EQ(result.errors, "");
        EXPECT_NE(readFile(dir.file(c.output)).find("Tempo = 125\r\r\n"), std::string::npos);
        // Literally converted, a MIDI file's song text takes the same name.
        const auto literal = runIn(dir, {"--literal", "-q", c.input});
        EXPECT_EQ(literal.status, 0);
        // The second run writes over the first one's file, and the tempo tells the two apart: 125
        // when arranged, 128 when converted literally. Finding 128 shows that the file was
        // replaced and that no other name was used.
        EXPECT_NE(readFile(dir.file(c.output)).find("Tempo = 128\r\r\n"), std::string::npos);
    }
}

// A file named as a MIDI file that does not begin with "MThd" is refused in every mode, never
// read as a listing, and nothing is written or rewritten.
TEST(ScorewrightCommandLine, MidiNamedFileThatIsNoMidiFileIsRefused) {
    struct Case { std::string name, content, reason; };
    // The extension counts in capitals too. "a.MIDI" holds a listing that would convert well under
    // another name, which shows that the name decides here and that there is no falling back to
    // the listing rules.
    const Case cases[] = {
        {"a.mid", "", "empty"},
        {"a.MIDI", exampleListing, "a MIDI file begins with \"MThd\"; this one does not"},
        {"a.kar", "\r\r\n", "a MIDI file begins with \"MThd\"; this one does not"},
    };
    for (const Case& c : cases) {
        // The empty vector is the plain run with no option; it is written out so that the type of
        // the list can be deduced. "-r" is here because it rewrites its input, and "-q" because a
        // report must appear in spite of it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, {"--literal"}, {"--arrange"}, {"-r"}, {"-q"}, {"--listing"}}) {
            SCOPED_TRACE(c.name + " " + (args.empty() ? "" : args[0]));
            TempDir dir;
            writeFile(dir.file(c.name), c.content);
            std::vector<std::string> all = args;
            all.push_back(c.name);
            const auto result = runIn(dir, all);
            EXPECT_EQ(result.status, 1);
            const std::string report = fatal("Not a MIDI file: " + c.name + " (" + c.reason + ")");
            // With --listing standard output is kept for the data, so the same report moves to
            // standard error. In each mode the other stream must be empty.
            const bool listing = !args.empty() && args[0] == "--listing";
            EXPECT_EQ(result.output, listing ? "" : report);
            EXPECT_EQ(result.errors, listing ? report : "");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{c.name});
            EXPECT_EQ(readFile(dir.file(c.name)), c.content);
        }
    }
}

// When the first file is a MIDI file by its name, every file is converted, even when that first
// one fails; -q leaves only the reports.
TEST(ScorewrightCommandLine, FirstFileNamedAsMidiConvertsEveryFile) {
    struct Case { std::vector<std::string> args; std::string output; std::vector<std::string> written; };
    const std::string empty = fatal("Not a MIDI file: empty.mid (empty)");
    // The first file fails in all three cases, and so the status is 1 throughout. An empty or
    // missing file has no first bytes to go by, so it is the name ending in ".mid" that makes the
    // rest be converted; b.txt among them follows the listing rules and prints nothing.
    const Case cases[] = {
        {{"-q", "empty.mid", "a.mid", "d.mid"}, empty, {"a.song", "d.song"}},
        {{"empty.mid", "b.txt", "a.mid"}, empty + chordSummary("a.mid", "a.song"), {"a.song", "b.song"}},
        {{"missing.mid", "b.txt"}, fatal("Cannot read file: missing.mid"), {"b.song"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        for (const char* name : {"a.mid", "d.mid"}) writeFile(dir.file(name), chordSong());
        writeFile(dir.file("empty.mid"), "");
        writeFile(dir.file("b.txt"), exampleListing);
        const auto result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.args[0] == "missing.mid" ? "Reason: no such file\n" : "");
        for (const std::string& name : c.written) EXPECT_TRUE(testkit::exists(dir.file(name))) << name;
        // Four files are there before the run: a.mid, d.mid, empty.mid and b.txt. The last case
        // adds one song text and must end with 5, so a.mid and d.mid, which it does not name, stay
        // unconverted.
        EXPECT_EQ(dir.entries().size(), 4 + c.written.size());
        if (testkit::exists(dir.file("b.song"))) {
            EXPECT_EQ(readFile(dir.file("b.song")), exampleSongOnDisk());
        }
    }
}

// After a listing named first, the names after it are ignored: a note says so, except with -q.
TEST(ScorewrightCommandLine, QuietSilencesTheNoteAboutIgnoredNames) {
    // The first name is a listing and no mode is given, so the MIDI file after it is left alone.
    // This is a note and not a failure: the status is 0 and the text goes to standard error.
    const std::string note = "Scorewright: only the listing b.txt is converted; ignored: a.mid\n"
                             "To convert several files, give --literal (listing rules) or --arrange (MIDI files) "
                             "first.\n";
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        TempDir dir;
        writeFile(dir.file("b.txt"), exampleListing);
        writeFile(dir.file("a.mid"), chordSong());
        const auto result = runIn(dir, quiet ? std::vector<std::string>{"-q", "b.txt", "a.mid"}
                                             : std::vector<std::string>{"b.txt", "a.mid"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, quiet ? "" : note);
        // The missing a.song is the point: -q hides the note but does not change which files are
        // converted.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.mid", "b.song", "b.txt"}));
    }
}

}  // namespace
