#pragma once
// The few operations that standard C++ does not offer, or offers only in the ANSI code page on
// Windows: the arguments and file names as UTF-8, a file created only when it does not exist
// yet, the permissions of the file it replaces, a rename over an existing file, what stands at
// an output name, a file's size from the file system, and what the console reports. Everything
// else in the library is portable C++.
//
// File names are UTF-8 everywhere. On Windows they reach the system through its wide-character
// calls, so that any name (Japanese, Cyrillic, emoji) works whatever the code page, and so does
// the text shown in a console window.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace support::platform {

// The characters that separate the folders of a path.
#ifdef _WIN32
inline constexpr std::string_view pathSeparators = "/\\";
#else
inline constexpr std::string_view pathSeparators = "/";
#endif

// To be called first by every program: the arguments after the program's name, as UTF-8 (on
// Windows taken from the wide command line, not argv). On Windows std::cout, std::cerr and
// std::cin, where they are a console window, then write and read it through the wide calls, so
// that UTF-8 text shows and is typed correctly whatever the console's code page.
std::vector<std::string> startProgram(int argc, char** argv);

// Opens fileName for reading bytes unchanged, as std::fopen with "rb"; nullptr when it cannot.
std::FILE* openForReading(const std::string& fileName);

// Removes the file; false when it could not.
bool removeFile(const std::string& fileName);

// Outcome of createFile: a handle of the new file, open for writing, or why there is none.
struct Created {
    enum class Result { created, nameTaken, failed } result = Result::failed;
    int handle = -1;  // valid when created
};

// Creates fileName, which must not exist yet, for writing bytes unchanged. The new file gets the
// permissions of `replaced` when that is an existing file, else the usual ones for a new file.
// nameTaken: a file of that name exists (nothing was done); failed: it could not be created.
Created createFile(const std::string& fileName, const std::string& replaced);

// What writing to an output name means, by what stands at it.
struct OutputTarget {
    enum class Kind {
        file,            // a regular file or nothing: path is replaced through a temporary file
        direct,          // a pipe, a device or anything else that is no regular file: path is
                         // opened and written as it is, never replaced
        standardOutput,  // "-", or the very file that standard output already is
    };
    Kind kind = Kind::file;
    std::string path;  // file: the name to replace, through symbolic links to the file they
                       // point to; direct: the name to open
};
OutputTarget outputTarget(const std::string& fileName);

// Opens an existing file (a pipe, a device) for writing without creating or replacing it;
// -1 when it cannot.
int openExisting(const std::string& fileName);

// The handle of standard output, set to pass bytes unchanged; never to be closed.
int standardOutputHandle();

// Writes all of data to the file; false when it could not.
bool writeAll(int handle, std::string_view data);

// Closes the file; false when its last writes failed.
bool closeFile(int handle);

// Renames from over to, replacing a file that to names; false (nothing changed) on failure.
bool replaceFile(const std::string& from, const std::string& to);

// True when both names lead to one existing file (through links, other spellings of a path).
bool sameFile(const std::string& a, const std::string& b);

// Size in bytes that the file system gives for fileName, without opening it; -1 without status.
std::int64_t fileSize(const std::string& fileName);

// True when standard input is a terminal (a console), not a pipe, a file or nothing.
bool standardInputIsTerminal();

// The number of processes attached to this program's console window: 1 when the window was
// made for this program alone (Windows, started from Explorer), more when it belongs to a shell
// too; 0 without a console window of its own to ask (always on Linux and macOS, where a
// terminal outlives the program).
int consoleProcessCount();

// The system's code (an errno value) for why the file call just made failed: to be taken at once,
// before any other call. openForReading, createFile, openExisting, writeAll, closeFile and
// replaceFile leave it set when they fail.
int lastError();

// Why a file could not be read (writing false) or written, in a few words for a user: "no such
// file", "it is a folder, not a file", "permission denied", "the disk is full", ...; the
// system's own words for a rarer code.
std::string errorText(int code, bool writing);

}  // namespace support::platform
