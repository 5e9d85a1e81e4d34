// Replays the kept fuzzing inputs of one harness through the
// harness's check, so every build of the test suite, sanitizer build included, runs them.
#include "fuzz/check.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzReplay, SeedCorpusIsThere) {
    EXPECT_FALSE(inputsIn(FUZZ_CORPUS_DIR).empty()) << FUZZ_CORPUS_DIR;
}

TEST(FuzzReplay, EveryKeptInputHoldsTheProperties) {
    for (const auto& file : inputsIn(FUZZ_CORPUS_DIR)) {
        SCOPED_TRACE(file.string());
        // Held in memory of its exact size, as the fuzzer hands its inputs over: under the
        // sanitizers, a read past an input's end is caught here too.
        const std::string bytes = testkit::readFile(file.string());
        const auto exact = std::make_unique<char[]>(bytes.size());
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        EXPECT_EQ(fuzz::check(std::string_view(exact.get(), bytes.size())), "");
    }
}

}  // namespace
