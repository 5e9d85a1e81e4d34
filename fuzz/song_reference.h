#pragma once
// The song harness's reference reading: a song text read as compiling reads it. The fuzzing
// build compiles it into a second copy of the compiler's and support libraries, without coverage
// feedback (see fuzz/CMakeLists.txt): libFuzzer steers by the checked reading alone, and the
// reference still runs under the sanitizers. Other builds link it with the one library.

#include <string>
#include <string_view>

namespace fuzz {

struct ReferenceFile {
    std::string hex;          // the Organya file as hex text; "unwritable" when a track is too long
    bool stepLists = false;  // the song read has step lists on
};

// text read as compiling reads it: as given, or as its text-mode text (up to the first 0x1A,
// CR LF as LF) with firstLine put before it.
ReferenceFile referenceFile(std::string_view text);
ReferenceFile referenceTextModeFile(std::string_view firstLine, std::string_view text);

}  // namespace fuzz
