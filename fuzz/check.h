#pragma once
// One fuzzing check: runs a reader on an arbitrary input and tests what must hold for every
// input. Each harness source defines check() for its own reader; a binary links exactly one.

#include <string>
#include <string_view>

namespace fuzz {

// Empty when every property held for input; otherwise a description of the first violation.
std::string check(std::string_view input);

}  // namespace fuzz
