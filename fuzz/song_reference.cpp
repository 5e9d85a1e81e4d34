#include "fuzz/song_reference.h"

#include "compiler/Organya.h"
#include "support/fileio.h"

namespace fuzz {

namespace {

constexpr std::size_t maxEvents = 65535;  // a track's 16-bit event count

ReferenceFile fileOf(const compiler::Organya& org) {
    for (const compiler::Track& track : org.getTracks()) {
        if (track.entryCount() > maxEvents) return {"unwritable", org.getStepLists()};
    }
    return {org.toHex(), org.getStepLists()};
}

}  // namespace

ReferenceFile referenceFile(std::string_view text) {
    compiler::Organya org;
    org.fromString(text);
    return fileOf(org);
}

ReferenceFile referenceTextModeFile(std::string_view firstLine, std::string_view text) {
    std::string bytes;
    bytes.reserve(firstLine.size() + text.size());
    bytes.append(firstLine);
    bytes.append(text);
    // The first line holds neither CR nor 0x1A, so it changes nothing in the text's own reading.
    return referenceFile(support::textModeText(std::move(bytes)));
}

}  // namespace fuzz
