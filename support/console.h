#pragma once
// Console output and the fatal error report. Everything goes to standard output.

#include <string_view>

namespace support {

// Prints an empty line, "Error." and msg, waits for one character from standard input,
// then ends the program with exit status 1 when exitProgram is true.
void error(std::string_view msg, bool exitProgram);

// Reads one character from standard input and discards it (returns at once at end of input).
void pause();

}  // namespace support
