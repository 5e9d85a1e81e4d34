#pragma once
// Arranging a MIDI file made byte by byte in a test, and reading back a setting of the song text.

#include "converter/Arranger.h"
#include "converter/MidiFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace arranging {

struct Arranged {
    std::string text;
    converter::ArrangeReport report;
};

// The song text and report of the MIDI file bytes; a file that cannot be read fails the test.
inline Arranged arrangeBytes(const std::string& bytes, const converter::ArrangeOptions& options = {}) {
    converter::SmfFile smf;
    std::string reason;
    EXPECT_TRUE(converter::readSmf(bytes, smf, reason)) << reason;
    Arranged result;
    result.text = converter::arrange(smf, options, result.report);
    return result;
}

// The value of the header setting key ("Tempo", say) as the song text writes it, or "".
inline std::string setting(const std::string& songText, const std::string& key) {
    const std::string start = key + " = ";
    for (std::size_t line = 0; line < songText.size();) {
        const std::size_t end = std::min(songText.find("\r\n", line), songText.size());
        if (songText.compare(line, start.size(), start) == 0) return songText.substr(line + start.size(), end - line - start.size());
        line = end + 2;
    }
    return "";
}

}  // namespace arranging
