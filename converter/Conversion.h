#pragma once
// What Scorewright does for a command line: converts the files it names (or the one whose name
// it asks for), prints the listing of one, or shows its help or version.

#include "converter/CommandLine.h"

namespace converter {

// Runs the command line and answers the exit status: 0 when everything was converted, 1 when a
// file failed (each failure reported as it happens). A failure of a single file ends the
// program there through the fatal error report, with status 1.
int runCommandLine(const CommandLine& line);

}  // namespace converter
