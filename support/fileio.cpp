#include "support/fileio.h"

#include "support/console.h"
#include "support/platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <utility>

namespace support {

namespace {

constexpr char endOfText = 0x1A;
constexpr auto largestSize = std::numeric_limits<std::int32_t>::max();

// A name for the temporary file beside fileName: same folder, hidden, with a suffix that differs
// from one attempt to the next.
std::string temporaryName(const std::string& fileName, unsigned attempt) {
    const auto slash = fileName.find_last_of(platform::pathSeparators);
    const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    // The suffix must still fit the longest name a folder entry may have.
    constexpr std::size_t longestBase = 200;
    const std::string base = fileName.size() - baseStart <= longestBase ? fileName.substr(baseStart) : "tmp";
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(ticks + attempt));
    return fileName.substr(0, baseStart) + "." + base + "." + suffix;
}

// Writes data to the open file, in text mode with every "\n" stored as "\r\n". The stored form
// is made a piece at a time, so a large text is never held twice.
bool writeData(int handle, std::string_view data, bool textMode) {
    if (!textMode) return platform::writeAll(handle, data);
    // A piece of at most pieceSize bytes and a line end; at most twice the data, which every line
    // end of the stored form lengthens by one byte.
    const std::size_t pieceSize = std::min(std::size_t{1} << 16, 2 * data.size());
    std::string piece(pieceSize + 2, '\0');
    char* const start = piece.data();
    char* end = start;
    // Each line is copied whole, its "\n" preceded by "\r"; a piece is written once it is full.
    const char* from = data.data();
    const char* const last = from + data.size();
    while (from != last) {
        const auto room = pieceSize - static_cast<std::size_t>(end - start);
        const std::size_t span = std::min(room, static_cast<std::size_t>(last - from));
        const auto* const lineFeed = static_cast<const char*>(std::memchr(from, '\n', span));
        const char* const upTo = lineFeed != nullptr ? lineFeed : from + span;
        end = std::copy(from, upTo, end);
        from = upTo;
        if (lineFeed != nullptr) {
            *end++ = '\r';
            *end++ = '\n';
            ++from;
        }
        if (static_cast<std::size_t>(end - start) < pieceSize) continue;
        if (!platform::writeAll(handle, std::string_view(start, static_cast<std::size_t>(end - start)))) return false;
        end = start;
    }
    return platform::writeAll(handle, std::string_view(start, static_cast<std::size_t>(end - start)));
}

// False, after giving reason, when asked for, the words for the system's code.
bool failed(std::string* reason, int code, bool writing) {
    if (reason != nullptr) *reason = platform::errorText(code, writing);
    return false;
}

// Writes data into the new file temporary, which replaces fileName once complete; false (and no
// temporary file left) when anything failed, with the system's code for it in code.
bool writeAndReplace(const std::string& temporary, int handle, std::string_view data, bool textMode,
                     const std::string& fileName, int& code) {
    bool done = writeData(handle, data, textMode);
    if (!done) code = platform::lastError();
    if (!platform::closeFile(handle) && done) {
        code = platform::lastError();
        done = false;
    }
    if (done && !platform::replaceFile(temporary, fileName)) {
        code = platform::lastError();
        done = false;
    }
    if (!done) platform::removeFile(temporary);
    return done;
}

// Writes data to fileName, a regular file or none yet, through a temporary file beside it.
bool replaceWholeFile(const std::string& fileName, std::string_view data, bool textMode, std::string* reason) {
    constexpr unsigned attempts = 100;
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        const std::string temporary = temporaryName(fileName, attempt);
        const platform::Created file = platform::createFile(temporary, fileName);
        switch (file.result) {
        case platform::Created::Result::nameTaken:
            continue;
        case platform::Created::Result::failed:
            return failed(reason, platform::lastError(), true);
        case platform::Created::Result::created: {
            int code = 0;
            return writeAndReplace(temporary, file.handle, data, textMode, fileName, code) ||
                   failed(reason, code, true);
        }
        }
    }
    return failed(reason, EEXIST, true);
}

// True when count bytes from index lie inside a buffer of size bytes.
bool fitsInside(std::int32_t index, std::size_t count, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) <= size && size - static_cast<std::size_t>(index) >= count;
}

// A regular file is read into room for its size plus one byte, so its end is seen without
// growing the room; anything else (a pipe) grows it by doubling.
std::size_t firstRoom(const std::string& fileName) {
    constexpr std::size_t firstBlock = std::size_t{1} << 16;
    const std::int64_t announced = platform::fileSize(fileName);
    return announced > 0 ? static_cast<std::size_t>(announced) + 1 : firstBlock;
}

// A string read into, taken a piece at a time, each piece cleared and read into while the cache
// holds it: clearing the whole room before reading would pass over a large file's memory once more.
struct StringRoom {
    std::string& out;
    std::size_t size() const { return out.size(); }
    // Room for up to n further bytes after the first size() (n receives how many).
    char* more(std::size_t& n) {
        constexpr std::size_t piece = std::size_t{1} << 18;
        const std::size_t used = out.size();
        if (used == out.capacity()) out.reserve(2 * used);
        out.resize(used + std::min(piece, out.capacity() - used));
        n = out.size() - used;
        return out.data() + used;
    }
    void keep(std::size_t size) { out.resize(size); }
};

// File bytes read into, whose room is never cleared.
struct BytesRoom {
    FileBytes& bytes;
    std::size_t size() const { return bytes.size; }
    char* more(std::size_t& n) {
        if (bytes.size == bytes.capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(2 * bytes.capacity);
            std::memcpy(larger.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(larger);
            bytes.capacity *= 2;
        }
        n = bytes.capacity - bytes.size;
        return bytes.data.get() + bytes.size;
    }
    void keep(std::size_t size) { bytes.size = size; }
};

// Reads the open file to its end into room (a StringRoom or a BytesRoom) and closes it; false,
// with the system's reason, when a read failed.
template <typename Room>
bool readAll(std::FILE* file, Room& room, std::string* reason) {
    // Every read goes straight into the room: a buffer of the stream's own would copy the bytes
    // once more, and the system is asked for the file's block size to make it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    int code = 0;  // the system's code for a failed read
    while (!std::feof(file) && !std::ferror(file)) {
        const std::size_t used = room.size();
        std::size_t n = 0;
        char* const at = room.more(n);
        room.keep(used + std::fread(at, 1, n, file));
        if (std::ferror(file)) code = platform::lastError();
    }
    std::fclose(file);
    return code == 0 || failed(reason, code, false);
}

}  // namespace

bool readWholeFile(const std::string& fileName, std::string& out, std::string* reason) {
    std::FILE* const file = platform::openForReading(fileName);
    if (!file) return failed(reason, platform::lastError(), false);
    out.clear();
    out.reserve(firstRoom(fileName));
    StringRoom room{out};
    return readAll(file, room, reason);
}

bool readWholeFile(const std::string& fileName, FileBytes& bytes, std::string* reason) {
    std::FILE* const file = platform::openForReading(fileName);
    if (!file) return failed(reason, platform::lastError(), false);
    bytes.capacity = firstRoom(fileName);
    bytes.data = std::make_unique_for_overwrite<char[]>(bytes.capacity);
    bytes.size = 0;
    BytesRoom room{bytes};
    if (!readAll(file, room, reason)) return false;
    // The reading ends at a read short of its room, so a byte of room is left: a 0 there, as after
    // the characters of a string.
    if (bytes.size < bytes.capacity) bytes.data[bytes.size] = '\0';
    return true;
}

std::string textModeText(std::string bytes) {
    const std::size_t endMark = bytes.find(endOfText);
    return textModeText(std::move(bytes), endMark);
}

std::string textModeText(std::string bytes, std::size_t endMark) {
    // 0x1A ends the text; then every CR LF becomes LF, moving the text between them down in place.
    if (endMark != std::string::npos) bytes.resize(endMark);
    // Carriage returns are looked for, so a text of bare line feeds is passed over once; a run of
    // them (as in "\r\r\n") is passed in place, as only its last one can stand before a line feed.
    // The text from kept on has not moved yet and goes to out; nothing moves before the first CR LF.
    char* const start = bytes.data();
    const char* const end = start + bytes.size();
    char* out = start;
    const char* kept = start;
    for (const char* from = start; from != end;) {
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
        if (cr == nullptr) break;
        while (cr + 1 != end && cr[1] == '\r') ++cr;
        from = cr + 1;
        if (from == end || *from != '\n') continue;
        const auto length = static_cast<std::size_t>(cr - kept);
        if (out != kept) std::memmove(out, kept, length);
        out += length;
        kept = from;  // the line feed stays, the carriage return before it goes
    }
    const auto rest = static_cast<std::size_t>(end - kept);
    if (out != kept) std::memmove(out, kept, rest);
    bytes.resize(static_cast<std::size_t>(out - start) + rest);
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    return bytes;
}

bool writeWholeFile(const std::string& fileName, std::string_view data, bool textMode, std::string* reason) {
    return writeWholeFile(outputFile(fileName), data, textMode, reason);
}

OutputFile outputFile(const std::string& fileName) { return {fileName, platform::outputTarget(fileName)}; }

bool writeWholeFile(const OutputFile& file, std::string_view data, bool textMode, std::string* reason) {
    const platform::OutputTarget& target = file.target;
    switch (target.kind) {
    case platform::OutputTarget::Kind::file:
        return replaceWholeFile(target.path, data, textMode, reason);
    case platform::OutputTarget::Kind::standardOutput:
        std::cout.flush();
        return writeData(platform::standardOutputHandle(), data, textMode) ||
               failed(reason, platform::lastError(), true);
    case platform::OutputTarget::Kind::direct:
        break;
    }
    const int handle = platform::openExisting(target.path);
    if (handle < 0) return failed(reason, platform::lastError(), true);
    const bool written = writeData(handle, data, textMode);
    const int code = platform::lastError();
    if (!platform::closeFile(handle)) return failed(reason, platform::lastError(), true);
    return written || failed(reason, code, true);
}

bool sameFile(const std::string& a, const std::string& b) { return platform::sameFile(a, b); }

bool writesToStandardOutput(const std::string& fileName) { return writesToStandardOutput(outputFile(fileName)); }

bool writesToStandardOutput(const OutputFile& file) {
    return file.target.kind == platform::OutputTarget::Kind::standardOutput;
}

std::string fileToStr(const std::string& fileName) {
    std::string bytes;
    if (!readWholeFile(fileName, bytes)) error("Cannot read file: " + fileName, true);
    return textModeText(std::move(bytes));
}

std::string outputFileName(const std::string& inputName, std::size_t cutLength, std::string_view ending) {
    const auto slash = inputName.find_last_of(platform::pathSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (inputName.size() > nameStart + cutLength) {
        return inputName.substr(0, inputName.size() - cutLength) + std::string(ending);
    }
    return replacedExtension(inputName, ending);
}

std::string replacedExtension(const std::string& inputName, std::string_view ending) {
    const auto slash = inputName.find_last_of(platform::pathSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = inputName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return inputName.substr(0, hasExtension ? dot : inputName.size()) + std::string(ending);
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
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = hexPairToByte(hex.substr(2 * i, 2));
    const std::size_t size = bytes.size() < std::size_t{largestSize} ? bytes.size() : std::size_t{largestSize};
    bytesToFile(bytes.data(), static_cast<std::int32_t>(size), fileName);
}

void bytesToFile(const std::uint8_t* byteArrayPtr, std::int32_t byteArraySize, const std::string& fileName) {
    const std::size_t size = byteArraySize > 0 ? static_cast<std::size_t>(byteArraySize) : 0;
    const std::string_view data(reinterpret_cast<const char*>(byteArrayPtr), size);
    if (!writeWholeFile(fileName, data)) error("Cannot write bytes to file: " + fileName, true);
}

std::int32_t getFileSize(const std::string& fileName) {
    const std::int64_t size = platform::fileSize(fileName);
    return size > largestSize ? largestSize : static_cast<std::int32_t>(size);
}

std::vector<std::uint8_t> fileToBytes(const std::string& fileName) {
    const std::string message = "Cannot read bytes from file: " + fileName;
    // Refused before reading: the size of a buffer is a 32-bit value.
    const std::int64_t fileSize = platform::fileSize(fileName);
    if (fileSize < 0 || fileSize > largestSize) error(message, true);
    // The caller takes the size from getFileSize, so fewer or more bytes than it announced
    // (a read cut short, a file changing meanwhile) cannot be handed back as the file.
    std::string bytes;
    if (!readWholeFile(fileName, bytes) || bytes.size() != static_cast<std::size_t>(fileSize)) error(message, true);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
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
