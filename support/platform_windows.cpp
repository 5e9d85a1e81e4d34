// The Windows side of support/platform.h: arguments, file names and console text as UTF-8
// through the wide-character calls, names longer than MAX_PATH behind the "\\?\" prefix, the
// UTF-16 console stream buffers, and the number of processes sharing the console window.
#ifdef _WIN32

#include "support/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <windows.h>
#include <shellapi.h>

namespace support::platform {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), count);
    return result;
}

std::string utf8(const wchar_t* text) {
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string result(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), count, nullptr, nullptr);
    result.pop_back();  // the terminating NUL
    return result;
}

// A file name for the wide file calls. Windows takes a plain name of at most MAX_PATH (260)
// characters unless long paths are switched on for the whole machine; a full path behind the
// "\\?\" prefix has no such limit. So a long name is made full (which also turns '/' into '\'
// and resolves "." and "..", as the prefixed form needs) and given the prefix; shorter names go
// as they are.
std::wstring widePath(const std::string& fileName) {
    std::wstring name = wide(fileName);
    constexpr std::size_t plainLimit = MAX_PATH - 12;  // folders: room for an 8.3 name
    if (name.size() < plainLimit || name.starts_with(L"\\\\?\\")) return name;
    const DWORD room = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (room == 0) return name;
    std::wstring full(room, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room) return name;
    full.resize(length);
    if (full.starts_with(L"\\\\.\\")) return full;  // a device: no files behind it
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    return L"\\\\?\\" + full;
}

// Text for a console window, handed to it as UTF-16 so that the window shows every character
// whatever its code page. Whole lines are written as they end; a character cut between two
// writes waits for its last bytes.
class ConsoleOutput : public std::streambuf {
public:
    explicit ConsoleOutput(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n' && sync() != 0) return traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.find('\n') != std::string::npos && sync() != 0) return 0;
        return count;
    }
    int sync() override {
        const std::size_t complete = completeLength(pending_);
        const std::wstring text = wide(pending_.substr(0, complete));
        pending_.erase(0, complete);
        DWORD written = 0;
        return text.empty() || ::WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
                   ? 0
                   : -1;
    }

private:
    // The length of text without a UTF-8 character whose last bytes are still to come.
    static std::size_t completeLength(const std::string& text) {
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if (byte < 0x80) return text.size();
            if (byte < 0xC0) continue;  // a continuation byte
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? text.size() - back : text.size();
        }
        return text.size();
    }

    HANDLE console_;
    std::string pending_;
};

// What is typed in a console window, read as UTF-16 and handed on as UTF-8.
class ConsoleInput : public std::streambuf {
public:
    explicit ConsoleInput(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override {
        wchar_t typed[1024];
        DWORD count = 0;
        if (!::ReadConsoleW(console_, typed, 1024, &count, nullptr) || count == 0) return traits_type::eof();
        std::string text = utf8(std::wstring(typed, count).c_str());
        // A Ctrl-Z typed at the start of a line ends the input, as it does for text-mode reading.
        const auto endMark = text.find('\x1A');
        if (endMark != std::string::npos) text.resize(endMark);
        // Enter gives CR LF; the programs read lines ended by LF, as from a text-mode stream.
        got_.clear();
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') got_.push_back(text[i]);
        if (got_.empty()) return traits_type::eof();
        setg(got_.data(), got_.data(), got_.data() + got_.size());
        return traits_type::to_int_type(got_[0]);
    }

private:
    HANDLE console_;
    std::string got_;
};

// Standard output, error and input that are a console window go through the wide calls. The
// buffers are never freed: the streams use them until the very end of the program.
void useWideConsole() {
    DWORD mode = 0;
    if (const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE); ::GetConsoleMode(out, &mode)) {
        std::cout.rdbuf(new ConsoleOutput(out));
    }
    if (const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE); ::GetConsoleMode(err, &mode)) {
        std::cerr.rdbuf(new ConsoleOutput(err));
    }
    if (const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE); ::GetConsoleMode(in, &mode)) {
        std::cin.rdbuf(new ConsoleInput(in));
    }
}

// The file a link (or other reparse point) leads to, or "" when it is none or cannot be told.
std::string finalPathOf(const std::string& fileName, HANDLE handle) {
    const DWORD attributes = ::GetFileAttributesW(widePath(fileName).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return {};
    wchar_t path[32768];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 32768, FILE_NAME_NORMALIZED);
    return length == 0 || length >= 32768 ? std::string() : utf8(path);
}

}  // namespace

std::vector<std::string> startProgram(int argc, char** argv) {
    useWideConsole();
    int count = 0;
    wchar_t** const arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(utf8(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

namespace {

bool isFolder(const std::string& fileName) {
    const DWORD attributes = ::GetFileAttributesW(widePath(fileName).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::FILE* openForReading(const std::string& fileName) {
    std::FILE* const file = ::_wfopen(widePath(fileName).c_str(), L"rb");
    // Windows refuses to open a folder as "permission denied"; the reason given is what POSIX says.
    if (file == nullptr && errno == EACCES && isFolder(fileName)) errno = EISDIR;
    return file;
}

bool removeFile(const std::string& fileName) { return ::_wremove(widePath(fileName).c_str()) == 0; }

Created createFile(const std::string& fileName, const std::string&) {
    const int fd = ::_wopen(widePath(fileName).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return {errno == EEXIST ? Created::Result::nameTaken : Created::Result::failed};
    return {Created::Result::created, fd};
}

OutputTarget outputTarget(const std::string& fileName) {
    if (fileName == "-") return {OutputTarget::Kind::standardOutput, fileName};
    const HANDLE handle = ::CreateFileW(widePath(fileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {OutputTarget::Kind::file, fileName};
    OutputTarget target{OutputTarget::Kind::file, fileName};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        target.kind = OutputTarget::Kind::direct;  // NUL, CON, a named pipe
    } else if (std::string final = finalPathOf(fileName, handle); !final.empty()) {
        target.path = final;
    }
    ::CloseHandle(handle);
    return target;
}

int openExisting(const std::string& fileName) { return ::_wopen(widePath(fileName).c_str(), _O_WRONLY | _O_BINARY); }

int standardOutputHandle() {
    std::fflush(stdout);
    const int handle = ::_fileno(stdout);
    ::_setmode(handle, _O_BINARY);
    return handle;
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
    if (::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    // The few reasons a user can act on, as the errno codes the rest of the library reports.
    switch (::GetLastError()) {
    case ERROR_ACCESS_DENIED: errno = isFolder(to) ? EISDIR : EACCES; break;
    case ERROR_DISK_FULL: errno = ENOSPC; break;
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
    }
    return false;
}

namespace {

// The volume and the number of the file at fileName; false when it cannot be opened.
bool fileIdentity(const std::string& fileName, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle = ::CreateFileW(widePath(fileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return fileIdentity(a, x) && fileIdentity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::int64_t fileSize(const std::string& fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(widePath(fileName).c_str(), GetFileExInfoStandard, &data) == 0) return -1;
    return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool standardInputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// True when Wine runs the program in the Linux terminal it was started from: that console has
// only a hidden window, and the terminal stays open when the program ends.
bool wineTerminal() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    return wine && !::IsWindowVisible(::GetConsoleWindow());
}

int consoleProcessCount() {
    if (::GetConsoleWindow() == nullptr || wineTerminal()) return 0;
    DWORD processes[4];
    return static_cast<int>(::GetConsoleProcessList(processes, 4));
}

}  // namespace support::platform

#endif  // _WIN32
