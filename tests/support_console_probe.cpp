// Runs one console function of the support library on the real standard input and output,
// for the console tests: probe <function> [arguments...]
#include "support/StrTools.h"
#include "support/console.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string function = argc > 1 ? argv[1] : "";
    const std::int32_t first = argc > 2 ? support::toInt(argv[2]) : 0;
    const std::int32_t second = argc > 3 ? support::toInt(argv[3]) : 0;
    if (function == "getStr") {
        // argv[2] lines, each shown between brackets.
        for (std::int32_t i = 0; i < first; ++i) {
            const std::string line = support::getStr();
            std::cout << '[' << line << "]\n";
        }
    } else if (function == "getStrUnflushed") {
        // The prompt is never flushed here: only getStr's own flush can make it visible,
        // since _Exit drops whatever is still buffered.
        std::cout << "Name: ";
        const std::string answer = support::getStr();
        std::_Exit(answer == "x" ? 0 : 3);
    } else if (function == "getInt") {
        for (std::int32_t i = 0; i < first; ++i) {
            const std::int32_t number = support::getInt();
            std::cout << '[' << number << "]\n";
        }
    } else if (function == "getMenuChoice") {
        const std::int32_t choice = support::getMenuChoice(first, second);
        std::cout << '[' << choice << "]\n";
    } else if (function == "simpleError") {
        support::simpleError(argc > 2 ? argv[2] : "");
        std::cout << "still running\n";
    } else if (function == "error") {
        // argv[2] the message, argv[3] 1 to end the program; with argv[4] "read", then the line
        // that standard input still holds.
        support::error(argc > 2 ? argv[2] : "", second == 1);
        std::cout << "still running";
        if (argc > 4 && std::string(argv[4]) == "read") std::cout << " [" << support::getStr() << "]";
        std::cout << '\n';
    } else if (function == "errorOnStandardError") {
        std::cout << "data\n";
        support::reportErrorsOnStandardError();
        support::error(argc > 2 ? argv[2] : "", true);
    } else if (function == "reportError") {
        // argv[2] the message, argv[3] the reason.
        support::reportError(argc > 2 ? argv[2] : "", argc > 3 ? argv[3] : "");
        std::cout << "still running\n";
    } else if (function == "pauseBeforeWindowCloses") {
        support::pauseBeforeWindowCloses();
        std::cout << "done\n";
    } else if (function == "clear") {
        support::clear();
    } else if (function == "showSeparator") {
        support::showSeparator();
    } else {
        return 2;
    }
    return 0;
}
