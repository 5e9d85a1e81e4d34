#pragma once
// Song texts and expected bytes shared by the song compiler's tests.

#include <string>
#include <vector>

namespace songtext {

// The 55 header lines that the converter writes, each followed by lineEnd.
inline std::string converterHeader(const std::string& lineEnd) {
    std::vector<std::string> lines = {"OrgVersion = 2",      "Tempo = 128",       "TimeSignature = 4/4",
                                      "StartingMeasure = 0", "EndingMeasure = 255", "StartingBeat = 0",
                                      "EndingBeat = 4080"};
    for (int n = 1; n <= 16; ++n) lines.push_back("Frequency" + std::to_string(n) + " = 1000");
    for (int n = 1; n <= 16; ++n) lines.push_back("Instrument" + std::to_string(n) + " = 0");
    for (int n = 1; n <= 16; ++n) lines.push_back("Pi" + std::to_string(n) + " = false");
    std::string text;
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

// Lines joined, each followed by lineEnd.
inline std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

// The song text of the two-note example as it lies on disk (CR CR LF line ends).
inline std::string twoNoteSongOnDisk() {
    const std::string lineEnd = "\r\r\n";
    return converterHeader(lineEnd) +
           joinLines({"track {", "C5 : 2 : 200 : 6", "R : 1 : 200 : 6", "D5 : 4 : 200 : 6", "}"}, lineEnd);
}

// Its Organya file, 130 bytes, as hex text.
inline std::string twoNoteOrgHex() {
    std::string hex = "4f72672d3032"  // magic "Org-02"
                      "8000"          // tempo 128
                      "0404"          // time signature 4, 4
                      "00000000"      // loop start: measure 0
                      "F00F0000"      // loop end: 255 * 4 * 4 = 4080
                      "E80300000200";  // track 1: frequency 1000, instrument 0, pi off, 2 notes
    for (int i = 1; i < 16; ++i) hex += "E80300000000";
    hex += "0000000003000000"  // positions 0 and 3
           "3C3E"              // pitches 60 and 62
           "0204"              // lengths 2 and 4
           "C8C8"              // volumes 200
           "0606";             // panning 6
    return hex;
}

}  // namespace songtext
