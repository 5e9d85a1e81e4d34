/*
 * Fixes the exact behaviour of the text helpers, odd inputs included, with tables of cases, and
 * then that of the helpers that read and write text and hex files. Table rows run under
 * SCOPED_TRACE, so a failure names its input; inputs with unprintable bytes are shown in hex.
 * Several helpers take 32-bit positions and use -1 for nothing found. The file tests work in a
 * temporary folder and also check that failed or finished writes leave no extra file in it.
 */
#include "support/StrTools.h"
#include "support/fileio.h"
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace support;

namespace {

TEST(Slice, TableOfCases) {
    // A negative position counts from the end, so (-3, -1) on six letters means 3 to 5, "de". An
    // end past the text is clamped, but a begin that still lies before the text gives an empty
    // result: (-10, 3) is "" and not "abc".
    struct Case { std::int32_t begin, end; const char* expected; };
    const Case cases[] = {{1, 3, "bc"},  {-3, -1, "de"}, {2, 100, "cdef"}, {4, 2, ""},  {0, 0, ""},
                          {10, 20, ""},  {-10, 3, ""},   {3, -10, ""},     {0, 6, "abcdef"}, {0, -5, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + "," + std::to_string(c.end));
        EXPECT_EQ(slice("abcdef", c.begin, c.end), c.expected);
    }
    EXPECT_EQ(slice("abcdef", 2), "cdef");
    EXPECT_EQ(slice("abcdef", -2), "ef");
    EXPECT_EQ(slice("abcdef", 6), "");
    EXPECT_EQ(slice("abcdef", 7), "");
    EXPECT_EQ(slice("abcdef", -7), "");
    EXPECT_EQ(slice("tune.song", 0, -5), "tune");
    // Four characters minus five puts the end before the start, which yields nothing.
    EXPECT_EQ(slice("a.so", 0, -5), "");
    EXPECT_EQ(slice("ab", INT32_MIN, INT32_MAX), "");
}

TEST(Search, FindsFromStart) {
    EXPECT_EQ(search("abcabc", "bc", 2), 4);
    // A negative start is not treated as 0, or "bc" would be found at 1.
    EXPECT_EQ(search("abc", "bc", -1), -1);
    // An empty target matches at the start position, up to and including the end of the text; one
    // further, at 4, nothing matches.
    EXPECT_EQ(search("abc", "", 3), 3);
    EXPECT_EQ(search("abc", "", 4), -1);
    EXPECT_EQ(search("abc", "x", 0), -1);
    EXPECT_TRUE(containsStr("", ""));
    EXPECT_TRUE(containsStr("track {", "{"));
    EXPECT_FALSE(containsStr("abc", "abcd"));
}

TEST(ReplaceAll, ScansOnceLeftToRight) {
    EXPECT_EQ(replaceAll("a\r\nb", "\r", "\n"), "a\n\nb");
    EXPECT_EQ(replaceAll("\r\nx", "\r", "\n"), "\n\nx");
    EXPECT_EQ(replaceAll("x  y", " ", ""), "xy");
    // The replacement is not scanned again, otherwise a rule that turns "a" into "aa" would never
    // finish.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("\n\n\n\n", "\n\n", "\n"), "\n\n");
    // The first three newlines become one and the two left over are too few for a match: 1 + 2 =
    // 3.
    EXPECT_EQ(replaceAll("\n\n\n\n\n", "\n\n\n", "\n"), "\n\n\n");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");  // an empty target matches nothing
}

TEST(ToInt, ParsesLeadingNumber) {
    struct Case { const char* text; std::int32_t expected; };
    // White space is skipped, one sign is accepted, and digits are read up to the first other
    // character. In "+-3" the second sign already is such a character, so no digits are read and
    // the result is 0.
    const Case cases[] = {{"  -12abc", -12}, {"+7", 7},  {"abc", 0}, {"", 0}, {"128", 128}, {"12x", 12},
                          {"x12", 0},        {"\t\r\n 5", 5}, {"-", 0}, {"+-3", 0}, {"480\r", 480},
                          {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
                          // beyond the 32-bit range the value saturates
                          {"2147483648", INT32_MAX}, {"-2147483649", INT32_MIN},
                          {"99999999999999999999999999", INT32_MAX}, {"-99999999999999999999999", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toInt(c.text), c.expected);
    }
}

TEST(TextTools, LowerAndToString) {
    EXPECT_EQ(lower("AbZ[@\xC4"), "abz[@\xC4");
    EXPECT_EQ(toString(-5), "-5");
    EXPECT_EQ(toString(0), "0");
    EXPECT_EQ(toString(INT32_MIN), "-2147483648");
}

TEST(CharacterTests, DigitsCapitalsAndIntegers) {
    // Counted in an int because a signed char cannot reach 128 and the loop would run forever. The
    // negative codes cover the bytes from 0x80 up.
    for (int code = -128; code < 128; ++code) {
        const auto c = static_cast<char>(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(isDigit(c), code >= '0' && code <= '9');
        EXPECT_EQ(isCapitalLetter(c), code >= 'A' && code <= 'Z');
    }
    struct Case { std::string text; bool expected; };
    // Only the characters are checked, digits and minus signs in whatever order, so "", "--" and
    // "1-2" pass. A true result therefore does not promise a well-formed number.
    const Case cases[] = {{"", true},     {"-", true},    {"--", true},  {"1-2", true},  {"0123", true},
                          {"-5", true},   {" 5", false},  {"+5", false}, {"5 ", false},  {"5\r", false},
                          {"1.5", false}, {"x", false},   {std::string("1\0", 2), false}, {"\xB0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.text));
        EXPECT_EQ(isInteger(c.text), c.expected);
    }
}

TEST(CopyUntilSubstr, TextUpToNextOccurrence) {
    // end is the position where substr was found, or -1 when the text was taken to its end.
    // "a=b=c" from 2 gives "b" and 3. A negative begin counts from the end: -2 in "ab=cd" starts
    // at 3 and gives "cd".
    struct Case { const char* str; const char* substr; std::int32_t begin; const char* expected; std::int32_t end; };
    const Case cases[] = {
        {"key=value", "=", 0, "key", 3}, {"key", "=", 0, "key", -1},     {"a=b=c", "=", 2, "b", 3},
        {"a=b=c", "=", 4, "c", -1},      {"ab=cd", "=", -2, "cd", -1},   {"ab=cd", "=", -9, "", -1},
        {"abc", "", 0, "", 0},           {"abc", "", 2, "", 2},          {"abc", "", 3, "", 3},
        {"abc", "=", 3, "", -1},         {"abc", "=", 7, "", -1},        {"a::b", "::", 0, "a", 1},
        {"", "=", 0, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.str) + " / " + c.substr + " / " + std::to_string(c.begin));
        EXPECT_EQ(copyUntilSubstr(c.str, c.substr, c.begin), c.expected);
        // No row expects 12345, so a call that leaves end unset is noticed.
        std::int32_t end = 12345;
        EXPECT_EQ(copyUntilSubstr(c.str, c.substr, c.begin, end), c.expected);
        EXPECT_EQ(end, c.end);
    }
}

TEST(StartsAndEndsWith, TableOfCases) {
    // std::string and not const char*, because some rows contain zero bytes that a C string would
    // cut off.
    struct Case { std::string str, target; bool starts, ends; };
    const Case cases[] = {
        {"abc", "ab", true, false}, {"abc", "bc", false, true},  {"ab", "abc", false, false},
        {"bc", "abc", false, false}, {"abc", "abc", true, true}, {"abc", "", true, true},
        {"", "", true, true},        {"", "a", false, false},    {"abc", "x", false, false},
        {"aXc", "abc", false, false},
        // The comparison of a start stops where both texts hold the byte 0.
        {std::string("a\0x", 3), std::string("a\0y", 3), true, false},
        {std::string("a\0x", 3), std::string("a\0x", 3), true, true},
        {std::string("a\0", 2), std::string("b\0", 2), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.str) + " / " + testkit::hex(c.target));
        EXPECT_EQ(startsWith(c.str, c.target), c.starts);
        // Unlike startsWith, endsWith compares past a zero byte: "a\0x" starts with "a\0y" but
        // does not end with it.
        EXPECT_EQ(endsWith(c.str, c.target), c.ends);
    }
}

TEST(Spaces, TrimConsolidateAndFind) {
    // Only the blank itself counts as a space in all three helpers; tabs and newlines are kept and
    // also count as the first or last character found. Consolidating shrinks each run to one
    // blank, at the edges too, so "   " becomes " " while trimming leaves nothing.
    struct Case { const char* str; const char* trimmed; const char* consolidated; std::int32_t first, last; };
    const Case cases[] = {
        {"  a b  ", "a b", " a b ", 2, 4},   {"   ", "", " ", -1, -1},        {"", "", "", -1, -1},
        {"  ab ", "ab", " ab ", 2, 3},       {"\ta b\t", "\ta b\t", "\ta b\t", 0, 4},
        {"  a   b ", "a   b", " a b ", 2, 6}, {"x", "x", "x", 0, 0},           {" \n ", "\n", " \n ", 1, 1},
        {"a\t \tb", "a\t \tb", "a\t \tb", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.str + "\"");
        EXPECT_EQ(removeLeadingTrailingSpaces(c.str), c.trimmed);
        EXPECT_EQ(consolidateSpaces(c.str), c.consolidated);
        EXPECT_EQ(findNonWhiteSpaceChar(c.str, true), c.first);
        EXPECT_EQ(findNonWhiteSpaceChar(c.str, false), c.last);
    }
}

TEST(CountOccurrences, NonOverlappingLeftToRight) {
    struct Case { const char* str; const char* target; std::int32_t expected; };
    // In "aaaaa" matches are taken at 0 and 2, and the last letter stays over, hence 2 and not 4.
    const Case cases[] = {{"aaaa", "aa", 2}, {"aaaaa", "aa", 2}, {"abc", "x", 0},  {"abcabc", "abc", 2},
                          {"", "a", 0},      {"ab", "abc", 0},   {"a,b,,c", ",", 3},
                          // An empty target counts nothing (it would be found forever at one offset).
                          {"abc", "", 0},    {"", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.str) + " / " + c.target);
        EXPECT_EQ(countOccurrences(c.str, c.target), c.expected);
    }
}

TEST(HexPairToByte, LenientDigitTable) {
    struct Case { std::string pair; int expected; };
    // Characters outside the hex digits still yield a value. ':' and ';' follow '9' in ASCII, so
    // 58 - 48 = 10 and 59 - 48 = 11 make 0xAB. In "0 " the second digit is -16, which as a byte is
    // 0xF0.
    const Case cases[] = {{"4F", 0x4F}, {"4f", 0x4F}, {"4g", 0x4F}, {"g0", 0xF0}, {"00", 0},  {"FF", 0xFF},
                          {":;", 0xAB}, {"@0", 0xF0}, {"0 ", 0xF0},  // ' ' is 32 - 48 = -16
                          {std::string("0\x80", 2), 0x0F}, {std::string("0\xB0", 2), 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.pair));
        EXPECT_EQ(hexPairToByte(c.pair), c.expected);
    }
}

TEST(FileText, ReadsInTextMode) {
    testkit::TempDir dir;
    struct Case { std::string disk, text; };
    // A lone CR stays, only CR LF shrinks, and a missing final LF is added to non-empty text. A
    // zero byte does not end the text.
    const Case cases[] = {{"a\r\nb", "a\nb\n"}, {"a\r\r\n", "a\r\n"}, {"", ""}, {"\n", "\n"},
                          {"a\rb", "a\rb\n"},   {"ab\x1A" "cd\n", "ab\n"}, {std::string("a\0b", 3), std::string("a\0b\n", 4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.disk));
        testkit::writeFile(dir.file("in.txt"), c.disk);
        EXPECT_EQ(fileToStr(dir.file("in.txt")), c.text);
    }
}

TEST(FileText, WritesInTextModeThroughATemporaryFile) {
    testkit::TempDir dir;
    strToFile("x\ny", dir.file("out.txt"));
    EXPECT_EQ(testkit::readFile(dir.file("out.txt")), "x\r\ny");
    // An LF gets its CR even where one already stands before it, so text that already has CR LF
    // gains a second CR. Unlike reading, writing adds no final newline.
    strToFile("a\r\n", dir.file("out.txt"));
    EXPECT_EQ(testkit::readFile(dir.file("out.txt")), "a\r\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

TEST(FileBytes, WriteHexWritesPairs) {
    testkit::TempDir dir;
    // Five digits hold two full pairs; the odd last digit is dropped. The byte 0A is written as it
    // is, without a CR.
    writeHex(dir.file("a.bin"), "4F0a1");
    EXPECT_EQ(testkit::readFile(dir.file("a.bin")), "\x4F\x0A");
    writeHex(dir.file("b.bin"), "");
    EXPECT_TRUE(testkit::exists(dir.file("b.bin")));
    EXPECT_EQ(testkit::readFile(dir.file("b.bin")), "");
}

TEST(FileBytes, NewFileGetsUsualModeAndReplacedFileKeepsItsMode) {
    testkit::TempDir dir;
    // The mask belongs to the whole process, so it is set for a predictable result, 0666 without
    // 022 being 0644, and put back at the end for the other tests.
    const mode_t mask = ::umask(022);
    writeHex(dir.file("new.bin"), "00");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ::chmod(dir.file("new.bin").c_str(), 0600);
    // Writing a second time must keep 0600; a replacement file with the default mode would show
    // 0644.
    writeHex(dir.file("new.bin"), "01");
    ASSERT_EQ(::stat(dir.file("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(mask);
}

TEST(FileFatal, UnreadableOrUnwritableEndsWithStatusOne) {
    testkit::TempDir dir;
    EXPECT_FATAL(fileToStr(dir.file("missing.txt")));
    EXPECT_FATAL(fileToStr(dir.path()));
    EXPECT_FATAL(strToFile("x", dir.file("no/such/folder.txt")));
    EXPECT_FATAL(writeHex(dir.path(), "00"));
    // None of the four failed calls may leave anything in the folder.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(FileFatal, FailedWriteLeavesTargetAndNoTemporary) {
    testkit::TempDir dir;
    testkit::writeFile(dir.file("keep.org"), "old");
    // The child cannot write more than 2 bytes; the old file and the folder stay as they were.
    const auto limitedWrite = [&] {
        rlimit limit{};
        // Five bytes are to be written, so the limit of 2 is hit midway. It stays with the process
        // that sets it, which is why it is set inside the lambda.
        limit.rlim_cur = limit.rlim_max = 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writeHex(dir.file("keep.org"), "0011223344");
    };
    EXPECT_FATAL(limitedWrite());
    EXPECT_EQ(testkit::readFile(dir.file("keep.org")), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.org"});
}

}  // namespace
