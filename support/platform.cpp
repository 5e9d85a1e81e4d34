// What support/platform.h does alike on every system: the errno code of the last failed file
// call and the few words that tell a user why. The system-specific halves are in
// platform_posix.cpp and platform_windows.cpp.
#include "support/platform.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace support::platform {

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
