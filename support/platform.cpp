#include "support/platform.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace support::platform {

#ifdef _WIN32

Created createFile(const std::string& fileName, const std::string&) {
    const int fd = ::_open(fileName.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return {errno == EEXIST ? Created::Result::nameTaken : Created::Result::failed};
    return {Created::Result::created, fd};
}

bool writeAll(int handle, std::string_view data) {
    constexpr std::size_t mostPerCall = std::size_t{1} << 30;
    while (!data.empty()) {
        const auto count = static_cast<unsigned>(data.size() < mostPerCall ? data.size() : mostPerCall);
        const int written = ::_write(handle, data.data(), count);
        if (written <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool closeFile(int handle) { return ::_close(handle) == 0; }

bool replaceFile(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    // The few reasons a user can act on, as the errno codes the rest of the library reports.
    switch (::GetLastError()) {
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL: errno = ENOSPC; break;
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
    }
    return false;
}

std::int64_t fileSize(const std::string& fileName) {
    struct _stat64 st {};
    if (::_stat64(fileName.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool standardInputIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }

#else

namespace {

// A file that replaces another keeps its permissions; a new one gets the usual ones, which
// open() limits by the umask.
bool keepPermissions(int fd, const std::string& replaced) {
    struct stat st {};
    if (::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

}  // namespace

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

std::int64_t fileSize(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

#endif

int lastError() { return errno; }

std::string errorText(int code, bool writing) {
    switch (code) {
    case ENOENT: return writing ? "the folder does not exist" : "no such file";
    case EISDIR: return writing ? "a folder stands at that name" : "it is a folder, not a file";
    case ENOTDIR: return "a part of the path is a file, not a folder";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "the disk is full";
#ifdef EDQUOT
    case EDQUOT: return "the disk quota is used up";
#endif
    case EFBIG: return "the file would be larger than the system allows";
    case EROFS: return "the disk is read-only";
    case ENAMETOOLONG: return "the name is too long";
    default: break;
    }
    std::string words = std::generic_category().message(code);
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return words;
}

}  // namespace support::platform
