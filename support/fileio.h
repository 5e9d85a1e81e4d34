#pragma once
// Whole-file input and output. Files are read whole and written whole: output goes to a
// temporary file beside the target and is renamed over it only once every byte is written.
// Any failure is the fatal error report of the console unit.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <iterator>
#include <vector>

namespace support {

// Whole file in text mode: CR LF read as LF, a 0x1A byte ends the text, and every line,
// the last one included, ends with "\n". Fatal "Cannot read file: <name>" on any read failure.
std::string fileToStr(const std::string& fileName);

// The text that text-mode reading gives for these bytes: CR LF becomes LF, a 0x1A byte ends the
// text, and a last line without a line end gets one (so the empty text stays empty).
std::string textModeText(std::string bytes);

// Writes str in text mode (every "\n" stored as CR LF), replacing the file.
// Fatal "Cannot write to file: <name>" when the file cannot be written completely.
void strToFile(std::string_view str, const std::string& fileName);

// Two hex digit characters (either case) to one byte, first digit high. Digits outside
// 0-9/a-f follow the fixed lenient table of the song compiler (e.g. 'g' reads as 15).
std::uint8_t hexPairToByte(std::string_view hex);

// Writes the bytes that a text of hex digit pairs describes; an odd last digit is ignored.
void writeHex(const std::string& fileName, std::string_view hex);

// Writes byteArraySize bytes unchanged (binary), replacing the file.
// Fatal "Cannot write bytes to file: <name>" when the file cannot be written completely.
void bytesToFile(const std::uint8_t* byteArrayPtr, std::int32_t byteArraySize, const std::string& fileName);

// Reads a whole file unchanged into out; false (out unspecified) when it cannot be read completely
// or holds more than maxSize bytes.
bool readWholeFile(const std::string& fileName, std::string& out,
                   std::size_t maxSize = std::numeric_limits<std::size_t>::max());

// The bytes of a whole file, read-only. A regular file is mapped into memory instead of being
// copied into a new buffer: a large input then costs neither the copy nor the fresh pages to copy
// into. Anything that cannot be mapped (a pipe, an empty or special file) is read into memory.
// Should a mapped file shrink while it is being read, the program ends with the fatal read error
// "Cannot read file: <name>" instead of a crash.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // Makes the named file's bytes available; false (and empty) when it cannot be read completely.
    bool load(const std::string& fileName);
    // The same for the file already open as fd (which stays open), named fileName in reports.
    bool load(int fd, const std::string& fileName);
    // The file's bytes, unchanged; valid while the object lives and until the next load.
    std::string_view view() const { return mapped ? std::string_view(mapped, mappedSize) : std::string_view(owned); }

private:
    void release();

    const char* mapped = nullptr;
    std::size_t mappedSize = 0;
    std::string owned;
};

// The part of a file's bytes that text-mode reading keeps: everything before the first 0x1A.
std::string_view beforeEndOfText(std::string_view bytes);

// A file written piece by piece: the pieces go to a temporary file in the same directory, which
// commit() renames over the target once all of them are written. Until then the target is
// untouched; a writer that fails or is never committed removes its temporary file.
class OutputFile {
public:
    explicit OutputFile(std::string fileName);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Appends bytes; false once anything has failed.
    bool write(std::string_view bytes);
    bool write(const std::uint8_t* bytes, std::size_t count) {
        return write(std::string_view(reinterpret_cast<const char*>(bytes), count));
    }
    // Replaces bytes already written, from offset on; false once anything has failed.
    bool writeAt(std::size_t offset, const std::uint8_t* bytes, std::size_t count);
    // Gives the file up: the temporary file goes, the target stays untouched.
    void discard();
    // Puts the complete file in the target's place; false (target untouched) when anything failed.
    bool commit();

private:
    bool flush();

    std::string target;
    std::string tempName;
    int fd = -1;
    bool ok = false;
    std::string buffer;  // pieces are gathered into writes of a useful size
};

// Writes data to fileName through a temporary file in the same directory and a rename (in text
// mode every "\n" is stored as CR LF); false when anything failed, in which case the target is
// untouched and no temporary file remains.
bool writeWholeFile(const std::string& fileName, std::string_view data, bool textMode = false);

// Size of the file in bytes without opening it; -1 when the file system gives no status for it.
// Sizes of 2 GiB or more, which 32 bits cannot hold, are answered as INT32_MAX.
std::int32_t getFileSize(const std::string& fileName);

// The whole file, bytes unchanged; its size is getFileSize(fileName). Fatal "Cannot read bytes
// from file: <name>" when it cannot be read completely, or is 2 GiB or larger.
std::vector<std::uint8_t> fileToBytes(const std::string& fileName);

// Copies fileName1 to fileName2 byte for byte (fileName2 replaced through a temporary file).
// Fatal: the fileToBytes message for the source; "Cannot copy file <1> to <2>" when the source
// changed or vanished while it was read; the bytesToFile message for the destination.
void copyFile(const std::string& fileName1, const std::string& fileName2);

// The integer functions below store little-endian (lowest byte at index) in two's complement.
// A range that does not lie wholly inside the buffer is left alone: writers write nothing and
// readers answer 0.

// Stores the 4 bytes of integer at index .. index + 3.
void writeIntToByteArray(std::int32_t index, std::int32_t integer, std::span<std::uint8_t> byteArray);

// Stores the 2 bytes of shortInt at index .. index + 1.
void writeShortToByteArray(std::int32_t index, std::int16_t shortInt, std::span<std::uint8_t> byteArray);

// The 32-bit integer stored at index .. index + 3.
std::int32_t readIntFromByteArray(std::int32_t index, std::span<const std::uint8_t> byteArray);

// The 16-bit integer stored at index .. index + 1.
std::int16_t readShortFromByteArray(std::int32_t index, std::span<const std::uint8_t> byteArray);

// Asks the system to back the 2 MiB-aligned middle of a large buffer with huge pages (a hint;
// nothing changes when the system declines). Call before first touching the buffer.
void adviseHugePages(void* data, std::size_t size);

// Grows v to hold at least n elements; a large new buffer is advised for huge pages before the
// elements move in. Growth by doubling keeps repeated calls amortised linear.
template <class T, class Allocator>
void reserveLarge(std::vector<T, Allocator>& v, std::size_t n) {
    if (n <= v.capacity()) return;
    const std::size_t doubled = 2 * v.capacity();
    std::vector<T, Allocator> bigger(v.get_allocator());
    bigger.reserve(n > doubled ? n : doubled);
    adviseHugePages(bigger.data(), bigger.capacity() * sizeof(T));
    bigger.insert(bigger.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(bigger);
}

}  // namespace support
