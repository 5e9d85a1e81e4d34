#pragma once
// Test helpers: per-test temporary folders, whole-file access, and running a real program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// A fresh folder under the system temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const;  // sorted names in the folder

private:
    std::string path_;
};

std::string readFile(const std::string& path);  // whole file, bytes unchanged ("" when missing)
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

struct RunOptions {
    std::string input;                       // the whole of standard input (empty: at end at once)
    std::string workDir;                     // folder to run in; empty = the current one
    std::optional<std::uint64_t> fileSizeLimit;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
};

struct RunResult {
    int status = -1;     // exit status, or 128 + signal number when killed by a signal
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error
};

// Runs program with args (argv[0] is the program path) and waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

struct TerminalRunResult {
    int status = -1;
    std::string output;
    std::string errors;
    int waits = 0;           // times the program sat reading the terminal until a key was typed
    bool checkable = true;   // false: this system cannot tell what a running program waits for
};

// Runs program with a new pseudo-terminal as its standard input, standard output and error
// captured as by run. Whenever the program sits reading the terminal, a line feed is typed and
// the wait counted. What a program waits for is seen in /proc/<pid>/syscall (Linux).
TerminalRunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir);

// "0A 1B ..." style hex of bytes, for readable golden comparisons.
std::string hex(const std::string& bytes);

}  // namespace testkit
