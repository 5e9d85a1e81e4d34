// libFuzzer entry point shared by every harness: a violated property is a finding, reported
// like a crash so that libFuzzer keeps the input.
#include "fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = fuzz::check(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "\nProperty violated: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
