#include "support/fileio.h"

#include "support/StrTools.h"
#include "support/console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

constexpr char endOfText = 0x1A;

// Temporary name beside the target: same directory, hidden, unique suffix filled in by mkstemp.
std::string temporaryTemplate(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    constexpr std::size_t longestBase = 200;
    return dir + "." + (base.size() <= longestBase ? base : std::string("tmp")) + ".XXXXXX";
}

// Mode for the new file: that of the file it replaces, else the usual 0666 less the umask.
mode_t outputMode(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

constexpr std::size_t bufferSize = std::size_t{1} << 16;  // bytes gathered per write of an OutputFile

// Reads a whole file unchanged into out (a std::string or a byte vector). A regular file is read
// into a buffer of its announced size plus one byte, so its end is seen without growing the
// buffer; anything else grows by doubling. More than maxSize bytes is a failure.
}  // namespace

void adviseHugePages(void* data, std::size_t size) {
    // Large buffers are touched once from end to end; on a machine with transparent huge pages in
    // "madvise" mode, 2 MiB pages cut the page faults of filling them by a factor of 512.
    constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
    if (size < 2 * hugePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(hugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {

// Reads everything from the open file fd (of status st) into out; the caller closes fd.
template <class Buffer>
bool readOpenFile(int fd, const struct stat& st, Buffer& out, std::size_t maxSize) {
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxSize)) {
        return false;
    }
    // Room for one byte past the limit, so a file that outgrows it is noticed.
    const std::size_t cap = maxSize < std::numeric_limits<std::size_t>::max() ? maxSize + 1 : maxSize;
    constexpr std::size_t firstBlock = 65536;
    const std::size_t size =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : firstBlock;
    out.clear();
    out.reserve(size < cap ? size : cap);
    adviseHugePages(out.data(), out.capacity());
    out.resize(size < cap ? size : cap);
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= cap) {
                ok = false;
                break;
            }
            const std::size_t grown = used < firstBlock ? firstBlock : (used < cap / 2 ? 2 * used : cap);
            out.resize(grown < cap ? grown : cap);
        }
        const ssize_t got = ::read(fd, out.data() + used, out.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return ok;
}

template <class Buffer>
bool readInto(const std::string& fileName, Buffer& out, std::size_t maxSize) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && readOpenFile(fd, st, out, maxSize);
    ::close(fd);
    return ok;
}

// Size of the named file, or -1 when it has no status.
std::int64_t fileSize64(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

constexpr auto largestSize = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// True when count bytes from index lie inside a buffer of size bytes.
bool fitsInside(std::int32_t index, std::size_t count, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) <= size && size - static_cast<std::size_t>(index) >= count;
}

}  // namespace

namespace {

// The fatal report for a mapped file that shrinks while it is read. It is prepared before the
// mapping is touched, as the signal handler may only write out what already exists.
std::string busErrorReport;

// The temporary file of the output being written, if any: a read error raised by the signal
// handler must not leave it behind. The name is copied in before the flag is set, so the handler
// never sees it half written.
char busErrorTemporary[8192];
volatile std::sig_atomic_t hasBusErrorTemporary = 0;

void rememberTemporary(const std::string& name) {
    hasBusErrorTemporary = 0;
    if (name.size() >= sizeof busErrorTemporary) return;
    std::memcpy(busErrorTemporary, name.c_str(), name.size() + 1);
    hasBusErrorTemporary = 1;
}

void forgetTemporary(const std::string& name) {
    if (hasBusErrorTemporary && name == busErrorTemporary) hasBusErrorTemporary = 0;
}

extern "C" void onBusError(int) {
    if (hasBusErrorTemporary) ::unlink(busErrorTemporary);
    const ssize_t written = ::write(STDOUT_FILENO, busErrorReport.data(), busErrorReport.size());
    char answer = 0;
    const ssize_t got = ::read(STDIN_FILENO, &answer, 1);  // the wait of every fatal error
    static_cast<void>(written);
    static_cast<void>(got);
    ::_exit(1);
}

}  // namespace

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
    if (mapped) ::munmap(const_cast<char*>(mapped), mappedSize);
    mapped = nullptr;
    mappedSize = 0;
    owned = std::string();
}

bool FileBytes::load(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        release();
        return false;
    }
    const bool ok = load(fd, fileName);
    ::close(fd);
    return ok;
}

bool FileBytes::load(int fd, const std::string& fileName) {
    release();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const bool mappable = S_ISREG(st.st_mode) && st.st_size > 0 &&
                          static_cast<std::uintmax_t>(st.st_size) <= std::numeric_limits<std::size_t>::max();
    if (mappable) {
        const auto size = static_cast<std::size_t>(st.st_size);
        // All pages are mapped at once: one call instead of one fault per page.
        void* const p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            busErrorReport = "\nError.\nCannot read file: " + fileName + "\n";
            struct sigaction action {};
            action.sa_handler = onBusError;
            ::sigemptyset(&action.sa_mask);
            ::sigaction(SIGBUS, &action, nullptr);
            mapped = static_cast<const char*>(p);
            mappedSize = size;
            return true;
        }
    }
    // Read from the same opening: a named pipe gives its bytes only once.
    const bool ok = readOpenFile(fd, st, owned, std::numeric_limits<std::size_t>::max());
    if (!ok) owned = std::string();
    return ok;
}

std::string_view beforeEndOfText(std::string_view bytes) {
    return bytes.substr(0, bytes.find(endOfText));
}

bool readWholeFile(const std::string& fileName, std::string& out, std::size_t maxSize) {
    return readInto(fileName, out, maxSize);
}

OutputFile::OutputFile(std::string fileName) : target(std::move(fileName)), tempName(temporaryTemplate(target)) {
    // A file size limit must come back as a failed write (reported by the caller), not kill the
    // process and leave the temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    fd = ::mkstemp(tempName.data());
    ok = fd >= 0 && ::fchmod(fd, outputMode(target)) == 0;
    if (fd >= 0) rememberTemporary(tempName);
    buffer.reserve(bufferSize);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (fd < 0) return;
    forgetTemporary(tempName);
    ::close(fd);
    ::unlink(tempName.c_str());
    fd = -1;
    ok = false;
}

bool OutputFile::flush() {
    ok = ok && writeAll(fd, buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

bool OutputFile::write(std::string_view bytes) {
    if (!ok) return false;
    if (buffer.size() + bytes.size() <= bufferSize) {
        buffer.append(bytes);
        return true;
    }
    // A large piece goes out directly, after what was gathered before it.
    if (!flush()) return false;
    if (bytes.size() >= bufferSize) return ok = writeAll(fd, bytes.data(), bytes.size());
    buffer.append(bytes);
    return true;
}

bool OutputFile::writeAt(std::size_t offset, const std::uint8_t* bytes, std::size_t count) {
    if (!flush()) return false;
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return ok = false;
        bytes += written;
        offset += static_cast<std::size_t>(written);
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::commit() {
    if (fd < 0) return false;
    flush();
    forgetTemporary(tempName);
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tempName.c_str());
    return ok;
}

bool writeWholeFile(const std::string& fileName, std::string_view data, bool textMode) {
    OutputFile file(fileName);
    if (textMode) {
        // Every "\n" goes out as "\r\n", line by line.
        std::size_t from = 0;
        while (from < data.size()) {
            const auto lineFeed = data.find('\n', from);
            const std::size_t end = lineFeed == std::string_view::npos ? data.size() : lineFeed;
            file.write(data.substr(from, end - from));
            if (lineFeed != std::string_view::npos) file.write("\r\n");
            from = end + 1;
        }
    } else {
        file.write(data);
    }
    return file.commit();
}

std::string textModeText(std::string bytes) {
    // 0x1A ends the text; then every CR LF becomes LF, moving the text between them down in place.
    const auto endMark = bytes.find(endOfText);
    if (endMark != std::string::npos) bytes.resize(endMark);
    std::size_t out = 0;
    std::size_t from = 0;
    for (auto cr = bytes.find("\r\n"); cr != std::string::npos; cr = bytes.find("\r\n", from)) {
        if (out != from) std::memmove(bytes.data() + out, bytes.data() + from, cr - from);
        out += cr - from;
        from = cr + 1;  // the line feed stays, the carriage return before it goes
    }
    if (out != from) std::memmove(bytes.data() + out, bytes.data() + from, bytes.size() - from);
    bytes.resize(out + bytes.size() - from);
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    return bytes;
}

std::string fileToStr(const std::string& fileName) {
    std::string bytes;
    if (!readWholeFile(fileName, bytes)) error("Cannot read file: " + fileName, true);
    return textModeText(std::move(bytes));
}

void strToFile(std::string_view str, const std::string& fileName) {
    if (!writeWholeFile(fileName, str, true)) error("Cannot write to file: " + fileName, true);
}

std::uint8_t hexPairToByte(std::string_view hex) {
    auto digitValue = [](char raw) {
        // Signed 8-bit arithmetic, wrapping within 8 bits as the lenient table requires.
        const auto c = static_cast<std::int8_t>(raw >= 'A' && raw <= 'Z' ? raw + ('a' - 'A') : raw);
        const int offset = c > 96 ? 87 : 48;
        auto value = static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<int>(c) - offset));
        return value > 15 ? std::int8_t{15} : value;
    };
    const char first = hex.size() > 0 ? hex[0] : '0';
    const char second = hex.size() > 1 ? hex[1] : '0';
    return static_cast<std::uint8_t>(16 * digitValue(first) + digitValue(second));
}

void writeHex(const std::string& fileName, std::string_view hex) {
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(hexPairToByte(hex.substr(2 * i, 2)));
    }
    bytesToFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), length32(bytes), fileName);
}

void bytesToFile(const std::uint8_t* byteArrayPtr, std::int32_t byteArraySize, const std::string& fileName) {
    const std::size_t size = byteArraySize > 0 ? static_cast<std::size_t>(byteArraySize) : 0;
    const std::string_view data(reinterpret_cast<const char*>(byteArrayPtr), size);
    if (!writeWholeFile(fileName, data)) error("Cannot write bytes to file: " + fileName, true);
}

std::int32_t getFileSize(const std::string& fileName) {
    const std::int64_t size = fileSize64(fileName);
    return size > static_cast<std::int64_t>(largestSize) ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(size);
}

std::vector<std::uint8_t> fileToBytes(const std::string& fileName) {
    const std::string message = "Cannot read bytes from file: " + fileName;
    // Refused before reading: the size of a buffer is a 32-bit value.
    const std::int64_t fileSize = fileSize64(fileName);
    if (fileSize < 0 || fileSize > static_cast<std::int64_t>(largestSize)) error(message, true);
    std::vector<std::uint8_t> byteArray;
    // The caller takes the size from getFileSize, so fewer or more bytes than it announced
    // (a read cut short, a file changing meanwhile) cannot be handed back as the file.
    if (!readInto(fileName, byteArray, largestSize) || byteArray.size() != static_cast<std::size_t>(fileSize)) {
        error(message, true);
    }
    return byteArray;
}

void copyFile(const std::string& fileName1, const std::string& fileName2) {
    const std::vector<std::uint8_t> fileBytes = fileToBytes(fileName1);
    const std::int32_t fileLength = getFileSize(fileName1);
    if (fileLength < 0 || static_cast<std::size_t>(fileLength) != fileBytes.size()) {
        error("Cannot copy file " + fileName1 + " to " + fileName2, true);
    }
    bytesToFile(fileBytes.data(), fileLength, fileName2);
}

void writeIntToByteArray(std::int32_t index, std::int32_t integer, std::span<std::uint8_t> byteArray) {
    if (!fitsInside(index, 4, byteArray.size())) return;
    const auto bits = static_cast<std::uint32_t>(integer);
    const auto at = static_cast<std::size_t>(index);
    byteArray[at] = static_cast<std::uint8_t>(bits);            // rightMost
    byteArray[at + 1] = static_cast<std::uint8_t>(bits >> 8);   // right
    byteArray[at + 2] = static_cast<std::uint8_t>(bits >> 16);  // left
    byteArray[at + 3] = static_cast<std::uint8_t>(bits >> 24);  // leftMost
}

void writeShortToByteArray(std::int32_t index, std::int16_t shortInt, std::span<std::uint8_t> byteArray) {
    if (!fitsInside(index, 2, byteArray.size())) return;
    const auto bits = static_cast<std::uint16_t>(shortInt);
    const auto at = static_cast<std::size_t>(index);
    byteArray[at] = static_cast<std::uint8_t>(bits);           // right
    byteArray[at + 1] = static_cast<std::uint8_t>(bits >> 8);  // left
}

std::int32_t readIntFromByteArray(std::int32_t index, std::span<const std::uint8_t> byteArray) {
    if (!fitsInside(index, 4, byteArray.size())) return 0;
    const auto at = static_cast<std::size_t>(index);
    const std::uint32_t bits = std::uint32_t{byteArray[at]} | std::uint32_t{byteArray[at + 1]} << 8 |
                               std::uint32_t{byteArray[at + 2]} << 16 | std::uint32_t{byteArray[at + 3]} << 24;
    return static_cast<std::int32_t>(bits);
}

std::int16_t readShortFromByteArray(std::int32_t index, std::span<const std::uint8_t> byteArray) {
    if (!fitsInside(index, 2, byteArray.size())) return 0;
    const auto at = static_cast<std::size_t>(index);
    const auto bits = static_cast<std::uint16_t>(byteArray[at] | byteArray[at + 1] << 8);
    return static_cast<std::int16_t>(bits);
}

}  // namespace support
