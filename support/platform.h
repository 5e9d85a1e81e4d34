#pragma once
// The few operations that standard C++ does not offer: a file created only when it does not
// exist yet, the permissions of the file it replaces, a rename over an existing file, a file's
// size from the file system, and whether standard input is a terminal. Everything else in the
// library is portable C++.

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

// Outcome of createFile: a handle of the new file, open for writing, or why there is none.
struct Created {
    enum class Result { created, nameTaken, failed } result = Result::failed;
    int handle = -1;  // valid when created
};

// Creates fileName, which must not exist yet, for writing bytes unchanged. The new file gets the
// permissions of `replaced` when that is an existing file, else the usual ones for a new file.
// nameTaken: a file of that name exists (nothing was done); failed: it could not be created.
Created createFile(const std::string& fileName, const std::string& replaced);

// Writes all of data to the file; false when it could not.
bool writeAll(int handle, std::string_view data);

// Closes the file; false when its last writes failed.
bool closeFile(int handle);

// Renames from over to, replacing a file that to names; false (nothing changed) on failure.
bool replaceFile(const std::string& from, const std::string& to);

// Size in bytes that the file system gives for fileName, without opening it; -1 without status.
std::int64_t fileSize(const std::string& fileName);

// True when standard input is a terminal (a console), not a pipe, a file or nothing.
bool standardInputIsTerminal();

// The system's code (an errno value) for why the file call just made failed: to be taken at once,
// before any other call. Every function above that fails leaves it set.
int lastError();

// Why a file could not be read (writing false) or written, in a few words for a user: "no such
// file", "it is a folder, not a file", "permission denied", "the disk is full", ...; the
// system's own words for a rarer code.
std::string errorText(int code, bool writing);

}  // namespace support::platform
