/*
 * Provides what the tests share: a temporary folder that removes itself, raw file access, and two
 * ways to run a program and collect its status, output and errors. run feeds prepared input from a
 * file and drains output through a pipe, while runOnTerminal gives the program a pseudo-terminal
 * as input and presses Enter whenever it is seen waiting. Both fork, connect descriptors 0 to 2,
 * and exec. In the child, status 126 means the folder could not be entered and 127 that exec
 * failed; failed setup in the parent throws.
 */
#include "tests/testkit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <algorithm>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "orgtest.XXXXXX").string();
    // mkdtemp replaces the six X in place, so templ must be writable and holds the real name
    // afterwards.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // Every call here takes an error_code, because an exception leaving a destructor would end the
    // test program.
    std::error_code ec;
    // Restore permissions a test may have taken away, so the folder can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the iterator moves on, since it opens a subfolder only in the increment and
        // needs access by then.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a test that expects no content has
    // to check exists as well.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

namespace {

// An unlinked temporary file, open for reading and writing.
int anonymousFile() {
    char name[] = "/tmp/orgrun.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::unlink(name);
    // The unlinked file lives on until its last descriptor is closed, so nothing needs deleting
    // even if a test fails.
    return fd;
}

// Everything in the file from its start; closes it.
std::string readBack(int fd) {
    // The child shares the file offset of its inherited descriptor, so after its writes the offset
    // stands at the end and must be rewound.
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    // Standard input comes from an unlinked temporary file holding exactly options.input, and
    // standard error goes to another one, so that nothing waits on a full pipe.
    const int inFd = anonymousFile();
    const int errFd = anonymousFile();
    if (!options.input.empty() &&
        ::write(inFd, options.input.data(), options.input.size()) != static_cast<ssize_t>(options.input.size()))
        throw std::runtime_error("cannot prepare standard input");
    ::lseek(inFd, 0, SEEK_SET);

    int outPipe[2];
    if (::pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    // Pending output is flushed first so that the child does not start with a copy of it.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(inFd, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errFd, 2);
        ::close(errFd);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(inFd);
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
        if (options.fileSizeLimit) {
            // An ignored signal stays ignored across exec. A write past the limit then fails with
            // an error the program can report, instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        std::string prog = program;
        argv.push_back(prog.data());
        std::vector<std::string> copies(args);
        // The pointers refer into copies, which must not change from here on. execv needs the null
        // pointer at the end of the list.
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(inFd);
    RunResult result;
    char buffer[65536];
    // The pipe is drained before waiting, or a program with much output would block on a full pipe
    // and never end. The read reports the end only once all write ends are closed, hence the close
    // in the parent above.
    for (;;) {
        const ssize_t got = ::read(outPipe[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(outPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit code is passed on as it is; death by a signal becomes 128 plus its number, so
    // SIGKILL, 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errors = readBack(errFd);
    return result;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(' ');
        // Without the cast a byte such as 0xFF could be negative and index before the table. "a\n"
        // comes out as "61 0A".
        const auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace testkit

namespace testkit {

namespace {

// True when the process sits in a read of its standard input; nullopt when that cannot be told.
std::optional<bool> readingStandardInput(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    // The line starts with the number of the system call and its arguments in hex, so this matches
    // a read whose first argument is descriptor 0. A process that is not blocked in a call shows
    // other text and gives false.
    return line.rfind(std::to_string(SYS_read) + " 0x0 ", 0) == 0;
}

}  // namespace

TerminalRunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir) {
    int master = -1;
    int terminal = -1;
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    const int outFd = anonymousFile();
    const int errFd = anonymousFile();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(terminal, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // Unlike in run, the folder is always entered, so an empty workDir ends in status 126.
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        std::vector<std::string> copies(args);
        // The program name goes in before any pointer is taken, since inserting moves the strings.
        copies.insert(copies.begin(), program);
        std::vector<char*> argv;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalRunResult result;
    int status = 0;
    // Polled until the program ends; one that never ends, or whose waits cannot be seen, is
    // stopped. A wait is counted once the line typed for the previous one was taken.
    bool typed = false;
    int unknown = 0;
    // One poll takes about 5 ms, so 12000 polls are roughly a minute and 100 unknown answers in a
    // row about half a second. After the kill the loop goes on until waitpid has collected the
    // child and filled status.
    for (int polls = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++polls) {
        const auto reading = readingStandardInput(pid);
        unknown = reading ? 0 : unknown + 1;
        // Seen outside the read, the program has taken its line, so the next read counts as a new
        // wait. While typed stays true, repeated polls of the same read add nothing.
        if (reading && !*reading) typed = false;
        if (reading && *reading && !typed) {
            ++result.waits;
            typed = true;
            if (::write(master, "\n", 1) != 1) throw std::runtime_error("cannot type on the terminal");
        }
        if (unknown > 100) result.checkable = false;
        if (unknown > 100 || polls > 12000) ::kill(pid, SIGKILL);
        ::usleep(5000);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = readBack(outFd);
    result.errors = readBack(errFd);
    ::close(master);
    ::close(terminal);
    return result;
}

}  // namespace testkit
