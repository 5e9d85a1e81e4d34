#pragma once
// Whole-file input and output. Files are read whole into memory and written whole: output to a
// regular file goes to a temporary file beside it and is renamed over it only once every byte is
// written. readWholeFile and writeWholeFile return their failures with the system's reason; the
// helpers below them whose failure is fatal by contract (fileToStr, strToFile, bytesToFile...)
// end the program through the console unit's error report, and the programs do not use them.

#include "support/platform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Reads a whole file (or pipe) unchanged into out; false when it cannot be opened or read to its
// end, as for a folder. Then a reason given receives why, as the system said it (errorText).
bool readWholeFile(const std::string& fileName, std::string& out, std::string* reason = nullptr);

// A file's bytes in memory that nothing cleared before they were read into it. Once read, a 0
// follows them (data[size]), as the characters of a string.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;      // the bytes read
    std::size_t capacity = 0;  // the room at data, at least size
    std::string_view view() const { return {data.get(), size}; }
};
// The same into bytes, whose room is not cleared first.
bool readWholeFile(const std::string& fileName, FileBytes& bytes, std::string* reason = nullptr);

// The text that text-mode reading gives for these bytes: a 0x1A byte ends the text, CR LF becomes
// LF, and a last line without a line end gets one (so the empty text stays empty).
std::string textModeText(std::string bytes);
// The same for bytes whose first 0x1A byte was found before: at endMark, npos when they hold none.
std::string textModeText(std::string bytes, std::size_t endMark);

// Writes data to fileName (in text mode every "\n" is stored as CR LF); false when anything
// failed, and then a reason given receives why, as the system said it (errorText). What stands at
// the name is respected:
// - a regular file, or nothing: written through a temporary file in the same folder and renamed
//   over it, so a failure leaves the old file untouched and no temporary file behind;
// - a symbolic link: the same for the file it leads to, beside that file; the link stays;
// - a pipe, a device (/dev/null) or anything else that is no regular file: written directly;
// - "-", or the file that standard output already is (/dev/stdout): standard output.
bool writeWholeFile(const std::string& fileName, std::string_view data, bool textMode = false,
                    std::string* reason = nullptr);

// An output name and what stands at it, looked at once: a program that asks where its output
// goes before writing it (writesToStandardOutput) then writes it without looking again.
struct OutputFile {
    std::string name;
    platform::OutputTarget target;
};
OutputFile outputFile(const std::string& fileName);
// writeWholeFile to the file's name, as it was looked at.
bool writeWholeFile(const OutputFile& file, std::string_view data, bool textMode = false,
                    std::string* reason = nullptr);

// True when writeWholeFile(fileName, ...) writes to standard output: "-", /dev/stdout and the like.
bool writesToStandardOutput(const std::string& fileName);
bool writesToStandardOutput(const OutputFile& file);

// True when both names lead to one existing file, whatever the spelling (links, "./", case on
// Windows): an output that would replace an input.
bool sameFile(const std::string& a, const std::string& b);

// Whole file in text mode (see textModeText). Fatal "Cannot read file: <name>" when it cannot
// be read.
std::string fileToStr(const std::string& fileName);

// Writes str in text mode, replacing the file. Fatal "Cannot write to file: <name>" when the
// file cannot be written completely.
void strToFile(std::string_view str, const std::string& fileName);

// The name of the file written for the input file inputName: inputName without its last
// cutLength characters, followed by ending (tune.txt, 4, ".song" gives tune.song; tune.song, 5,
// ".org" gives tune.org). Where that cut would remove a folder separator or leave no file name,
// the output lies beside the input instead, named after it with its extension (from the last '.'
// of the file name, not a leading one) replaced by ending, or with ending appended when it has
// none: d/ab gives d/ab.song, a.tx gives a.song.
std::string outputFileName(const std::string& inputName, std::size_t cutLength, std::string_view ending);

// inputName with the extension of its file name (from the last '.', not a leading one) replaced
// by ending, or with ending appended when it has none: boss_theme.midi, ".song" gives
// boss_theme.song; battle gives battle.song; .hidden gives .hidden.song.
std::string replacedExtension(const std::string& inputName, std::string_view ending);

// Two hex digit characters (either case) to one byte, first digit high. Digits outside
// 0-9/a-f follow a fixed lenient table (e.g. 'g' reads as 15); a missing character reads as '0'.
std::uint8_t hexPairToByte(std::string_view hex);

// Writes the bytes that a text of hex digit pairs describes; an odd last digit is ignored.
void writeHex(const std::string& fileName, std::string_view hex);

// Writes byteArraySize bytes unchanged (binary), replacing the file. Fatal "Cannot write bytes
// to file: <name>" when the file cannot be written completely.
void bytesToFile(const std::uint8_t* byteArrayPtr, std::int32_t byteArraySize, const std::string& fileName);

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

}  // namespace support
