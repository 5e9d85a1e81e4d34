#pragma once
// The header keys of a song text as tables made when the program is compiled: their names as
// written and in lower case, and for each first letter the keys that begin with it. Nothing is
// built when the program starts.

#include "compiler/OrganyaFile.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace compiler {

// orgversion, tempo, timesignature, startingmeasure, endingmeasure, startingbeat, endingbeat,
// then frequency n, instrument n and pi n for each track n from 1 to 16, then steplists.
constexpr std::size_t firstTrackKey = 7;
constexpr std::size_t stepListsKey = firstTrackKey + 3 * trackSlots;
constexpr std::size_t headerKeyCount = stepListsKey + 1;

// A key's name, held in place.
struct KeyText {
    std::array<char, 16> chars{};  // the longest name, "StartingMeasure", has 15
    std::size_t size = 0;
    constexpr std::string_view view() const { return {chars.data(), size}; }
    constexpr void append(std::string_view part) {
        for (const char c : part) chars[size++] = c;
    }
};

// The names of the keys, in the order above, as a song text writes them: "Tempo", "Frequency3".
inline constexpr std::array<KeyText, headerKeyCount> writtenKeys = [] {
    namespace format = support::songformat;
    constexpr std::array<std::string_view, firstTrackKey> songKeys = {
        format::orgVersionKey,    format::tempoKey,        format::timeSignatureKey, format::startingMeasureKey,
        format::endingMeasureKey, format::startingBeatKey, format::endingBeatKey};
    constexpr std::array<std::string_view, 3> trackKeys = {format::frequencyKey, format::instrumentKey,
                                                           format::piKey};
    std::array<KeyText, headerKeyCount> keys{};
    for (std::size_t k = 0; k < firstTrackKey; ++k) keys[k].append(songKeys[k]);
    for (std::size_t k = firstTrackKey; k < stepListsKey; ++k) {
        const std::size_t n = k - firstTrackKey;
        const std::size_t track = n / 3 + 1;
        keys[k].append(trackKeys[n % 3]);
        if (track >= 10) keys[k].append(std::string_view("1"));
        keys[k].chars[keys[k].size++] = static_cast<char>('0' + track % 10);
    }
    keys[stepListsKey].append(format::stepListsKey);
    return keys;
}();

// The keys as a reader compares them with the lines: in lower case, and for each first letter
// those that begin with it.
struct HeaderKeys {
    std::array<KeyText, headerKeyCount> names{};  // lower case, in the order above
    // The keys grouped by first letter, each group in the order above; the keys of first letter
    // c are ordered[from[c], from[c + 1]).
    std::array<std::uint8_t, headerKeyCount> ordered{};
    std::array<std::uint8_t, 257> from{};
    std::array<std::size_t, 256> shortest{};  // per first letter, the length of its shortest key
    std::array<std::uint32_t, 256> seconds{};  // per first letter, the bits ('a' bit 0) of its keys' second letters

    // The keys that begin with the lower-case letter initial.
    constexpr std::span<const std::uint8_t> keysOf(unsigned char initial) const {
        return std::span(ordered).subspan(from[initial], static_cast<std::size_t>(from[initial + 1] - from[initial]));
    }
};

inline constexpr HeaderKeys headerKeys = [] {
    HeaderKeys table;
    std::array<std::uint8_t, 256> counts{};
    table.shortest.fill(static_cast<std::size_t>(-1));
    for (std::size_t k = 0; k < headerKeyCount; ++k) {
        KeyText& name = table.names[k];
        for (const char c : writtenKeys[k].view()) {
            name.chars[name.size++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        const auto initial = static_cast<unsigned char>(name.chars[0]);
        ++counts[initial];
        table.shortest[initial] = std::min(table.shortest[initial], name.size);
        table.seconds[initial] |= std::uint32_t{1} << (name.chars[1] - 'a');
    }
    for (std::size_t c = 0; c < counts.size(); ++c) table.from[c + 1] = static_cast<std::uint8_t>(table.from[c] + counts[c]);
    std::array<std::uint8_t, 256> placed{};
    for (std::size_t k = 0; k < headerKeyCount; ++k) {
        const auto initial = static_cast<unsigned char>(table.names[k].chars[0]);
        table.ordered[table.from[initial] + placed[initial]++] = static_cast<std::uint8_t>(k);
    }
    return table;
}();

}  // namespace compiler
