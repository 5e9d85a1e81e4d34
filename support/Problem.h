#pragma once
// A failure that library code hands back to the program, which alone decides how to report it
// and whether to go on.

#include <string>

namespace support {

// What went wrong: the message of the error report ("Cannot read file: tune.txt") and, when a
// file could not be read or written, why, as the system said it ("no such file or folder").
// An empty message: nothing went wrong.
struct Problem {
    std::string message;
    std::string reason;
    explicit operator bool() const { return !message.empty(); }
};

}  // namespace support
