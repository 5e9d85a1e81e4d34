#pragma once
// Whole-file input and output. Files are read whole and written whole: output goes to a
// temporary file beside the target and is renamed over it only once every byte is written.
// Any failure is the fatal error report of the console unit.

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

// Whole file in text mode: CR LF read as LF, a 0x1A byte ends the text, and every line,
// the last one included, ends with "\n". Fatal "Cannot read file: <name>" on any read failure.
std::string fileToStr(const std::string& fileName);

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

// Reads a whole file unchanged into out; false (out unspecified) when it cannot be read completely.
bool readWholeFile(const std::string& fileName, std::string& out);

// Writes data to fileName through a temporary file in the same directory and a rename (in text
// mode every "\n" is stored as CR LF); false when anything failed, in which case the target is
// untouched and no temporary file remains.
bool writeWholeFile(const std::string& fileName, std::string_view data, bool textMode = false);

}  // namespace support
