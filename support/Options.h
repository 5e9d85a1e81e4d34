#pragma once
// Reading a program's options from its command line: each program gives its own table of the
// options it knows; this reads the words before the files against it, with "--name=value", "--"
// ending the options, and a suggestion for a mistyped name.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// An option a program knows: its long name ("--output"), its short name ("-o") or "", and
// whether a value follows it.
struct OptionSpec {
    std::string_view name;
    std::string_view shortName;
    bool takesValue = false;
};

// An option as given, named by its long name, with its value ("" when it takes none).
struct GivenOption {
    std::string_view name;
    std::string value;
};

struct OptionReading {
    std::vector<GivenOption> options;   // in the order given
    std::vector<std::string> operands;  // the words after the options
    bool endedByDashes = false;         // "--" ended the options: every later word is an operand
    std::string problem;                // what makes the options unusable, worded for the user; "" if none
};

// Reads the options at the start of args. An option is a word of two or more characters
// beginning with '-'; the first other word, or "--", ends them. A value follows its option as the
// next word, or in the same word: "--name=value", or "-xVALUE" for a short name. Reading stops at
// the first problem: an unknown option, a value missing, or a value given to an option without one.
OptionReading readOptions(std::span<const OptionSpec> table, const std::vector<std::string>& args);

// The option of table that word names (by its long or short name, before any "="), or nullptr.
const OptionSpec* findOption(std::span<const OptionSpec> table, std::string_view word);

// "unknown option WORD", with " (did you mean --NAME?)" where a long name of table lies within two
// edits of it or begins with it, or, for a single letter, begins with that letter.
std::string unknownOptionText(std::span<const OptionSpec> table, std::string_view word);

}  // namespace support
