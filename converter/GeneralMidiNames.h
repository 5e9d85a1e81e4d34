/*
 * Turns MIDI numbers into words, by position or by search. Programs and drum keys sit in dense
 * tables, where the number itself, less the first key for drums, is the index. Drum kits are
 * scattered over the program numbers, so they are searched for instead. Both functions answer a
 * number outside their table with text that holds the number, while programNames is a bare table
 * whose reader must keep the index within 0 to 127.
 */
#pragma once
// The General MIDI names of the 128 programs and of the drum keys, and the GS names of the drum
// kits, for the signposts of a song text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace converter {

// The index is the program number as a MIDI program change carries it, counted from 0, where
// printed lists often count from 1: index 0 is the grand piano and 127 the gunshot. The order is
// therefore the data. A name too many does not compile, but one left out does: the later names
// move down by one and the last entry becomes an empty view.
inline constexpr std::array<std::string_view, 128> programNames = {{
    "Acoustic Grand Piano",  // 0
    "Bright Acoustic Piano",  // 1
    "Electric Grand Piano",  // 2
    "Honky-tonk Piano",  // 3
    "Electric Piano 1",  // 4
    "Electric Piano 2",  // 5
    "Harpsichord",  // 6
    "Clavinet",  // 7
    "Celesta",  // 8
    "Glockenspiel",  // 9
    "Music Box",  // 10
    "Vibraphone",  // 11
    "Marimba",  // 12
    "Xylophone",  // 13
    "Tubular Bells",  // 14
    "Dulcimer",  // 15
    "Drawbar Organ",  // 16
    "Percussive Organ",  // 17
    "Rock Organ",  // 18
    "Church Organ",  // 19
    "Reed Organ",  // 20
    "Accordion",  // 21
    "Harmonica",  // 22
    "Tango Accordion",  // 23
    "Acoustic Guitar (nylon)",  // 24
    "Acoustic Guitar (steel)",  // 25
    "Electric Guitar (jazz)",  // 26
    "Electric Guitar (clean)",  // 27
    "Electric Guitar (muted)",  // 28
    "Overdriven Guitar",  // 29
    "Distortion Guitar",  // 30
    "Guitar Harmonics",  // 31
    "Acoustic Bass",  // 32
    "Electric Bass (finger)",  // 33
    "Electric Bass (pick)",  // 34
    "Fretless Bass",  // 35
    "Slap Bass 1",  // 36
    "Slap Bass 2",  // 37
    "Synth Bass 1",  // 38
    "Synth Bass 2",  // 39
    "Violin",  // 40
    "Viola",  // 41
    "Cello",  // 42
    "Contrabass",  // 43
    "Tremolo Strings",  // 44
    "Pizzicato Strings",  // 45
    "Orchestral Harp",  // 46
    "Timpani",  // 47
    "String Ensemble 1",  // 48
    "String Ensemble 2",  // 49
    "Synth Strings 1",  // 50
    "Synth Strings 2",  // 51
    "Choir Aahs",  // 52
    "Voice Oohs",  // 53
    "Synth Voice",  // 54
    "Orchestra Hit",  // 55
    "Trumpet",  // 56
    "Trombone",  // 57
    "Tuba",  // 58
    "Muted Trumpet",  // 59
    "French Horn",  // 60
    "Brass Section",  // 61
    "Synth Brass 1",  // 62
    "Synth Brass 2",  // 63
    "Soprano Sax",  // 64
    "Alto Sax",  // 65
    "Tenor Sax",  // 66
    "Baritone Sax",  // 67
    "Oboe",  // 68
    "English Horn",  // 69
    "Bassoon",  // 70
    "Clarinet",  // 71
    "Piccolo",  // 72
    "Flute",  // 73
    "Recorder",  // 74
    "Pan Flute",  // 75
    "Blown Bottle",  // 76
    "Shakuhachi",  // 77
    "Whistle",  // 78
    "Ocarina",  // 79
    "Lead 1 (square)",  // 80
    "Lead 2 (sawtooth)",  // 81
    "Lead 3 (calliope)",  // 82
    "Lead 4 (chiff)",  // 83
    "Lead 5 (charang)",  // 84
    "Lead 6 (voice)",  // 85
    "Lead 7 (fifths)",  // 86
    "Lead 8 (bass + lead)",  // 87
    "Pad 1 (new age)",  // 88
    "Pad 2 (warm)",  // 89
    "Pad 3 (polysynth)",  // 90
    "Pad 4 (choir)",  // 91
    "Pad 5 (bowed)",  // 92
    "Pad 6 (metallic)",  // 93
    "Pad 7 (halo)",  // 94
    "Pad 8 (sweep)",  // 95
    "FX 1 (rain)",  // 96
    "FX 2 (soundtrack)",  // 97
    "FX 3 (crystal)",  // 98
    "FX 4 (atmosphere)",  // 99
    "FX 5 (brightness)",  // 100
    "FX 6 (goblins)",  // 101
    "FX 7 (echoes)",  // 102
    "FX 8 (sci-fi)",  // 103
    "Sitar",  // 104
    "Banjo",  // 105
    "Shamisen",  // 106
    "Koto",  // 107
    "Kalimba",  // 108
    "Bagpipe",  // 109
    "Fiddle",  // 110
    "Shanai",  // 111
    "Tinkle Bell",  // 112
    "Agogo",  // 113
    "Steel Drums",  // 114
    "Woodblock",  // 115
    "Taiko Drum",  // 116
    "Melodic Tom",  // 117
    "Synth Drum",  // 118
    "Reverse Cymbal",  // 119
    "Guitar Fret Noise",  // 120
    "Breath Noise",  // 121
    "Seashore",  // 122
    "Bird Tweet",  // 123
    "Telephone Ring",  // 124
    "Helicopter",  // 125
    "Applause",  // 126
    "Gunshot",  // 127
}};

// Ties a key to its place in drumKeyNames and must stay the key of that table's first entry. With
// 61 names the last named key is 27 + 61 - 1 = 87.
constexpr std::int32_t firstNamedDrumKey = 27;

// The drum keys 27 to 87: General MIDI names 35 to 81, and the keys around them that GS sound
// sets also sound.
inline constexpr std::array<std::string_view, 61> drumKeyNames = {{
    "High Q",  // 27
    "Slap",  // 28
    "Scratch Push",  // 29
    "Scratch Pull",  // 30
    "Sticks",  // 31
    "Square Click",  // 32
    "Metronome Click",  // 33
    "Metronome Bell",  // 34
    "Acoustic Bass Drum",  // 35
    "Bass Drum 1",  // 36
    "Side Stick",  // 37
    "Acoustic Snare",  // 38
    "Hand Clap",  // 39
    "Electric Snare",  // 40
    "Low Floor Tom",  // 41
    "Closed Hi-Hat",  // 42
    "High Floor Tom",  // 43
    "Pedal Hi-Hat",  // 44
    "Low Tom",  // 45
    "Open Hi-Hat",  // 46
    "Low-Mid Tom",  // 47
    "Hi-Mid Tom",  // 48
    "Crash Cymbal 1",  // 49
    "High Tom",  // 50
    "Ride Cymbal 1",  // 51
    "Chinese Cymbal",  // 52
    "Ride Bell",  // 53
    "Tambourine",  // 54
    "Splash Cymbal",  // 55
    "Cowbell",  // 56
    "Crash Cymbal 2",  // 57
    "Vibraslap",  // 58
    "Ride Cymbal 2",  // 59
    "Hi Bongo",  // 60
    "Low Bongo",  // 61
    "Mute Hi Conga",  // 62
    "Open Hi Conga",  // 63
    "Low Conga",  // 64
    "High Timbale",  // 65
    "Low Timbale",  // 66
    "High Agogo",  // 67
    "Low Agogo",  // 68
    "Cabasa",  // 69
    "Maracas",  // 70
    "Short Whistle",  // 71
    "Long Whistle",  // 72
    "Short Guiro",  // 73
    "Long Guiro",  // 74
    "Claves",  // 75
    "Hi Wood Block",  // 76
    "Low Wood Block",  // 77
    "Mute Cuica",  // 78
    "Open Cuica",  // 79
    "Mute Triangle",  // 80
    "Open Triangle",  // 81
    "Shaker",  // 82
    "Jingle Bell",  // 83
    "Belltree",  // 84
    "Castanets",  // 85
    "Mute Surdo",  // 86
    "Open Surdo",  // 87
}};

// "Bass Drum 1" for a named drum key, else "key 90".
inline std::string drumKeyName(std::int32_t key) {
    // Key 36 gives index 9, "Bass Drum 1"; keys 27 and 87 give the two ends, 0 and 60.
    const std::int32_t index = key - firstNamedDrumKey;
    // The index stays signed until both bounds are checked. Key 20 gives -7, which the cast to
    // std::size_t would turn into a huge index; key 90 gives 63, past the last name.
    if (index >= 0 && index < static_cast<std::int32_t>(drumKeyNames.size()))
        return std::string(drumKeyNames[static_cast<std::size_t>(index)]);
    // The fallback shows the key as it came in, not the index, so key 90 reads "key 90" and not
    // "key 63".
    return "key " + std::to_string(key);
}

// The name of the GS drum kit a drum part's program chooses: "Standard kit", "Jazz kit", or
// "kit 12" for a program that names none.
inline std::string kitName(std::int32_t program) {
    // A program and its name are kept as a pair because only nine programs between 0 and 56 have a
    // kit name; a table indexed by program would be mostly gaps.
    struct Kit {
        std::int32_t program;
        std::string_view name;
    };
    // The names leave out the word "kit", which is added when one is returned. The programs count
    // from 0, as in programNames.
    static constexpr std::array<Kit, 9> kits = {{{0, "Standard"}, {8, "Room"}, {16, "Power"}, {24, "Electronic"},
                                                 {25, "TR-808"}, {32, "Jazz"}, {40, "Brush"}, {48, "Orchestra"},
                                                 {56, "SFX"}}};
    // Only an exact match counts: program 9 is not taken for its neighbour 8, "Room kit", but
    // becomes "kit 9".
    for (const Kit& kit : kits)
        if (kit.program == program) return std::string(kit.name) + " kit";
    // Reached when no entry matched, so the caller gets a text to print for an unlisted program
    // too.
    return "kit " + std::to_string(program);
}

}  // namespace converter
