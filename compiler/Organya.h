#pragma once
// One whole song: header settings, the sixteen per-track instrument settings and the tracks.
// Reads itself from a song text and writes itself as an Organya (.org) file.

#include "compiler/Track.h"
#include "compiler/bytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

class Organya {
public:
    // An empty song: 16 frequencies of 1000, 16 instruments 0, 16 pi flags off, no tracks.
    Organya();

    void setVersionChar(char c);
    // Appends a copy of t (or takes t over) as the next track.
    void addTrack(const Track& t);
    void addTrack(Track&& t);
    void setTempo(std::int32_t t);
    void setTimeSig(std::int32_t bar, std::int32_t beat);
    void setStartingMeasure(std::int32_t s);  // -1 = loop start taken from the starting beat
    void setEndingMeasure(std::int32_t e);    // -1 = loop end taken from the ending beat
    void setStartingBeat(std::int32_t s);
    void setEndingBeat(std::int32_t e);

    char getVersionChar() const { return orgVersion; }
    std::int32_t getTempo() const { return tempo; }
    std::int32_t getTimeSigBar() const { return timeSigBar; }
    std::int32_t getTimeSigBeat() const { return timeSigBeat; }
    std::int32_t getStartingMeasure() const { return startingMeasure; }
    std::int32_t getEndingMeasure() const { return endingMeasure; }
    std::int32_t getStartingBeat() const { return startingBeat; }
    std::int32_t getEndingBeat() const { return endingBeat; }
    const std::vector<std::int32_t>& getFrequencies() const { return frequencies; }
    const std::vector<std::int32_t>& getInstruments() const { return instruments; }
    const std::vector<bool>& getPiValues() const { return piValues; }
    const std::vector<Track>& getTracks() const { return tracks; }

    // Reads a whole song text: every header setting (defaults for missing ones), then one track
    // per "{" ... "}" block, padded to sixteen tracks. Call once, on a new song.
    void fromString(std::string_view str);
    // Applies the note and rest lines of the block text s to t and returns the result.
    static Track readTrack(std::string_view s, Track t);
    // readTrack without its shortcut for the usual note lines: every line is copied and split.
    // The same result, slower; it serves to check the shortcut.
    static Track readTrackLineByLine(std::string_view s, Track t);

    // The whole Organya file as upper-case hex text (the magic in lower case).
    std::string toHex() const;
    // Writes the Organya file; a fatal error when a track holds more than 65535 entries or the
    // file cannot be written.
    void toBinaryFile(const std::string& fileName) const;

    // Reads a song text and writes its Organya file: the file and the errors of fromString
    // followed by toBinaryFile, but only the blocks that the file holds are read, a large song's
    // blocks on two threads. The song keeps its settings and no tracks. Call once, on a new song.
    void compileToFile(std::string_view str, const std::string& fileName);

private:
    // Applies the note and rest lines of s to t, up to a "}" (whose line is not read); shortcuts
    // lets the usual note line be read at once.
    static void readLines(std::string_view s, Track& t, bool shortcuts = true);
    // The header settings of a song text (defaults for missing ones).
    void readSettings(std::string_view str);
    // A fatal error when the zero-based track holds more entries than the file can count.
    static void checkEntryCount(std::size_t track, std::size_t entries);
    // The whole Organya file; tracks missing from the first sixteen are written empty.
    Bytes toBytes() const;
    // Entries of each of the sixteen tracks in the file.
    std::array<std::size_t, 16> entryCounts() const;
    // Its first 114 bytes: the song settings and the instrument entry of each track.
    Bytes headerBytes(const std::array<std::size_t, 16>& entries) const;
    // Pitch of a lower-case, space-free pitch symbol such as "c#5".
    static std::int32_t toPitch(std::string_view symbol);
    // Number of "#" minus number of "b".
    static std::int32_t countSemitones(std::string_view sharpsAndFlats);
    // True exactly for "true" and "1".
    static bool toTruth(std::string_view s);

    char orgVersion = '\0';           // first character of the orgversion value; stored only
    std::int32_t tempo = 0;
    std::int32_t timeSigBar = 0;      // measure = timeSigBar * timeSigBeat beats
    std::int32_t timeSigBeat = 0;
    std::int32_t startingMeasure = 0;  // loop start in measures; -1 = use startingBeat
    std::int32_t endingMeasure = 0;    // loop end in measures; -1 = use endingBeat
    std::int32_t startingBeat = 0;     // loop start in beats, when startingMeasure is -1
    std::int32_t endingBeat = 0;       // loop end in beats, when endingMeasure is -1
    std::vector<std::int32_t> frequencies;  // 16 entries, entry n-1 for track n
    std::vector<std::int32_t> instruments;  // 16 entries
    std::vector<bool> piValues;             // 16 entries
    std::vector<Track> tracks;
};

}  // namespace compiler
