/*
 * Checks the support library's file helpers and its little-endian buffer accessors against real
 * files, pipes and golden bytes. The file tests write their input with testkit inside a TempDir,
 * call the helper, then compare contents, the list of folder entries, or the fatal message. Those
 * listings show whether a temporary or half-written file stayed behind. Named pipes are fed by a
 * forked child, because opening a pipe for reading waits for a writer. The code relies on POSIX
 * calls such as fork, mkfifo and setrlimit.
 */
#include "support/fileio.h"
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace support;

namespace {

// The iterator constructor copies by length, so zero bytes stay in the text, and bytes above 127
// keep their bit pattern as char.
std::string bytesAsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A sparse file of the given size; false when the file system refuses it.
bool makeSparseFile(const std::string& path, off_t size) {
    // O_TRUNC empties what an earlier call left, so one path can serve several sizes in turn.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // ftruncate sets the length without writing any data. Its outcome is kept in a variable so
    // that the descriptor is closed on failure too.
    const bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

// An empty file gives 0 and a path that cannot be looked up gives -1, so callers can tell the two
// apart.
TEST(GetFileSize, SizeOrMinusOne) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("empty"), "");
    // The explicit length 5 keeps the final zero byte; built from the bare literal, the string
    // would stop before it and hold 4 bytes.
    testkit::writeFile(dir.file("five"), std::string("a\r\nb\0", 5));
    EXPECT_EQ(getFileSize(dir.file("empty")), 0);
    EXPECT_EQ(getFileSize(dir.file("five")), 5);
    EXPECT_EQ(getFileSize(dir.file("missing")), -1);
    EXPECT_EQ(getFileSize(dir.file("missing/below")), -1);
    EXPECT_EQ(getFileSize(""), -1);
}

TEST(FileToBytes, WholeFileUnchanged) {
    testkit::TempDir dir;
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
    // the c would become part of it.
    const std::string cases[] = {"", "x", "a\r\nb\x1A" "c", all, std::string(200000, '\xA5') + all};
    for (const auto& content : cases) {
        SCOPED_TRACE(content.size());
        testkit::writeFile(dir.file("in.bin"), content);
        const auto bytes = fileToBytes(dir.file("in.bin"));
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), getFileSize(dir.file("in.bin")));
        EXPECT_EQ(bytesAsText(bytes), content);
    }
}

TEST(FileToBytes, UnreadableFileIsFatal) {
    testkit::TempDir dir;
    EXPECT_FATAL_MESSAGE(fileToBytes(dir.file("missing.bin")), "Cannot read bytes from file: " + dir.file("missing.bin"));
    // A folder has a size but no bytes to read.
    EXPECT_FATAL_MESSAGE(fileToBytes(dir.path()), "Cannot read bytes from file: " + dir.path());
}

TEST(ReadWholeFile, FilesThatAnnounceNoSizeAreReadToTheirEnd) {
    // Files under /proc announce the size 0 and still hold text.
    const std::string status = "/proc/self/status";
    // Skips both when the file is missing (-1) and when the system announces a real size for it,
    // since neither case tests reading past an announced 0.
    if (getFileSize(status) != 0) GTEST_SKIP() << "no /proc here";
    std::string out;
    ASSERT_TRUE(readWholeFile(status, out));
    EXPECT_TRUE(out.starts_with("Name:"));
    // The bytes handed back must agree with the announced size, so such a file is refused.
    EXPECT_FATAL_MESSAGE(fileToBytes(status), "Cannot read bytes from file: " + status);
}

TEST(LargeFiles, TwoGibibytesAndMoreAreRefusedBeforeReading) {
    testkit::TempDir dir;
    const std::string big = dir.file("big.bin");
    // 2^31 is INT32_MAX + 1, the smallest size a signed 32-bit result cannot hold. The shift is
    // done in off_t because it would not fit an int.
    constexpr off_t twoGiB = off_t{1} << 31;
    // 4 GiB + 5 would read as 5 if the size were cut to 32 bits.
    const off_t sizes[] = {twoGiB, (off_t{1} << 32) + 5};
    for (const off_t size : sizes) {
        SCOPED_TRACE(size);
        if (!makeSparseFile(big, size)) GTEST_SKIP() << "the file system refuses a sparse file of this size";
        // A size too large for the result is reported as INT32_MAX, not wrapped: 2^32 + 5 must not
        // come back as 5.
        EXPECT_EQ(getFileSize(big), INT32_MAX);
        EXPECT_FATAL_MESSAGE(fileToBytes(big), "Cannot read bytes from file: " + big);
        EXPECT_FATAL_MESSAGE(copyFile(big, dir.file("copy.bin")), "Cannot read bytes from file: " + big);
        // The source is refused before the destination is created, so not even an empty copy may
        // appear.
        EXPECT_FALSE(testkit::exists(dir.file("copy.bin")));
    }
}

TEST(CopyFile, CopiesByteForByte) {
    testkit::TempDir dir;
    const std::string cases[] = {"", "a\r\nb\n\x1A\xFF", std::string(70000, 'z')};
    for (const auto& content : cases) {
        SCOPED_TRACE(content.size());
        testkit::writeFile(dir.file("src"), content);
        // These 24 bytes are longer than the first two cases (0 and 7 bytes), so a copy that
        // overwrote without shortening would leave a visible tail.
        testkit::writeFile(dir.file("dst"), "older and longer content");
        copyFile(dir.file("src"), dir.file("dst"));
        EXPECT_EQ(testkit::readFile(dir.file("dst")), content);
        EXPECT_EQ(testkit::readFile(dir.file("src")), content);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dst", "src"}));
    }
    // The loop left src holding its last case, the 70000 letters, which is why cases[2] is
    // expected from here on.
    copyFile(dir.file("src"), dir.file("new"));
    EXPECT_EQ(testkit::readFile(dir.file("new")), cases[2]);
    // Copying a file onto itself keeps it whole.
    copyFile(dir.file("src"), dir.file("src"));
    EXPECT_EQ(testkit::readFile(dir.file("src")), cases[2]);
}

TEST(CopyFile, FailuresLeaveTheDestinationUntouched) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("dst"), "keep");
    testkit::writeFile(dir.file("src"), std::string(100000, '7'));
    EXPECT_FATAL_MESSAGE(copyFile(dir.file("missing"), dir.file("dst")),
                         "Cannot read bytes from file: " + dir.file("missing"));
    // No file may grow past 4096 bytes (enough for the report): the old destination stays and no
    // temporary remains.
    const auto limitedCopy = [&] {
        // Sets the soft and the hard limit alike. A write beyond the limit raises SIGXFSZ, whose
        // default action ends the process, so the expected message can only appear if that signal
        // is ignored or handled.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        copyFile(dir.file("src"), dir.file("dst"));
    };
    EXPECT_FATAL_MESSAGE(limitedCopy(), "Cannot write bytes to file: " + dir.file("dst"));
    EXPECT_FATAL_MESSAGE(copyFile(dir.file("src"), dir.file("no/such/folder")),
                         "Cannot write bytes to file: " + dir.file("no/such/folder"));
    EXPECT_EQ(testkit::readFile(dir.file("dst")), "keep");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dst", "src"}));
}

// Each case writes into a zeroed buffer, so bytes outside the integer must still be zero. For
// example INT32_MIN + 1 is 0x80000001, and at index 1 it is stored as 01 00 00 80 in bytes 1 to 4.
// Odd indexes show that no alignment is needed.
TEST(IntegersInBuffers, LittleEndianGoldenBytes) {
    struct Case { std::int32_t index, value; std::string bytes; };
    const Case ints[] = {
        {0, 258, "02 01 00 00 00 00 00 00"},          {4, -1, "00 00 00 00 FF FF FF FF"},
        {1, INT32_MIN + 1, "00 01 00 00 80 00 00 00"}, {2, 0x12345678, "00 00 78 56 34 12 00 00"},
        {0, INT32_MIN, "00 00 00 80 00 00 00 00"},     {3, INT32_MAX, "00 00 00 FF FF FF 7F 00"},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.value);
        std::vector<std::uint8_t> buffer(8, 0);
        writeIntToByteArray(c.index, c.value, buffer);
        EXPECT_EQ(testkit::hex(bytesAsText(buffer)), c.bytes);
        EXPECT_EQ(readIntFromByteArray(c.index, buffer), c.value);
    }
    const std::array<std::uint8_t, 4> allOnes{0xFF, 0xFF, 0xFF, 0xFF};
    const std::array<std::uint8_t, 4> lowestPlusOne{0x01, 0x00, 0x00, 0x80};
    EXPECT_EQ(readIntFromByteArray(0, allOnes), -1);
    EXPECT_EQ(readIntFromByteArray(0, lowestPlusOne), INT32_MIN + 1);

    const Case shorts[] = {{0, 258, "02 01 00"}, {0, -2, "FE FF 00"}, {1, 0x1234, "00 34 12"},
                           {1, INT16_MIN, "00 00 80"}, {0, INT16_MAX, "FF 7F 00"}};
    for (const auto& c : shorts) {
        SCOPED_TRACE(c.value);
        std::vector<std::uint8_t> buffer(3, 0);
        writeShortToByteArray(c.index, static_cast<std::int16_t>(c.value), buffer);
        EXPECT_EQ(testkit::hex(bytesAsText(buffer)), c.bytes);
        // The value is compared as a 32-bit integer, so the sign must survive: FE FF has to read
        // as -2, not 65534.
        EXPECT_EQ(readShortFromByteArray(c.index, buffer), c.value);
    }
    const std::array<std::uint8_t, 2> minusTwo{0xFE, 0xFF};
    EXPECT_EQ(readShortFromByteArray(0, minusTwo), -2);
}

TEST(IntegersInBuffers, ReadersReturnWhatWritersStored) {
    std::array<std::uint8_t, 3> pair{};
    // The counter is 32 bits wide because a 16-bit one could never exceed INT16_MAX, and the loop
    // would not end.
    for (std::int32_t v = INT16_MIN; v <= INT16_MAX; ++v) {
        writeShortToByteArray(1, static_cast<std::int16_t>(v), pair);
        ASSERT_EQ(readShortFromByteArray(1, pair), v);
        ASSERT_EQ(pair[0], 0);
    }
    // The fixed seed repeats the same values on every run with the same standard library.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::array<std::uint8_t, 6> quad{};
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t v = any(random);
        writeIntToByteArray(2, v, quad);
        ASSERT_EQ(readIntFromByteArray(2, quad), v);
    }
}

TEST(IntegersInBuffers, RangesOutsideTheBufferAreLeftAlone) {
    struct Case { std::int32_t index; bool intFits, shortFits; };
    // A buffer of 6 bytes: an int fits at 0 to 2, a short at 0 to 4.
    const Case cases[] = {{0, true, true},    {2, true, true},    {3, false, true},   {4, false, true},
                          {5, false, false},  {6, false, false},  {-1, false, false}, {INT32_MIN, false, false},
                          {INT32_MAX, false, false}, {INT32_MAX - 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The filler 0xAA differs from every byte written below, so counting it shows how many
        // bytes changed: 6 - 4 = 2 remain after an int, 6 - 2 = 4 after a short, and all 6 after a
        // refused write.
        std::vector<std::uint8_t> buffer(6, 0xAA);
        writeIntToByteArray(c.index, 0x01020304, buffer);
        // The buffer still holds 0xAA after a refused write, so the 0 comes from the reader
        // refusing the range, not from the data.
        EXPECT_EQ(readIntFromByteArray(c.index, buffer), c.intFits ? 0x01020304 : 0);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAA), c.intFits ? 2 : 6);
        buffer.assign(6, 0xAA);
        writeShortToByteArray(c.index, 0x0102, buffer);
        EXPECT_EQ(readShortFromByteArray(c.index, buffer), c.shortFits ? 0x0102 : 0);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAA), c.shortFits ? 4 : 6);
    }
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(readIntFromByteArray(0, empty), 0);
    EXPECT_EQ(readShortFromByteArray(0, empty), 0);
}

}  // namespace

namespace {

// Serves text once through a named pipe at path, from a child process; returns its id.
pid_t servePipeOnce(const std::string& path, const std::string& text) {
    // The writer needs a process of its own: opening a pipe for writing blocks until a reader
    // opens it, and the test itself is that reader. The child leaves through _exit, so it does not
    // run on into the remaining tests or flush output buffers copied from the parent.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        const bool wrote = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        ::_exit(wrote ? 0 : 1);
    }
    // Only the parent gets here, with the child's id to wait for, or -1 when fork failed.
    return writer;
}

TEST(ReadWholeFile, EveryKindOfFileIsReadWholeAndUnchanged) {
    testkit::TempDir dir;
    // 12305 bytes, no multiple of 4096, so the last block is a partial one. Every byte is 1A, at
    // which a text-mode read would stop.
    const std::string big(3 * 4096 + 17, '\x1A');
    struct Case { std::string name, bytes; };
    const Case cases[] = {{"text", "a\r\nb\r\r\n"}, {"binary", std::string("\0\xFF\x1A\n", 4)}, {"empty", ""}, {"big", big}};
    std::string out = "left over";  // one string, read into again and again
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::writeFile(dir.file(c.name), c.bytes);
        ASSERT_TRUE(readWholeFile(dir.file(c.name), out));
        // Earlier content must be replaced, not appended to; the empty file shows that even a read
        // of no bytes clears the string.
        EXPECT_EQ(out, c.bytes);
    }
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    const pid_t writer = servePipeOnce(dir.file("pipe"), "served once");
    // Stops here if there is no writer, because the read below would then block for good.
    ASSERT_GT(writer, 0);
    EXPECT_TRUE(readWholeFile(dir.file("pipe"), out));
    EXPECT_EQ(out, "served once");
    ::waitpid(writer, nullptr, 0);

    EXPECT_FALSE(readWholeFile(dir.file("missing"), out));
    EXPECT_FALSE(readWholeFile(dir.path(), out));
}

TEST(ReadWholeFile, FileBytesHoldTheFileUnchanged) {
    testkit::TempDir dir;
    const std::string cases[] = {"a\r\nb\r\r\n", std::string("\0\xFF\x1A\n", 4), "", std::string(3 * 4096 + 17, 'x')};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        testkit::writeFile(dir.file("file"), bytes);
        FileBytes read;
        ASSERT_TRUE(readWholeFile(dir.file("file"), read));
        EXPECT_EQ(read.view(), bytes);
        // Room beyond the contents is asserted first, since the next check reads the byte just
        // past them.
        ASSERT_GT(read.capacity, read.size);
        EXPECT_EQ(read.data[read.size], '\0');
    }
    // A pipe announces no size: its room grows as it is read.
    const std::string served(200000, 'p');
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    const pid_t writer = servePipeOnce(dir.file("pipe"), served);
    ASSERT_GT(writer, 0);
    FileBytes piped;
    EXPECT_TRUE(readWholeFile(dir.file("pipe"), piped));
    EXPECT_EQ(piped.view(), served);
    ::waitpid(writer, nullptr, 0);
    FileBytes missing;
    EXPECT_FALSE(readWholeFile(dir.file("missing"), missing));
}

// The text is cut at the first 1A, each CR LF pair becomes LF, and a last line without a line feed
// gets one, while empty text stays empty. So "\r\n\r" gives "\n\r\n": the pair shrinks, the lone
// CR stays, and a line feed is added.
TEST(TextModeText, EndsAtTheFirst1AAndTurnsCrLfIntoLf) {
    struct Case { std::string bytes, text; };
    const Case cases[] = {{"ab\x1A" "cd\x1A", "ab\n"}, {"\x1A", ""}, {"abc", "abc\n"}, {"", ""},
                          {"a\r\r\nb\r\n", "a\r\nb\n"}, {"\r\n\r", "\n\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::hex(c.bytes));
        EXPECT_EQ(textModeText(c.bytes), c.text);
    }
}

TEST(WriteWholeFile, ReplacesTheTargetWholeOrNotAtAll) {
    testkit::TempDir dir;
    const std::string target = dir.file("out.bin");
    testkit::writeFile(target, "old");
    const std::string large = "head " + std::string(200000, 'L') + std::string("\0\xFF", 2);
    EXPECT_TRUE(writeWholeFile(target, large));
    EXPECT_EQ(testkit::readFile(target), large);
    // With the third argument true each line feed is written as CR LF.
    EXPECT_TRUE(writeWholeFile(target, "a\nb\n", true));
    EXPECT_EQ(testkit::readFile(target), "a\r\nb\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.bin"});
    EXPECT_FALSE(writeWholeFile(dir.file("no/such/folder/out.bin"), "x"));
    ::mkdir(dir.file("folder").c_str(), 0755);
    // An existing folder cannot be replaced by a file, and the listing below shows that the failed
    // attempt left no temporary beside it.
    EXPECT_FALSE(writeWholeFile(dir.file("folder"), "x"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "out.bin"}));
    EXPECT_EQ(testkit::readFile(target), "a\r\nb\r\n");
}

}  // namespace

namespace {

// The output name rule of both programs: the input's last characters cut off and an ending put
// on; where that cut would reach into the folder or leave no name, the input's extension is
// replaced beside it, or the ending added.
TEST(OutputFileName, CutsTheExtensionOrFallsBackBesideTheInput) {
    // The cut counts characters and ignores where the dot is: "tune.md" less 4 leaves "tun". For
    // "d/a.b" the cut would leave only "d", so the extension is replaced instead. A leading dot
    // starts no extension, so ".txt" becomes ".txt.song", and a dot in a folder name does not
    // count either, as "x.y/ab" shows.
    struct Case { const char* input; std::size_t cut; const char* ending; const char* output; };
    const Case cases[] = {
        {"tune.mid", 4, ".song", "tune.song"},      {"tune.txt", 4, ".song", "tune.song"},
        {"d/x.mid", 4, ".song", "d/x.song"},        {"tune.md", 4, ".song", "tun.song"},
        {"abcde", 4, ".song", "a.song"},            {"d/ab", 4, ".song", "d/ab.song"},
        {"ab", 4, ".song", "ab.song"},              {"a.tx", 4, ".song", "a.song"},
        {"d/a.b", 4, ".song", "d/a.song"},          {".txt", 4, ".song", ".txt.song"},
        {"d/.mid", 4, ".song", "d/.mid.song"},      {"x.y/ab", 4, ".song", "x.y/ab.song"},
        {"", 4, ".song", ".song"},                  {"tune.song", 5, ".org", "tune.org"},
        {"tune.txt", 5, ".org", "tun.org"},         {"music/intro", 5, ".org", "music/intro.org"},
        {"intro", 5, ".org", "intro.org"},          {"music/a.song", 5, ".org", "music/a.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(support::outputFileName(c.input, c.cut, c.ending), c.output);
    }
#ifdef _WIN32
    EXPECT_EQ(support::outputFileName("d\\ab", 4, ".song"), "d\\ab.song");
#endif
}

}  // namespace
