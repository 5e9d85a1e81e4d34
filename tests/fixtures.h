#pragma once
// Fixtures shared by the test programs: the two-note example through the whole chain (its
// listing, its song text and its Organya file), and checks of the fatal error report.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace fixtures {

// The example listing: note 60 from tick 0 to 480, note 62 from 720 to 1680, channel 0.
inline const std::string exampleListing =
    "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
    "0\t0\tnon\t60\t100\t0\tna\n"
    "480\t480\tnoff\t60\t0\t0\tna\n"
    "720\t240\tnon\t62\t100\t0\tna\n"
    "1680\t960\tnoff\t62\t0\t0\tna\n"
    "1680\t0\tend\tna\tna\tna\tna\n";

// Lines joined, each followed by lineEnd.
inline std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

// The 55 header lines that Scorewright writes for a listing, each followed by lineEnd.
inline std::string converterHeader(const std::string& lineEnd) {
    std::vector<std::string> lines = {"OrgVersion = 2",      "Tempo = 128",        "TimeSignature = 4/4",
                                      "StartingMeasure = 0", "EndingMeasure = 255", "StartingBeat = 0",
                                      "EndingBeat = 4080"};
    for (int n = 1; n <= 16; ++n) lines.push_back("Frequency" + std::to_string(n) + " = 1000");
    for (int n = 1; n <= 16; ++n) lines.push_back("Instrument" + std::to_string(n) + " = 0");
    for (int n = 1; n <= 16; ++n) lines.push_back("Pi" + std::to_string(n) + " = false");
    return joinLines(lines, lineEnd);
}

// The song text of the example with the given line end ("\r\r\n" as it lies on disk).
inline std::string exampleSong(const std::string& lineEnd) {
    return converterHeader(lineEnd) +
           joinLines({"track {", "C5 : 2 : 200 : 6", "R : 1 : 200 : 6", "D5 : 4 : 200 : 6", "}"}, lineEnd);
}

// The example's song text as Scorewright leaves it on disk: every line ended by CR CR LF.
inline std::string exampleSongOnDisk() { return exampleSong("\r\r\n"); }

// The example's Organya file, 130 bytes, as hex text.
inline std::string exampleOrgHex() {
    std::string hex = "4f72672d3032"   // magic "Org-02"
                      "8000"           // tempo 128
                      "0404"           // time signature 4, 4
                      "00000000"       // loop start: measure 0
                      "F00F0000"       // loop end: 255 * 4 * 4 = 4080
                      "E80300000200";  // track 1: frequency 1000, instrument 0, pi off, 2 notes
    for (int i = 1; i < 16; ++i) hex += "E80300000000";
    hex += "0000000003000000"  // positions 0 and 3
           "3C3E"              // pitches 60 and 62
           "0204"              // lengths 2 and 4
           "C8C8"              // volumes 200
           "0606";             // panning 6
    return hex;
}

// Bytes as upper-case hex text, two digits per byte, in the form of exampleOrgHex.
inline std::string hexOfBytes(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

// The whole fatal error report for message, as standard output shows it.
inline std::string fatal(const std::string& message) { return "\nError.\n" + message + "\n"; }

// Step lists as Scorewright writes them and the values, one per step (255: unchanged), that
// Tonepress reads from them.
struct StepListCase {
    std::vector<std::int32_t> values;
    std::string text;
};
inline const std::vector<StepListCase> stepListCases = {
    {{200}, "200"},
    {{200, 200, 200, 200}, "200*4"},
    {{200, 255, 255, 255, 150}, "200,.*3,150"},
    {{255, 255, 100}, "255*2,100"},  // the first entry is a number even when it keeps the value
    {{200, 180, 160, 140, 120, 100, 80, 60, 40, 20}, "200>20*10"},
    {{254, 218, 181, 145, 109, 73, 36, 0}, "254>0*8"},  // a ramp rounds to the nearest step
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "0>12*13"},
    {{40, 80, 120, 160, 200, 200, 200}, "40>200*5,200*2"},
    {{6, 255, 255}, "6,.*2"},
    {{100, 120, 100}, "100,120,100"},
    {{200, 133, 67, 0, 255, 0}, "200>0*4,.,0"},
};

}  // namespace fixtures

// The statement ends the process with status 1. It runs in a child process whose standard input
// is empty and no terminal, so nothing waits for a key after the report.
#define EXPECT_FATAL(statement)                                       \
    EXPECT_EXIT(                                                      \
        {                                                             \
            if (!std::freopen("/dev/null", "r", stdin)) std::abort(); \
            statement;                                                \
        },                                                            \
        ::testing::ExitedWithCode(1), "")

// The same, and the whole report on standard output is fixtures::fatal(message). Standard output
// is sent to the standard error that the death test captures.
#define EXPECT_FATAL_MESSAGE(statement, message)                                        \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
            if (!std::freopen("/dev/null", "r", stdin)) std::abort();                   \
            ::dup2(STDERR_FILENO, STDOUT_FILENO);                                       \
            statement;                                                                  \
        },                                                                              \
        ::testing::ExitedWithCode(1),                                                   \
        ::testing::Matcher<const std::string&>(::testing::Eq(::fixtures::fatal(message))))
