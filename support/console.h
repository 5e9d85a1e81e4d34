#pragma once
// Console output, number prompts and the error reports. Everything goes to standard output
// (error reports to standard error once a program asks for that), and standard output is flushed
// before every read from standard input.

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

// Prints an empty line, "Error." and msg. When exitProgram is true it then ends the program with
// exit status 1, after the wait of pauseBeforeWindowCloses; else it returns. For the helpers whose
// failure is fatal by contract: the programs report through reportError and decide themselves.
void error(std::string_view msg, bool exitProgram);

// Prints the error report of error() (an empty line, "Error." and msg) and returns: the caller
// decides whether the program goes on. A non-empty reason (why a file could not be read or
// written) follows on standard error, as the line "Reason: <reason>".
void reportError(std::string_view msg, std::string_view reason = {});

// From now on error reports go to standard error: for a program whose standard output carries
// data that a report must never be mixed into.
void reportErrorsOnStandardError();

// Reads one character from standard input and discards it (returns at once at end of input).
void pause();

// True when the console window that shows the program closes as soon as the program ends: the
// window was made for this program alone (processesInConsole, as the console reports it, is 1:
// started from Explorer by a double click or a drop) and standard input is that console, so a
// key can be waited for. A terminal or a shell's window (cmd, PowerShell) stays open, and a
// script or a pipe has nobody to answer: no wait there.
bool windowClosesAtExit(int processesInConsole, bool inputIsConsole);

// windowClosesAtExit for what this program's console reports now.
bool startedInOwnWindow();

// Where windowClosesAtExit holds, says "Press Enter to close this window." and waits for a
// line, so that what the program printed can be read; elsewhere does nothing. Every way out of a
// program passes here once.
void pauseBeforeWindowCloses();

// Prints "Error." and msg, each on its own line; no wait, the program goes on.
void simpleError(std::string_view msg);

// Prints 100 empty lines (flushed one by one) so that earlier output scrolls out of view.
void clear();

// Prints an empty line and then "----- ----- ----- -----".
void showSeparator();

// Reads lines until one holds only digits and '-' (asking "Please enter an integer." after each
// other one) and returns its leading number; an empty line, and the end of input, give 0.
std::int32_t getInt();

// Prompts until a number from lower to upper (both included; swapped bounds are put in order)
// is entered. When the input ends first, this is a fatal error:
// "No number from <lower> to <upper> was entered before the input ended."
std::int32_t getMenuChoice(std::int32_t lower, std::int32_t upper);

}  // namespace support
