#include "support/console.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> args;  // function and its arguments
    std::string input;              // the whole of standard input
    std::string output;             // exactly what is written to standard output
    int status;
};

void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label + "<< " + testkit::hex(c.input));
        testkit::RunOptions options;
        options.input = c.input;
        const auto result = testkit::run(SUPPORT_CONSOLE_PROBE_PATH, c.args, options);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
    }
}

const std::string fatalOneToFive = "\nError.\nNo number from 1 to 5 was entered before the input ended.\n";

TEST(GetStr, ReadsLinesUpToTheLineFeed) {
    runCases({
        {{"getStr", "3"}, "ab\ncd", "[ab]\n[cd]\n[]\n", 0},
        {{"getStr", "4"}, "a\r\n\nb\n", "[a\r]\n[]\n[b]\n[]\n", 0},
        {{"getStr", "2"}, "", "[]\n[]\n", 0},
        {{"getStr", "1"}, std::string("a\0b\n", 4), std::string("[a\0b]\n", 6), 0},
    });
}

TEST(GetStr, FlushesAPromptBeforeReading) {
    runCases({
        {{"getStrUnflushed"}, "x\n", "Name: ", 0},
        {{"getStrUnflushed"}, "", "Name: ", 3},
    });
}

TEST(GetInt, AcceptsOnlyDigitsAndMinus) {
    const std::string again = "Please enter an integer.\n";
    runCases({
        {{"getInt", "2"}, "", "[0]\n[0]\n", 0},
        {{"getInt", "3"}, "\n-\n12-3\n", "[0]\n[0]\n[12]\n", 0},
        {{"getInt", "1"}, " 5\n+5\n5 \n7\n", again + again + again + "[7]\n", 0},
        {{"getInt", "1"}, "5\r\n6\n", again + "[6]\n", 0},
        {{"getInt", "1"}, "x", again + "[0]\n", 0},
        {{"getInt", "2"}, "-2147483648\n99999999999\n", "[-2147483648]\n[2147483647]\n", 0},
    });
}

TEST(GetMenuChoice, AsksUntilTheNumberIsInRange) {
    runCases({
        {{"getMenuChoice", "1", "5"}, "9\nx\n3\n",
         "Enter a number: Enter a number between 1 and 5: Please enter an integer.\n[3]\n", 0},
        {{"getMenuChoice", "2", "2"}, "1\n3\n2\n",
         "Enter a number: Enter a number between 2 and 2: Enter a number between 2 and 2: [2]\n", 0},
        {{"getMenuChoice", "1", "5"}, "3", "Enter a number: [3]\n", 0},
        // The end of input reads as 0, an answer like an empty line.
        {{"getMenuChoice", "0", "5"}, "", "Enter a number: [0]\n", 0},
        {{"getMenuChoice", "-2147483648", "2147483647"}, "x\n-2147483648\n",
         "Enter a number: Please enter an integer.\n[-2147483648]\n", 0},
    });
}

TEST(GetMenuChoice, BoundsGivenTheWrongWayRoundAreSwapped) {
    runCases({
        {{"getMenuChoice", "5", "1"}, "0\n4\n", "Enter a number: Enter a number between 1 and 5: [4]\n", 0},
        {{"getMenuChoice", "5", "1"}, "", "Enter a number: " + fatalOneToFive, 1},
    });
}

TEST(GetMenuChoice, InputEndingWithoutAnAnswerIsFatal) {
    runCases({
        {{"getMenuChoice", "1", "5"}, "", "Enter a number: " + fatalOneToFive, 1},
        {{"getMenuChoice", "1", "5"}, "9", "Enter a number: " + fatalOneToFive, 1},
        {{"getMenuChoice", "1", "5"}, "9\n\n",
         "Enter a number: Enter a number between 1 and 5: Enter a number between 1 and 5: " + fatalOneToFive, 1},
        {{"getMenuChoice", "1", "5"}, "9\nx",
         "Enter a number: Enter a number between 1 and 5: Please enter an integer.\n" + fatalOneToFive, 1},
        {{"getMenuChoice", "-3", "-1"}, "",
         "Enter a number: \nError.\nNo number from -3 to -1 was entered before the input ended.\n", 1},
    });
}

// Off a terminal the report is followed by no wait: standard input is left whole for whoever
// reads it next, and a fatal report ends the program at once.
TEST(ErrorReport, ReadsNothingWhenStandardInputIsNoTerminal) {
    runCases({
        {{"error", "Bad file.", "0", "read"}, "abc\ndef\n", "\nError.\nBad file.\nstill running [abc]\n", 0},
        {{"error", "Bad file.", "1"}, "abc\n", "\nError.\nBad file.\n", 1},
        {{"error", "", "1"}, "", "\nError.\n\n", 1},
    });
}

TEST(ErrorReport, GoesToStandardErrorWhenAskedAndKeepsTheStatus) {
    const auto result = testkit::run(SUPPORT_CONSOLE_PROBE_PATH, {"errorOnStandardError", "Bad file."});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "data\n");
    EXPECT_EQ(result.errors, "\nError.\nBad file.\n");
}

// A report that leaves the decision to the program: it ends nothing, and the reason, when there
// is one, is a line of its own on standard error.
TEST(ErrorReport, ReportAloneReturnsToTheProgram) {
    struct ReportCase { std::vector<std::string> args; std::string errors; };
    const ReportCase cases[] = {
        {{"reportError", "Cannot read file: a.txt", "no such file"}, "Reason: no such file\n"},
        {{"reportError", "Not a song text: a.mid (a MIDI file)", ""}, ""},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto result = testkit::run(SUPPORT_CONSOLE_PROBE_PATH, c.args, {"xyz\n", "", {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "\nError.\n" + c.args[1] + "\nstill running\n");
        EXPECT_EQ(result.errors, c.errors);
    }
}

// A terminal stays open when the program ends: a report there is followed by no wait, and the
// next line typed is left for whoever reads the terminal next.
TEST(ErrorReport, NeverWaitsOnATerminal) {
    struct TerminalCase { std::vector<std::string> args; std::string output; int status; };
    const TerminalCase cases[] = {
        {{"error", "Bad file.", "1"}, "\nError.\nBad file.\n", 1},
        {{"error", "Bad file.", "0"}, "\nError.\nBad file.\nstill running\n", 0},
        {{"reportError", "Bad file.", "gone"}, "\nError.\nBad file.\nstill running\n", 0},
        {{"pauseBeforeWindowCloses"}, "done\n", 0},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        testkit::TempDir dir;
        const auto result = testkit::runOnTerminal(SUPPORT_CONSOLE_PROBE_PATH, c.args, dir.path());
        if (!result.checkable) GTEST_SKIP() << "what a program waits for cannot be seen here";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.waits, 0);
    }
}

// The wait before the end belongs to a console window that closes with the program: one made
// for it alone (the console reports one process) and read by its standard input. A shell's
// window (two or more processes), no console window at all (0: a Linux or macOS terminal, a
// service) and an input from a file or a pipe never wait.
TEST(WindowClosesAtExit, OnlyAWindowMadeForTheProgramAlone) {
    struct WindowCase { int processes; bool inputIsConsole; bool closes; };
    const WindowCase cases[] = {
        {1, true, true},    // Explorer: a double click, or files dropped on the program
        {1, false, false},  // such a window, but input from a file: nobody can answer
        {2, true, false},   // cmd or PowerShell: the window stays with the shell
        {3, true, false},   // a batch file run from cmd
        {2, false, false},  // a pipe in cmd
        {0, true, false},   // no console window: a terminal, which stays open
        {0, false, false},  // a script or a pipe
        {-1, true, false},  // nonsense from the system is no reason to wait
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.processes) + (c.inputIsConsole ? " console" : " other input"));
        EXPECT_EQ(support::windowClosesAtExit(c.processes, c.inputIsConsole), c.closes);
    }
}

TEST(ConsoleOutput, ErrorSeparatorAndClear) {
    runCases({
        {{"simpleError", "Bad value."}, "", "Error.\nBad value.\nstill running\n", 0},
        {{"showSeparator"}, "", "\n----- ----- ----- -----\n", 0},
        {{"clear"}, "", std::string(100, '\n'), 0},
    });
}

}  // namespace
