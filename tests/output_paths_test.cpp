// Both real programs writing to output names that are not plain files: a symbolic link, a named
// pipe, a device, standard output. Whatever stands at the name must still stand there afterwards;
// only a regular file (a link's target) is ever replaced, and no temporary file is left.

#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using fixtures::exampleListing;
using fixtures::fatal;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

namespace {

// One program with an input that it converts, and the bytes it writes for it.
struct Program {
    std::string name;
    std::string path;
    std::string input;      // the input's name in the test folder
    std::string inputFile;  // the input's bytes
    std::string writeError;
    std::string summary;    // what Scorewright prints after writing to `out`; "" for Tonepress
};

const std::string tuneMid = readFile(std::string(EXAMPLES_DIR) + "/tune.mid");
const std::string tuneSong = readFile(std::string(EXAMPLES_DIR) + "/tune.song");

const Program programs[] = {
    {"Tonepress", TONEPRESS_PATH, "tune.song", tuneSong, "Cannot write bytes to file: ", ""},
    {"Scorewright", SCOREWRIGHT_PATH, "tune.mid", tuneMid, "Cannot write to file: ", "tune.mid -> "},
};

// The bytes the program writes to a plain new file for its input.
std::string expectedOutput(const Program& program) {
    TempDir dir;
    writeFile(dir.file(program.input), program.inputFile);
    const auto result = testkit::run(program.path, {"-o", "plain", program.input}, {"", dir.path(), {}});
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    return readFile(dir.file("plain"));
}

// Runs the program with -o output in dir, standard input empty.
testkit::RunResult runWithOutput(const Program& program, const TempDir& dir, const std::string& output) {
    return testkit::run(program.path, {"-o", output, program.input}, {"", dir.path(), {}});
}

// Runs a shell command in dir with $0 the program and $1 its input.
testkit::RunResult runShell(const Program& program, const TempDir& dir, const std::string& script) {
    return testkit::run("/bin/sh", {"-c", script, program.path, program.input}, {"", dir.path(), {}});
}

std::string linkTarget(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return target;
}

mode_t kindAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(OutputPaths, ThroughALinkTheFileItPointsToIsReplacedAndTheLinkStays) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = expectedOutput(program);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        ASSERT_EQ(::mkdir(dir.file("keep").c_str(), 0755), 0);
        writeFile(dir.file("keep/real"), "older and longer content than nothing");
        ASSERT_EQ(::chmod(dir.file("keep/real").c_str(), 0640), 0);
        ASSERT_EQ(::symlink("keep/real", dir.file("link").c_str()), 0);
        const auto result = runWithOutput(program, dir, "link");
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(kindAt(dir.file("link")), S_IFLNK);
        EXPECT_EQ(linkTarget(dir.file("link")), "keep/real");
        EXPECT_EQ(readFile(dir.file("keep/real")), expected);
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("keep/real").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // The temporary file stood beside the target, and went with the rename.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep", "link", program.input}));
    }
}

TEST(OutputPaths, ALinkToNothingYetMakesTheFileItNames) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = expectedOutput(program);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        ASSERT_EQ(::symlink("second", dir.file("first").c_str()), 0);
        ASSERT_EQ(::symlink(dir.file("made").c_str(), dir.file("second").c_str()), 0);
        const auto result = runWithOutput(program, dir, "first");
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(linkTarget(dir.file("first")), "second");
        EXPECT_EQ(linkTarget(dir.file("second")), dir.file("made"));
        EXPECT_EQ(readFile(dir.file("made")), expected);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"first", "made", "second", program.input}));
    }
}

TEST(OutputPaths, ANamedPipeIsWrittenNotReplaced) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = expectedOutput(program);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
        const auto result = runShell(program, dir, "cat pipe > got & \"$0\" -o pipe \"$1\"; status=$?; wait; exit $status");
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(kindAt(dir.file("pipe")), S_IFIFO);
        EXPECT_EQ(readFile(dir.file("got")), expected);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"got", "pipe", program.input}));
    }
}

// Devices are reached through links in the test folder, so that a program that wrongly replaced
// the thing at the name could only ever replace the link.
TEST(OutputPaths, ADeviceIsWrittenNotReplaced) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        ASSERT_EQ(::symlink("/dev/null", dir.file("null").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/full", dir.file("full").c_str()), 0);
        auto result = runWithOutput(program, dir, "null");
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(linkTarget(dir.file("null")), "/dev/null");
        EXPECT_EQ(kindAt("/dev/null"), S_IFCHR);
        // A device that takes no bytes is a failed write, reported as one.
        result = runWithOutput(program, dir, "full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, fatal(program.writeError + "full"));
        EXPECT_EQ(result.errors, "Reason: the disk is full\n");
        EXPECT_EQ(linkTarget(dir.file("full")), "/dev/full");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "null", program.input}));
    }
}

// An output name that leads to the input itself, directly or through a link, is refused: the
// input would be lost.
TEST(OutputPaths, TheInputIsNeverItsOwnOutput) {
    for (const Program& program : programs) {
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        ASSERT_EQ(::symlink(program.input.c_str(), dir.file("link").c_str()), 0);
        const std::string what = program.name == "Tonepress" ? "the Organya file over the song text itself: "
                                                              : "the song text over its input itself: ";
        for (const std::string& output : std::vector<std::string>{program.input, "./" + program.input, "link"}) {
            SCOPED_TRACE(program.name + " -o " + output);
            const auto result = runWithOutput(program, dir, output);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, fatal("Not writing " + what + output));
            EXPECT_EQ(readFile(dir.file(program.input)), program.inputFile);
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link", program.input}));
        }
    }
}

// "-o -" sends the output to standard output, and whatever else the program says to standard
// error, so that the data stays whole.
TEST(OutputPaths, DashIsStandardOutput) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = expectedOutput(program);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        auto result = runWithOutput(program, dir, "-");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, expected);
        EXPECT_EQ(result.errors.substr(0, program.summary.size()), program.summary);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{program.input}));

        result = testkit::run(program.path, {"-o", "-", "missing"}, {"", dir.path(), {}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, fatal("Cannot read file: missing") + "Reason: no such file\n");
    }
}

// /dev/stdout and its kin name standard output itself: when that was sent to a file, the output
// is written through it, so an appending redirection appends and the summary stays apart.
TEST(OutputPaths, TheNameOfStandardOutputWritesThroughIt) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string expected = expectedOutput(program);
        TempDir dir;
        writeFile(dir.file(program.input), program.inputFile);
        for (const std::string name : {"/dev/fd/1", "/proc/self/fd/1"}) {
            SCOPED_TRACE(name);
            writeFile(dir.file("got"), "before\n");
            const auto result = runShell(program, dir, "\"$0\" -o " + name + " \"$1\" >> got");
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(readFile(dir.file("got")), "before\n" + expected);
            EXPECT_EQ(result.errors.substr(0, program.summary.size()), program.summary);
        }
        // Into a pipe, as the test's own standard output is.
        const auto result = runWithOutput(program, dir, "/dev/fd/1");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, expected);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"got", program.input}));
    }
}

// The names of the machine's own devices, which a wrong write once replaced for every process on
// the machine. As root the programs run as nobody, so that a mistake could not do that again.
TEST(OutputPaths, DevStdoutAndDevNullStayAsTheyAre) {
    const bool root = ::geteuid() == 0;
    if (root && !testkit::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run the programs as nobody";
    struct Case { std::string name; mode_t kind; bool dataOnStandardOutput; };
    const Case cases[] = {{"/dev/stdout", S_IFLNK, true}, {"/dev/null", S_IFCHR, false}};
    for (const Program& program : programs) {
        const std::string expected = expectedOutput(program);
        for (const Case& c : cases) {
            SCOPED_TRACE(program.name + " -o " + c.name);
            TempDir dir;
            writeFile(dir.file(program.input), program.inputFile);
            ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
            ASSERT_EQ(::chmod(dir.file(program.input).c_str(), 0644), 0);
            std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", program.path};
            args.insert(args.end(), {"-o", c.name, program.input});
            const auto result = root ? testkit::run("/usr/bin/setpriv", args, {"", dir.path(), {}})
                                     : testkit::run(program.path, {args.begin() + 4, args.end()}, {"", dir.path(), {}});
            EXPECT_EQ(result.status, 0) << result.errors;
            if (c.dataOnStandardOutput) {
                EXPECT_EQ(result.output, expected);
                EXPECT_EQ(result.errors.substr(0, program.summary.size()), program.summary);
            } else {
                EXPECT_EQ(result.output.substr(0, program.summary.size()), program.summary);
            }
            EXPECT_EQ(kindAt(c.name), c.kind);
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{program.input}));
        }
    }
}

}  // namespace
