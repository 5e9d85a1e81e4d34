/*
 * Checks how command words are split into options and operands, against a small table of option
 * rows declared here. One test reads good command lines and compares them through described(),
 * which flattens a reading into one string; another compares just the problem text of bad ones.
 * The last looks rows up directly and compares their addresses with those in the table, so it
 * depends on the order of the rows.
 */
#include "support/Options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using support::OptionSpec;

// A row holds the long name, the short name and whether the option takes a value. An empty short
// name stands for none, and an empty word must not match it.
constexpr std::array<OptionSpec, 5> table = {{
    {"--output", "-o", true},
    {"--quiet", "-q", false},
    {"--steps-per-beat", "", true},
    {"--arrange", "", false},
    {"--help", "-h", false},
}};

// The options read, as "name=value" words, then "|" and the operands.
std::string described(const support::OptionReading& reading) {
    // A space follows each option, so "-h" alone reads as "--help= |" and no words at all as a
    // bare "|".
    std::string text;
    for (const auto& option : reading.options) text += std::string(option.name) + "=" + option.value + " ";
    text += "|";
    for (const auto& operand : reading.operands) text += " " + operand;
    return text;
}

// Options stop at the first operand: in "a.mid -q" the "-q" is an operand too. "-o" takes the next
// word whatever it looks like, even "--", so endedByDashes stays false there.
TEST(Options, ReadsNamesValuesAndOperands) {
    const struct {
        std::vector<std::string> args;
        std::string expected;
        bool endedByDashes;
    } cases[] = {
        {{}, "|", false},
        {{"a.mid", "-q"}, "| a.mid -q", false},
        {{"-q", "-o", "x.song", "a.mid"}, "--quiet= --output=x.song | a.mid", false},
        {{"--output=x.song", "a.mid"}, "--output=x.song | a.mid", false},
        {{"--output=", "a.mid"}, "--output= | a.mid", false},
        {{"-ox.song", "a.mid"}, "--output=x.song | a.mid", false},
        {{"-o", "-", "a.mid"}, "--output=- | a.mid", false},
        {{"-o", "--", "a.mid"}, "--output=-- | a.mid", false},
        {{"--steps-per-beat", "8", "--", "-q", "--"}, "--steps-per-beat=8 | -q --", true},
        {{"-", "-q"}, "| - -q", false},
        {{"-h"}, "--help= |", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto reading = support::readOptions(table, c.args);
        EXPECT_EQ(reading.problem, "");
        EXPECT_EQ(described(reading), c.expected);
        EXPECT_EQ(reading.endedByDashes, c.endedByDashes);
    }
}

TEST(Options, NamesTheProblemAndSuggestsTheNearestName) {
    const struct {
        // The first fault is the one named: with "--bad" and "--worse" the problem speaks of
        // "--bad".
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--arange", "a.mid"}, "unknown option --arange (did you mean --arrange?)"},
        {{"--out", "x.song", "a.mid"}, "unknown option --out (did you mean --output?)"},
        {{"--outptu=x.song", "a.mid"}, "unknown option --outptu (did you mean --output?)"},
        {{"--verbosity", "a.mid"}, "unknown option --verbosity"},
        {{"-s", "a.mid"}, "unknown option -s (did you mean --steps-per-beat?)"},
        {{"-x", "a.mid"}, "unknown option -x"},
        {{"-qx", "a.mid"}, "unknown option -qx"},
        {{"--steps-per-beat"}, "--steps-per-beat needs a value"},
        {{"-q", "-o"}, "-o needs a value"},
        {{"--arrange=yes", "a.mid"}, "--arrange takes no value"},
        {{"-q", "--bad", "--worse"}, "unknown option --bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(support::readOptions(table, c.args).problem, c.problem);
    }
}

TEST(Options, FindsAnOptionByEitherName) {
    EXPECT_EQ(support::findOption(table, "-o"), &table[0]);
    EXPECT_EQ(support::findOption(table, "--output=x"), &table[0]);
    EXPECT_EQ(support::findOption(table, "--quiet"), &table[1]);
    EXPECT_EQ(support::findOption(table, "-x"), nullptr);
    EXPECT_EQ(support::findOption(table, ""), nullptr);
}

}  // namespace
