#pragma once
// What Tonepress does for a command line that asks to compile or check song files: each file in
// turn, its failure reported as it comes.

#include "compiler/CommandLine.h"

namespace compiler {

// Compiles (or checks) the song files of command and answers the exit status: 0 when all went
// well, 1 when a file failed (or, checking, when anything was listed). Reports go to standard
// output (to standard error when the Organya file goes to standard output), notes and findings to
// standard error.
int runCommand(const Command& command);

}  // namespace compiler
