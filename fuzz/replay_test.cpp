// Replays the kept fuzzing inputs of one harness through the
// harness's check, so every build of the test suite, sanitizer build included, runs them.
#include "fuzz/check.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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
        EXPECT_EQ(fuzz::check(testkit::readFile(file.string())), "");
    }
}

}  // namespace
