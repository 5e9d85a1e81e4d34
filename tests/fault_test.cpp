// Fault injection on the real programs: inputs that cannot be read, outputs that cannot be
// written (up front, part way, or because the folder went away), and hostile file contents.
// Every run is checked for its exact message and exit status, for the files left in its
// folder (no temporary or partial file), and for existing files being left as they were.

#include "converter/MidiFile.h"
#include "support/fileio.h"
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using fixtures::exampleListing;
using fixtures::fatal;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

namespace {

// One of the two programs, as the fault tests see it.
struct Program {
    std::string name;
    std::string path;
    std::string inputName;   // the input file used in the tests
    std::string outputName;  // the file it writes beside the input
    std::string writeError;  // message prefix when the output cannot be written
    std::string goodInput;   // a small input that converts
    std::vector<std::string> args(const std::string& input) const {
        return name == "Tonepress" ? std::vector<std::string>{input, "x"} : std::vector<std::string>{input};
    }
    // The output name for another input name: the programs cut a fixed number of characters, and
    // fall back to the name beside the input where that cut reaches into the folder.
    std::string outputFor(const std::string& input) const {
        return name == "Scorewright" ? support::outputFileName(input, 4, ".song")
                                     : support::outputFileName(input, 5, ".org");
    }
};

const std::string twoNoteSong = "Tempo = 128\nTimeSignature = 4/4\ntrack {\nC5 : 2 : 200 : 6\nR : 1\nD5 : 4\n}\n";

const Program tonepress{"Tonepress", TONEPRESS_PATH, "tune.song", "tune.org", "Cannot write bytes to file: ",
                        twoNoteSong};
const Program scorewright{"Scorewright", SCOREWRIGHT_PATH, "tune.txt", "tune.song", "Cannot write to file: ",
                          exampleListing};
const Program programs[] = {tonepress, scorewright};

// The names a folder should hold, in the sorted order of TempDir::entries().
std::vector<std::string> names(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

testkit::RunResult runIn(const Program& program, const TempDir& dir, const std::string& input,
                         testkit::RunOptions options = {}) {
    options.workDir = dir.path();
    return testkit::run(program.path, program.args(input), options);
}

// The output the program writes for its good input in a folder of its own.
std::string goodOutput(const Program& program) {
    TempDir fresh;
    writeFile(fresh.file(program.inputName), program.goodInput);
    EXPECT_EQ(runIn(program, fresh, program.inputName).status, 0);
    return readFile(fresh.file(program.outputName));
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Deterministic bytes of every value, standing in for a file of binary garbage.
std::string garbage(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Notes counted in the sixteen instrument entries of an Organya file, or -1 when the file is
// not the 114-byte header plus 8 bytes per counted note.
long organyaNotes(const std::string& org) {
    if (org.size() < 114 || org.compare(0, 6, "Org-02") != 0) return -1;
    long notes = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::size_t at = 18 + 6 * i + 4;
        notes += static_cast<unsigned char>(org[at]) | (static_cast<unsigned char>(org[at + 1]) << 8);
    }
    return org.size() == 114 + 8 * static_cast<std::size_t>(notes) ? notes : -1;
}

// The converter's fixed song header as it lies on disk (every line end stored as CR CR LF).
std::string songHeaderOnDisk() { return fixtures::converterHeader("\r\r\n"); }

std::string onDisk(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string exampleBlocks = "track {\r\nC5 : 2 : 200 : 6\r\nR : 1 : 200 : 6\r\nD5 : 4 : 200 : 6\r\n}\r\n";

// A folder made unusable in one way before the program runs: the program must report it, leave
// exactly the files named in `left` and keep an existing output as it was.
struct BadFolder {
    const char* what;
    bool rootIgnores;  // root reads and writes regardless of permissions: left out when run as root
    void (*prepare)(const Program&, const TempDir&);
    bool outputFails;  // the report names the output that cannot be written, else the input
    bool inputLeft;    // the input is still in the folder afterwards
    const char* reason;  // the line on standard error that says why
};

const BadFolder badFolders[] = {
    {"missing input", false,
     [](const Program& p, const TempDir& dir) { writeFile(dir.file(p.outputName), "old"); }, false, false,
     "Reason: no such file\n"},
    {"input that is a folder", false,
     [](const Program& p, const TempDir& dir) {
         ASSERT_EQ(::mkdir(dir.file(p.inputName).c_str(), 0755), 0);
         writeFile(dir.file(p.outputName), "old");
     },
     false, true, "Reason: it is a folder, not a file\n"},
    {"input without read permission", true,
     [](const Program& p, const TempDir& dir) {
         writeFile(dir.file(p.inputName), p.goodInput);
         ASSERT_EQ(::chmod(dir.file(p.inputName).c_str(), 0), 0);
     },
     false, true, "Reason: permission denied\n"},
    {"folder without write permission", true,
     [](const Program& p, const TempDir& dir) {
         writeFile(dir.file(p.inputName), p.goodInput);
         writeFile(dir.file(p.outputName), "old");
         ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
     },
     true, true, "Reason: permission denied\n"},
    {"a folder in the output's place", false,
     [](const Program& p, const TempDir& dir) {
         writeFile(dir.file(p.inputName), p.goodInput);
         ASSERT_EQ(::mkdir(dir.file(p.outputName).c_str(), 0755), 0);
     },
     true, true, "Reason: a folder stands at that name\n"},
};

TEST(Fault, UnusableFolderIsFatalAndTouchesNothing) {
    for (const BadFolder& bad : badFolders) {
        if (bad.rootIgnores && runningAsRoot()) continue;
        for (const Program& program : programs) {
            SCOPED_TRACE(std::string(bad.what) + ", " + program.name);
            TempDir dir;
            bad.prepare(program, dir);
            const bool hadOutput = testkit::exists(dir.file(program.outputName));
            const auto result = runIn(program, dir, program.inputName);
            ::chmod(dir.path().c_str(), 0755);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, bad.outputFails ? fatal(program.writeError + program.outputName)
                                                     : fatal("Cannot read file: " + program.inputName));
            EXPECT_EQ(result.errors, bad.reason);
            std::vector<std::string> left;
            if (bad.inputLeft) left.push_back(program.inputName);
            if (hadOutput) left.push_back(program.outputName);
            EXPECT_EQ(dir.entries(), names(left));
            if (hadOutput && !std::filesystem::is_directory(dir.file(program.outputName))) {
                EXPECT_EQ(readFile(dir.file(program.outputName)), "old");
            }
        }
    }
}

// Read-only for every user, root included: an input reached as /proc/self/fd/0 (the standard
// input) puts the output into /proc.
TEST(Fault, OutputInAFolderNobodyMayWriteIsFatal) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        const std::string input = "/proc/self/fd/0";
        testkit::RunOptions options;
        options.input = program.goodInput;
        const auto result = runIn(program, dir, input, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal(program.writeError + program.outputFor(input)));
        EXPECT_TRUE(dir.entries().empty());
    }
}

// The input is a named pipe whose writer removes the pipe and its folder before it closes, so
// the program reads the whole input and then finds the output's folder gone.
TEST(Fault, OutputFolderThatVanishedIsFatal) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        const std::string folder = dir.file("gone");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string pipePath = folder + "/" + program.inputName;
        ASSERT_EQ(::mkfifo(pipePath.c_str(), 0644), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const int fd = ::open(pipePath.c_str(), O_WRONLY);
            if (fd < 0) ::_exit(2);
            const bool wrote = ::write(fd, program.goodInput.data(), program.goodInput.size()) ==
                               static_cast<ssize_t>(program.goodInput.size());
            const bool removed = ::unlink(pipePath.c_str()) == 0 && ::rmdir(folder.c_str()) == 0;
            ::close(fd);
            ::_exit(wrote && removed ? 0 : 3);
        }
        const auto result = runIn(program, dir, "gone/" + program.inputName);
        int writerStatus = 0;
        ::waitpid(writer, &writerStatus, 0);
        ASSERT_TRUE(WIFEXITED(writerStatus) && WEXITSTATUS(writerStatus) == 0);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal(program.writeError + "gone/" + program.outputName));
        EXPECT_EQ(result.errors, "Reason: the folder does not exist\n");
        EXPECT_TRUE(dir.entries().empty());
    }
}

// A named pipe can be read only once: a program that opens its input a second time finds it
// empty, or waits for a writer that never comes. The writer serves the input once, then lets
// any further opening through at once with nothing in it, so such a program shows up as a
// wrong output rather than a hang.
TEST(Fault, InputFromANamedPipeIsReadOnceAndWhole) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = goodOutput(program);
        ASSERT_FALSE(expected.empty());

        TempDir dir;
        const std::string pipePath = dir.file(program.inputName);
        ASSERT_EQ(::mkfifo(pipePath.c_str(), 0644), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const int fd = ::open(pipePath.c_str(), O_WRONLY);
            if (fd < 0) ::_exit(2);
            const auto size = static_cast<ssize_t>(program.goodInput.size());
            if (::write(fd, program.goodInput.data(), program.goodInput.size()) != size) ::_exit(3);
            ::close(fd);
            for (;;) {
                const int again = ::open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
                if (again >= 0) ::close(again);
                ::usleep(1000);
            }
        }
        const auto result = runIn(program, dir, program.inputName);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(readFile(dir.file(program.outputName)), expected);
    }
}

// A file size limit below the output's size makes a write fail after part of the file is out.
TEST(Fault, WriteFailingPartWayLeavesTheOldOutput) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::size_t fullSize = goodOutput(program).size();
        ASSERT_GT(fullSize, 100u);

        TempDir dir;
        writeFile(dir.file(program.inputName), program.goodInput);
        writeFile(dir.file(program.outputName), "old");
        testkit::RunOptions options;
        options.fileSizeLimit = fullSize / 2;
        const auto result = runIn(program, dir, program.inputName, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal(program.writeError + program.outputName));
        EXPECT_EQ(result.errors, "Reason: the file would be larger than the system allows\n");
        EXPECT_EQ(dir.entries(), names({program.inputName, program.outputName}));
        EXPECT_EQ(readFile(dir.file(program.outputName)), "old");
        EXPECT_EQ(readFile(dir.file(program.inputName)), program.goodInput);
    }
}

struct HostileCase {
    std::string what;
    std::string content;
    std::string expected;  // Tonepress: hex of selected bytes (see below); Scorewright: the blocks
};

// Runs program on content and returns the output file; checks what every such run must give.
std::string convertHostile(const Program& program, const std::string& content) {
    TempDir dir;
    writeFile(dir.file(program.inputName), content);
    const auto result = runIn(program, dir, program.inputName);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(dir.entries(), names({program.inputName, program.outputName}));
    EXPECT_TRUE(readFile(dir.file(program.inputName)) == content) << "the input was changed";
    return readFile(dir.file(program.outputName));
}

std::string hundredMegabytes(char fill) {
    return std::string(std::size_t{100} << 20, fill);
}

// Tonepress: the expected text is the hex of bytes 6-17 (tempo, time signature, loop points)
// followed by " | " and the hex of the note data from byte 114.
TEST(Fault, HostileSongTexts) {
    const HostileCase cases[] = {
        {"empty file", "", "00 00 00 04 00 00 00 00 00 00 00 00 | "},
        {"one line of 100 MB", "Tempo = 300 {" + hundredMegabytes(' ') + "c5:4}",
         "2C 01 00 04 00 00 00 00 00 00 00 00 | 00 00 00 00 3C 04 C8 06"},
        {"a 0x1A byte", "Tempo = 1\r\n{\r\nc5:4:9\r\nd5\r\n}\r\n\x1A{e5}\r\n"s,
         "01 00 00 04 00 00 00 00 00 00 00 00 | 00 00 00 00 04 00 00 00 3C 3E 04 01 09 C8 06 06"},
        {"numbers far beyond 32 bits",
         "Tempo = 99999999999999999999\nTimeSignature = -99999999999999999999/4294967297\n"
         "StartingMeasure = 18446744073709551616\n{\nc5:99999999999:-99999999999:4294967296\n"
         "r:99999999999\nd5\n}\n",
         "FF FF 00 FF 00 00 00 80 00 00 00 00 | 00 00 00 00 FE FF FF FF 3C 3E FF 01 00 C8 FF 06"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string org = convertHostile(tonepress, c.content);
        ASSERT_GE(organyaNotes(org), 0) << "not 114 bytes plus 8 per counted note";
        EXPECT_EQ(testkit::hex(org.substr(6, 12)) + " | " + testkit::hex(org.substr(114)), c.expected);
    }
    // Text holding NUL bytes is refused (a test of the real Tonepress shows it): every other byte.
    SCOPED_TRACE("binary garbage without NUL bytes");
    std::string bytes = garbage(1 << 20);
    std::replace(bytes.begin(), bytes.end(), '\0', '\x01');
    EXPECT_GE(organyaNotes(convertHostile(tonepress, bytes)), 0);
}

// Scorewright: the expected text is the song text after the fixed header, as handed to the
// writer ("\r\n" line ends).
TEST(Fault, HostileListings) {
    std::string joined = exampleListing;
    for (char& c : joined) {
        if (c == '\n') c = '\t';
    }
    const std::string withEnd = exampleListing + "\x1A" "1680\t0\tnon\t64\t100\t0\tna\n";
    const HostileCase cases[] = {
        {"empty file", "", "track {\r\n}\r\n"},
        {"one line of 100 MB", hundredMegabytes('7') + "\t" + joined, exampleBlocks},
        {"0x1A byte", withEnd, exampleBlocks},
        {"numbers far beyond 32 bits",
         "0\t0\tnon\t99999999999\t100\t0\tna\n"
         "0\t99999999999\tnoff\t99999999999\t0\t0\tna\n"
         "0\t5\tnon\t61\t100\t4294967296\tna\n",
         "track {\r\nG178956970 : 1 : 200 : 6\r\n}\r\n"},
        {"channel, pitch and delta cells all extreme",
         "0\t2147483647\tnon\t-2147483648\t1\t15\tna\n"
         "0\t-2147483648\tnoff\t-2147483648\t0\t15\tna\n"
         "0\t2147483647\tnon\t2147483647\t1\t-2147483648\tna\n"
         "0\t-2147483648\tnon\t60\t1\t2147483647\tna\n"
         "0\t0\tnon\t60\t1\t16\tna\n"
         "0\t0\tnon\t60\t1\t-1\tna\n"
         "0\t0\tnon\t-2147483648\t1\t0\tna\n",
         "track {\r\nE-178956971 : 1 : 200 : 6\r\nR : 1 : 200 : 6\r\n}\r\n"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convertHostile(scorewright, c.content), songHeaderOnDisk() + onDisk(c.expected));
    }
}

// Binary data given by mistake is refused and never replaces a song text.
TEST(Fault, BinaryListingsAreRefused) {
    std::string withNul = exampleListing;
    withNul.insert(withNul.find("100"), std::string(1, '\0'));  // velocity cell NUL "100"
    for (const std::string& content : {withNul, garbage(1 << 20)}) {
        TempDir dir;
        writeFile(dir.file("tune.txt"), content);
        writeFile(dir.file("tune.song"), "old");
        const auto result = runIn(scorewright, dir, "tune.txt");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal("Not an event listing: tune.txt (holds NUL bytes: binary data, not text)"));
        EXPECT_EQ(readFile(dir.file("tune.song")), "old");
        EXPECT_EQ(dir.entries(), names({"tune.txt", "tune.song"}));
    }
}

// Garbage behind the "MThd" of a MIDI file is refused with the decoder's reason, and the old
// song text stays.
TEST(Fault, MidiFileOfGarbageIsRefusedWithItsReason) {
    TempDir dir;
    const std::string bytes = "MThd" + garbage(4096);
    writeFile(dir.file("tune.mid"), bytes);
    writeFile(dir.file("tune.song"), "old");
    converter::SmfFile smf;
    std::string reason;
    ASSERT_FALSE(converter::readSmf(bytes, smf, reason));
    const auto result = runIn(scorewright, dir, "tune.mid");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Not a valid MIDI file: tune.mid (" + reason + ")"));
    EXPECT_EQ(readFile(dir.file("tune.song")), "old");
    EXPECT_EQ(dir.entries(), names({"tune.mid", "tune.song"}));
}

// The song text of the most extreme listing still compiles, to a file of the size rule.
TEST(Fault, ExtremeListingSurvivesTheWholeChain) {
    TempDir dir;
    writeFile(dir.file("tune.txt"),
              "0\t2147483647\tnon\t-2147483648\t1\t15\tna\n0\t-2147483648\tnoff\t2147483647\t0\t15\tna\n"
              "0\t99999999999\tnon\t99999999999\t1\t0\tna\n0\t0\tnon\t-2147483648\t1\t0\tna\n");
    ASSERT_EQ(runIn(scorewright, dir, "tune.txt").status, 0);
    const auto result = runIn(tonepress, dir, "tune.song");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_GE(organyaNotes(readFile(dir.file("tune.org"))), 1);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.org", "tune.song", "tune.txt"}));
}

}  // namespace
