#pragma once
// What Scorewright (which writes song texts) and Tonepress (which reads them) must agree on:
// the header keys, the note line's fields and their defaults, the note names, the ranges of the
// Organya file's values, the step list notation, and how the game plays the file's tracks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace support::songformat {

// Header keys, as written. A reader matches a key against the start of a line in any letter
// case, so a key also matches a longer key that begins with it.
constexpr std::string_view orgVersionKey = "OrgVersion";
constexpr std::string_view tempoKey = "Tempo";
constexpr std::string_view timeSignatureKey = "TimeSignature";
constexpr std::string_view startingMeasureKey = "StartingMeasure";
constexpr std::string_view endingMeasureKey = "EndingMeasure";
constexpr std::string_view startingBeatKey = "StartingBeat";
constexpr std::string_view endingBeatKey = "EndingBeat";
// Followed by the track number 1 to 16: "Frequency1", "Instrument16", "Pi3".
constexpr std::string_view frequencyKey = "Frequency";
constexpr std::string_view instrumentKey = "Instrument";
constexpr std::string_view piKey = "Pi";
// "StepLists = true": the volume and panning fields of note lines may hold step lists (below).
// No other key begins it, and it begins no other key.
constexpr std::string_view stepListsKey = "StepLists";

// A comment line: outside the blocks, a line beginning with it is neither a setting nor notes
// (no key begins with it). Scorewright writes one above each block, naming what the block holds.
constexpr std::string_view commentMark = "#";
// The word that begins the comment above a block Scorewright wrote, before the block's track
// number: "# Track 9: ...". A check compares it with the track the block is read as.
constexpr std::string_view signpostWord = "Track ";

constexpr std::size_t trackCount = 16;  // tracks of an Organya file; 1 to 8 melody, 9 to 16 percussion
constexpr std::size_t firstPercussionTrack = 9;

// A note line: pitch symbol, length, volume, panning, joined by ':' (written with a space on
// each side). A rest is "R" with its length.
constexpr char fieldMark = ':';
constexpr std::string_view fieldSeparator = " : ";
constexpr std::string_view restSymbol = "R";
constexpr std::int32_t defaultLength = 1;
constexpr std::int32_t defaultVolume = 200;
constexpr std::int32_t defaultPanning = 6;     // the centre
constexpr std::int32_t defaultFrequency = 1000;  // normal tuning

// Pitch names by key mod 12; a symbol is the name followed by key / 12 (one digit is read).
constexpr std::array<std::string_view, 12> noteNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "Bb", "B"};

// Ranges of the Organya file's values.
constexpr std::int32_t keyCount = 96;        // an Organya track plays keys 0 (C0) to 95 (B7)
constexpr std::int32_t maxLength = 255;      // the length byte
constexpr std::int32_t maxVolume = 254;
constexpr std::int32_t maxPanning = 12;      // 0 left, 6 centre, 12 right
constexpr std::int32_t unchangedValue = 255;  // pitch, volume or panning: keep the value before
constexpr std::size_t maxTrackEntries = 65535;  // the 16-bit count of a track's events

// Step lists (with "StepLists = true"): a volume or panning field holds entries joined by ',',
// one value per step from the note's start; each further step becomes an event of its own.
//   200       the value for one step
//   .         one step that leaves the value unchanged
//   200*4     an entry (value or '.') repeated: 4 steps of 200
//   200>20*10 a ramp: 10 steps going straight from 200 to 20 (rampValue gives each step)
// The first entry is written as a plain number, so that a reader without step lists reads the
// note's first value.
constexpr char listMark = ',';
constexpr char unchangedMark = '.';
constexpr char repeatMark = '*';
constexpr char rampMark = '>';

// Value of step i (0 to steps - 1) of a ramp of `steps` steps from `from` to `to`: the straight
// line between them, rounded to the nearest whole number (halves away from zero).
constexpr std::int32_t rampValue(std::int32_t from, std::int32_t to, std::int64_t steps, std::int64_t i) {
    if (steps <= 1) return from;
    const std::int64_t rise = (std::int64_t{to} - from) * i;
    const std::int64_t run = steps - 1;
    const std::int64_t rounded = rise >= 0 ? (2 * rise + run) / (2 * run) : -((-2 * rise + run) / (2 * run));
    return static_cast<std::int32_t>(from + rounded);
}

// How the game and the engines that run its data play a file: at most gameTrackEvents events
// per track (a fixed array), no sound on tracks 15 and 16, and on tracks 9 to 14 the sound of
// the track whatever the sample number.
constexpr std::size_t gameTrackEvents = 4096;
constexpr std::size_t firstSilentTrack = 15;
struct GameDrum {
    std::int32_t sample;    // the editors' sample number of the sound
    std::string_view name;
};
constexpr std::array<GameDrum, 6> gameDrums = {{{0, "bass drum"},
                                                {2, "snare"},
                                                {5, "closed hi-hat"},
                                                {6, "open hi-hat"},
                                                {4, "tom"},
                                                {8, "percussion"}}};  // tracks 9 to 14

}  // namespace support::songformat
