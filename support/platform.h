#pragma once
// The few file operations that standard C++ does not offer: a file created only when it does not
// exist yet, the permissions of the file it replaces, a rename over an existing file, and a
// file's size from the file system. Everything else in the library is portable C++.

#include <cstdint>
#include <string>
#include <string_view>

namespace support::platform {

// The characters that separate the folders of a path.
#ifdef _WIN32
inline constexpr std::string_view pathSeparators = "/\\";
#else
inline constexpr std::string_view pathSeparators = "/";
#endif

enum class Created { written, nameTaken, failed };

// Creates fileName, which must not exist yet, and writes data to it unchanged. The new file gets
// the permissions of `replaced` when that is an existing file, else the usual ones for a new
// file. nameTaken: a file of that name exists (nothing was done); failed: it could not be
// created or written, and whatever was created is removed again.
Created createFile(const std::string& fileName, std::string_view data, const std::string& replaced);

// Renames from over to, replacing a file that to names; false (nothing changed) on failure.
bool replaceFile(const std::string& from, const std::string& to);

// Size in bytes that the file system gives for fileName, without opening it; -1 without status.
std::int64_t fileSize(const std::string& fileName);

}  // namespace support::platform
