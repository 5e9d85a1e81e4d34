#include "support/console.h"

#include <cstdlib>
#include <iostream>

namespace support {

void error(std::string_view msg, bool exitProgram) {
    std::cout << "\nError.\n" << msg << '\n' << std::flush;
    pause();
    if (exitProgram) std::exit(1);
}

void pause() {
    std::cout.flush();
    std::cin.get();
}

}  // namespace support
