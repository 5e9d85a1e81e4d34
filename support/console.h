#pragma once
// Console output, number prompts and the error reports. Everything goes to standard output,
// and standard output is flushed before every read from standard input.

#include <cstdint>
#include <string_view>

namespace support {

// Prints an empty line, "Error." and msg, waits for one character from standard input,
// then ends the program with exit status 1 when exitProgram is true.
void error(std::string_view msg, bool exitProgram);

// Reads one character from standard input and discards it (returns at once at end of input).
void pause();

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
