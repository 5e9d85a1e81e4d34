#pragma once
// One whole song: header settings, the sixteen per-track instrument settings and the tracks.
// Reads itself from a song text and writes itself as an Organya (.org) file.

#include "compiler/OrganyaFile.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongText.h"
#include "compiler/Track.h"
#include "support/Problem.h"
#include "support/fileio.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

class LineCheck;

class Organya {
public:
    // An empty song: 16 frequencies of 1000, 16 instruments 0, 16 pi flags off, no tracks.
    Organya();

    void setVersionChar(char c);
    // Appends t as the next track.
    void addTrack(Track t);
    void setTempo(std::int32_t t);
    void setTimeSig(std::int32_t bar, std::int32_t beat);
    void setStartingMeasure(std::int32_t s);
    void setEndingMeasure(std::int32_t e);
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
    const std::array<std::int32_t, trackSlots>& getFrequencies() const { return frequencies; }
    const std::array<std::int32_t, trackSlots>& getInstruments() const { return instruments; }
    const std::array<bool, trackSlots>& getPiValues() const { return piValues; }
    const std::vector<Track>& getTracks() const { return tracks; }

    // True when the song text turned step lists on ("StepLists = true").
    bool getStepLists() const { return stepLists; }

    // Reads a whole song text: every header setting (defaults for missing ones), then one track
    // per "{" ... "}" block, padded to sixteen tracks. Call once, on a new song. With a reading,
    // also notes every line it skips or reads otherwise than the line plainly says, and records
    // what a check of the whole song needs; the song read is the same either way.
    void fromString(std::string_view str, SongReading* reading = nullptr);
    // Applies the note and rest lines of the block text s to t, up to a line holding "}", and
    // returns the result. With stepLists, volume and panning fields are read as step lists.
    static Track readTrack(std::string_view s, Track t, bool stepLists = false);

    // The whole Organya file as hex text: upper-case digits, the magic in lower case.
    std::string toHex() const;
    // Writes the Organya file; answers what went wrong, empty when it was written. Nothing is
    // written when one of the first sixteen tracks holds more than 65535 entries ("Track <n> holds
    // <count> notes; ...") or the file cannot be written ("Cannot write bytes to file: <name>").
    // The bytes are made in the memory of room, given up (what it holds is not read): the song
    // text once read lends its pages, so a large song takes no new ones for its file.
    support::Problem toBinaryFile(const std::string& fileName, support::FileBytes room = {}) const;
    // The same for a file whose name was looked at before.
    support::Problem toBinaryFile(const support::OutputFile& file, support::FileBytes room = {}) const;

private:
    // The size of the Organya file in bytes.
    std::size_t byteCount() const;
    // Writes the byteCount() bytes of the Organya file at out; tracks missing from the first
    // sixteen are written empty.
    void putBytes(char* out) const;
    // Sets the header settings from the values of the header keys (defaults for missing ones); a
    // reading receives the values.
    void readSettings(std::array<std::string, headerKeyCount> values, SongReading* reading);
    // Whether step lists are on: known, or looked up in a song text when first asked.
    struct StepListsSwitch;
    // readTrack, noting what it skips or reads otherwise than written when `noting` (then notes is
    // not null); compiled apart, so that reading without notes judges nothing per line. The lines
    // of a block of a whole song are shown to its header (when given), and closing (when given)
    // receives where the block ends (see BlockLines::closing). room, when given, holds s.size() + 1
    // characters for the lines as they are read (see BlockLines).
    template <bool noting>
    static Track readLines(std::string_view s, Track t, StepListsSwitch& stepLists, ReadingNotes* notes,
                           HeaderLines* header, const char** closing, char* room);
    // Adds a plain line of the block that lines reads to t, and has check look at it when noting.
    template <bool noting>
    static void addPlainLine(const BlockLines::PlainLine& plain, Track& t, BlockLines& lines, LineCheck& check);
    // Pitch of a lower-case, space-free, non-empty pitch symbol such as "c#5".
    static std::int32_t toPitch(std::string_view symbol);
    // Pitch of a lower-case note letter in the octave, moved by semitones.
    static std::int32_t pitchOf(char letter, std::int32_t semitones, std::int32_t octave);
    // Number of "#" minus number of "b".
    static std::int32_t countSemitones(std::string_view sharpsAndFlats);
    // True exactly for "true" and "1".
    static bool toTruth(std::string_view s);

    char orgVersion = '\0';            // first character of the orgversion value; stored only
    std::int32_t tempo = 0;
    std::int32_t timeSigBar = 0;       // measure = timeSigBar * timeSigBeat beats
    std::int32_t timeSigBeat = 0;
    std::int32_t startingMeasure = 0;  // loop start in measures; -1 = use startingBeat
    std::int32_t endingMeasure = 0;    // loop end in measures; -1 = use endingBeat
    std::int32_t startingBeat = 0;     // loop start in beats, when startingMeasure is -1
    std::int32_t endingBeat = 0;       // loop end in beats, when endingMeasure is -1
    std::array<std::int32_t, trackSlots> frequencies;  // entry n-1 for track n
    std::array<std::int32_t, trackSlots> instruments;
    std::array<bool, trackSlots> piValues;
    bool stepLists = false;  // volume and panning fields hold step lists
    std::vector<Track> tracks;
};

}  // namespace compiler
