/*
 * Prints reports and prompts and reads answers on the standard streams. Error reports and the
 * closing prompt go through one shared stream pointer, so redirecting it affects every later one,
 * while menus and separators stay on standard output. Number input is read by line, checked as
 * text, then converted; the menu adds a range check on top.
 */
#include "support/console.h"

#include "support/StrTools.h"
#include "support/platform.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

namespace support {

namespace {

// Starts as standard output; simpleError does not use it.
std::ostream* reportStream = &std::cout;

}  // namespace

// With exitProgram true this does not return: it ends the process with status 1, after the pause
// if the window would close.
void error(std::string_view msg, bool exitProgram) {
    reportError(msg);
    if (!exitProgram) return;
    pauseBeforeWindowCloses();
    std::exit(1);
}

void reportError(std::string_view msg, std::string_view reason) {
    // The two streams are buffered separately, so the order on screen depends on this flush.
    std::cout.flush();  // whatever the program printed before stays before the report
    *reportStream << "\nError.\n" << msg << '\n' << std::flush;
    if (!reason.empty()) std::cerr << "Reason: " << reason << '\n' << std::flush;
}

void reportErrorsOnStandardError() { reportStream = &std::cerr; }

void pause() {
    std::cout.flush();
    std::cin.get();
}

bool windowClosesAtExit(int processesInConsole, bool inputIsConsole) {
    return processesInConsole == 1 && inputIsConsole;
}

bool startedInOwnWindow() {
    return windowClosesAtExit(platform::consoleProcessCount(), platform::standardInputIsTerminal());
}

void pauseBeforeWindowCloses() {
    if (!startedInOwnWindow()) return;
    std::cout.flush();
    *reportStream << "\nPress Enter to close this window.\n" << std::flush;
    std::string line;
    std::getline(std::cin, line);
}

void simpleError(std::string_view msg) {
    std::cout << "Error.\n" << msg << '\n' << std::flush;
}

void clear() {
    constexpr int lineCount = 100;
    for (int i = 0; i < lineCount; ++i) std::cout << '\n' << std::flush;
}

void showSeparator() {
    std::cout << "\n----- ----- ----- -----\n" << std::flush;
}

// An empty line passes the check and counts as 0. That also ends the loop once input has run out.
std::int32_t getInt() {
    std::string intAsStr = getStr();
    while (!isInteger(intAsStr)) {
        std::cout << "Please enter an integer.\n";
        intAsStr = getStr();
    }
    return toInt(intAsStr);
}

// The range is tested before the state of the input, so a valid last answer without a line end is
// still accepted, and so is the 0 from ended input when the range includes it.
std::int32_t getMenuChoice(std::int32_t lower, std::int32_t upper) {
    if (lower > upper) std::swap(lower, upper);
    std::cout << "Enter a number: ";
    std::int32_t choice = getInt();
    while (choice > upper || choice < lower) {
        // Once the input has ended every further answer would be 0 again: stop asking.
        if (!std::cin.good()) {
            error("No number from " + toString(lower) + " to " + toString(upper) +
                      " was entered before the input ended.",
                  true);
        }
        std::cout << "Enter a number between " << toString(lower) << " and " << toString(upper) << ": ";
        choice = getInt();
    }
    return choice;
}

}  // namespace support
