#pragma once
// Checks of the fatal error report inside a test: the statement runs in a child process with an
// empty standard input (so the wait for one character returns at once).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The statement ends the process with status 1.
#define EXPECT_FATAL(statement)                                       \
    EXPECT_EXIT(                                                      \
        {                                                             \
            if (!std::freopen("/dev/null", "r", stdin)) std::abort(); \
            statement;                                                \
        },                                                            \
        ::testing::ExitedWithCode(1), "")

// The same, and the whole report on standard output is the empty line, "Error." and message.
// Standard output is sent to the standard error that the death test captures.
#define EXPECT_FATAL_MESSAGE(statement, message)                                        \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
            if (!std::freopen("/dev/null", "r", stdin)) std::abort();                   \
            ::dup2(STDERR_FILENO, STDOUT_FILENO);                                       \
            statement;                                                                  \
        },                                                                              \
        ::testing::ExitedWithCode(1),                                                   \
        ::testing::Matcher<const std::string&>(::testing::Eq("\nError.\n" + std::string(message) + "\n")))
