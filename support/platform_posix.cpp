// The POSIX side of support/platform.h: files created and replaced with open(), fchmod() and
// rename(), what stands at an output name by stat() and its symbolic links, a file size limit
// reported as a failed write instead of a signal, and the C library's heap kept for the run.
#ifndef _WIN32

#include "support/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace support::platform {

namespace {

// A file that replaces another keeps its permissions; a new one gets the usual ones, which
// open() limits by the umask.
bool keepPermissions(int fd, const std::string& replaced) {
    struct stat st {};
    if (::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name that fileName leads to through symbolic links, each read relative to its folder; the
// last name reached when a link leads nowhere readable.
std::string followLinks(std::string path) {
    constexpr int mostLinks = 40;  // as the system allows before it reports a loop
    for (int hop = 0; hop < mostLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(length));
        const auto slash = path.find_last_of('/');
        path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return path;
}

}  // namespace

std::vector<std::string> startProgram(int argc, char** argv) {
#if defined(__GLIBC__)
    // A run lasts milliseconds and lets go of its large buffers (the file read, the events, the
    // notes) as it goes. Taken from the heap and kept there, not mapped and unmapped one by one,
    // their memory is used again by the buffers after them, without the system clearing fresh
    // pages for each: measured 2 to 3% off a large song's run.
    constexpr int heapBufferMost = 1 << 25;
    mallopt(M_MMAP_THRESHOLD, heapBufferMost);
    mallopt(M_TRIM_THRESHOLD, 2 * heapBufferMost);
#endif
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::FILE* openForReading(const std::string& fileName) { return std::fopen(fileName.c_str(), "rb"); }

bool removeFile(const std::string& fileName) { return std::remove(fileName.c_str()) == 0; }

Created createFile(const std::string& fileName, const std::string& replaced) {
    // A file size limit must come back as a failed write, not end the program by a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return {errno == EEXIST ? Created::Result::nameTaken : Created::Result::failed};
    if (keepPermissions(fd, replaced)) return {Created::Result::created, fd};
    const int failed = errno;
    ::close(fd);
    ::unlink(fileName.c_str());
    errno = failed;
    return {Created::Result::failed};
}

OutputTarget outputTarget(const std::string& fileName) {
    if (fileName == "-") return {OutputTarget::Kind::standardOutput, fileName};
    struct stat atName {};
    if (::stat(fileName.c_str(), &atName) != 0) return {OutputTarget::Kind::file, followLinks(fileName)};
    struct stat output {};
    // /dev/stdout, or the file that standard output was sent to: written through standard output
    // itself, which keeps its place (and an appending redirection appends).
    if (::fstat(STDOUT_FILENO, &output) == 0 && sameFile(atName, output)) {
        return {OutputTarget::Kind::standardOutput, fileName};
    }
    if (!S_ISREG(atName.st_mode)) return {OutputTarget::Kind::direct, fileName};
    // A link that leads to a regular file: that file is replaced, beside itself. Where its name
    // cannot be found (a file already deleted), it is written in place.
    const std::string path = followLinks(fileName);
    struct stat atPath {};
    if (::stat(path.c_str(), &atPath) != 0 || !sameFile(atName, atPath)) return {OutputTarget::Kind::direct, fileName};
    return {OutputTarget::Kind::file, path};
}

int openExisting(const std::string& fileName) {
    std::signal(SIGXFSZ, SIG_IGN);
    return ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

int standardOutputHandle() {
    std::fflush(stdout);
    std::signal(SIGXFSZ, SIG_IGN);
    return STDOUT_FILENO;
}

bool writeAll(int handle, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(handle, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool closeFile(int handle) { return ::close(handle) == 0; }

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && sameFile(x, y);
}

std::int64_t fileSize(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

int consoleProcessCount() { return 0; }

}  // namespace support::platform

#endif  // !_WIN32
