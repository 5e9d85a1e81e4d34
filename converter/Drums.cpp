#include "converter/Drums.h"

#include "converter/Balance.h"
#include "converter/ProgramWaves.h"
#include "converter/RecentValues.h"
#include "converter/Timing.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <utility>

namespace converter {

namespace {

struct DrumGroup {
    std::int32_t instrument;                                  // Organya percussion sample
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // MIDI drum key -> Organya key
};

// The eight percussion tracks. Key 27 plays a sample at about its recorded rate (27 x 800 + 100
// samples per second against 22,050); drums of one group differ by a few keys around it. These
// samples are kept only where a track's most struck key is a closed or pedal hi-hat; any other
// track plays the measured sound of its most struck key (see trackSounds).
const std::array<DrumGroup, drumTrackCount>& drumGroups() {
    static const std::array<DrumGroup, drumTrackCount> groups = {{
        {0, {{35, 24}, {36, 27}}},                                    // bass drums: bass drum 1
        {2, {{38, 27}, {40, 30}, {37, 33}, {39, 31}}},                // snares, side stick, clap: snare 1
        {5, {{42, 27}, {44, 25}}},                                    // closed and pedal hi-hat
        {6, {{46, 27}}},                                              // open hi-hat
        {11, {{41, 23}, {43, 26}, {45, 29}}},                         // low toms: tom 2
        {4, {{47, 25}, {48, 28}, {50, 31}}},                          // high toms: tom 1
        {7, {{49, 27}, {57, 30}, {52, 24}, {55, 34}, {51, 36}, {59, 36}, {53, 40}}},  // cymbals: crash
        {8, {}},                                                      // everything else: percussion 1
    }};
    return groups;
}

// The group whose sample stays: the measured hi-hat sample sharpened the rhythm but, over the
// songs of bench/fidelity.sh, sounded less like the hi-hat than sample 5.
constexpr std::int32_t closedHiHats = 2;
constexpr std::int32_t otherPercussion = 7;
constexpr std::int32_t recordedRateKey = 27;
constexpr std::int32_t middleMidiKey = 60;

struct DrumSound {
    std::int32_t group;
    std::int32_t key;
};

DrumSound drumSound(std::int32_t midiKey) {
    const auto& groups = drumGroups();
    for (std::int32_t g = 0; g < drumTrackCount; ++g)
        for (const auto& [from, to] : groups[static_cast<std::size_t>(g)].keys)
            if (from == midiKey) return {g, to};
    // Other percussion keeps its order of pitch, half a key per MIDI key around key 27.
    return {otherPercussion, std::clamp(recordedRateKey + (midiKey - middleMidiKey) / 2, 0, keyCount - 1)};
}

using PerKey = std::array<std::int32_t, midiKeyCount>;
using PerTrack = std::array<std::int32_t, drumTrackCount>;

PerTrack notesPerTrack(const std::vector<GridNote>& drums, const PerKey& trackOfKey) {
    PerTrack used{};
    for (const GridNote& note : drums) ++used[static_cast<std::size_t>(trackOfKey[note.midiKey])];
    return used;
}

// How often each key is struck at a step where another key of its track is struck too.
PerKey clashes(const std::vector<GridNote>& drums, const PerKey& trackOfKey) {
    PerKey clashes{};
    PerKey stepSeen;  // the last step each key was counted at
    stepSeen.fill(-1);
    PerTrack keysAtStep{};
    for (std::size_t first = 0; first < drums.size();) {
        const std::int32_t step = drums[first].start;
        const std::size_t end = stepEnd(drums, first);
        for (std::size_t i = first; i < end; ++i) {
            const auto key = static_cast<std::size_t>(drums[i].midiKey);
            if (stepSeen[key] == step) continue;
            stepSeen[key] = step;
            ++keysAtStep[static_cast<std::size_t>(trackOfKey[key])];
        }
        for (std::size_t i = first; i < end; ++i) {
            const auto key = static_cast<std::size_t>(drums[i].midiKey);
            if (keysAtStep[static_cast<std::size_t>(trackOfKey[key])] > 1) ++clashes[key];
        }
        keysAtStep.fill(0);
        first = end;
    }
    return clashes;
}

struct TrackSound {
    std::int32_t sample;
    std::int32_t shift;  // Organya keys added to the keys of drumSound
};
using TrackSounds = std::array<TrackSound, drumTrackCount>;

// A track plays the measured sample of its most struck key (ties: the lower key), its keys moved
// together so that that key plays at its measured key; one whose most struck key is a closed or
// pedal hi-hat keeps its instrument and keys.
TrackSounds trackSounds(const std::vector<GridNote>& drums, const PerKey& trackOfKey, const DrumInstruments& instruments) {
    PerKey hits{};
    for (const GridNote& note : drums) ++hits[note.midiKey];
    PerTrack most{};
    most.fill(-1);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        if (hits[k] == 0) continue;
        const auto t = static_cast<std::size_t>(trackOfKey[k]);
        if (most[t] < 0 || hits[k] > hits[static_cast<std::size_t>(most[t])]) most[t] = static_cast<std::int32_t>(k);
    }
    TrackSounds sounds{};
    for (std::size_t t = 0; t < sounds.size(); ++t) {
        sounds[t] = {instruments[t], 0};
        if (most[t] < 0 || drumSound(most[t]).group == closedHiHats) continue;
        const DrumKeySound& measured = drumKeySamples[static_cast<std::size_t>(most[t])];
        sounds[t] = {measured.sample, measured.key - drumSound(most[t]).key};
    }
    return sounds;
}

// The game picks the percussion sound by track, never by the sample number: bass drum, snare,
// closed hi-hat, open hi-hat, tom and percussion on the first six tracks; the last two are silent.
constexpr DrumInstruments gameSounds = {0, 2, 5, 6, 4, 8, 0, 0};
constexpr std::int32_t gameBass = 0, gameSnare = 1, gameClosed = 2, gameOpen = 3, gameTom = 4, gamePercussion = 5;

struct GameDrum {
    std::int32_t midiKey;
    std::int32_t track;
    std::int32_t key;       // Organya key
    std::int32_t altTrack;  // where it goes when another key holds its track at that step
    std::int32_t altKey;
    std::int32_t quieter = 0;  // volume steps below its balanced volume (48: 3 dB)
};

// The track and key of each General MIDI drum key in the game: the closest of the six sounds
// (bench/wavetable/game_drums.py: spectrum shape while the drum sounds, less how far the sound
// rings on) at the key it is closest at, and the next closest sound on another track. Snares and
// hi-hats keep their own sound, and toms keep their order of pitch on the tom, so that a fill
// still climbs or falls. Tambourine, cabasa and shaker, struck many times a bar, play the short
// closed hi-hat rather than the open one they measure closest to alone, and the rides the
// percussion: on songs led by them the open hi-hat rang into the next hit (the game onset of a
// tambourine song 0.76, on the closed hi-hat 0.87; of a cabasa song 0.79 and 0.89), and rides
// on the closed hi-hat met it at one step (three ride songs 0.80 there, 0.85 on the percussion).
// Nine keys were then chosen on whole songs: each of the six sounds, at full or 3 dB quieter,
// tried on every fidelity song that plays the key, keeping the one with the best sum of the three
// figures (audio_compare.py --game), and kept only where the songs held aside for checking did
// not fall. Open hi-hat, ride, tambourine and electric snare play the snare high up: the open
// hi-hat's long ring blurred the beat (onset over the fidelity songs +0.015, held-out songs
// +0.0095, timbre +0.002 on both); the low bongo, low wood block, mute and open triangle and
// open surdo take the sound and level that measured best for them. Where the snare is taken at
// a step, the open hi-hat and the open triangle go back to the open hi-hat and the tambourine to
// the closed one: on their next closest sounds, hits that met the snare were lost on four songs
// (26 of one song's drums; onset 0.0017 lower where they are kept).
// Keys not listed: percussion at key 27, else the snare.
constexpr std::array<GameDrum, 61> gameDrums = {{
    {27, gameSnare, 18, gameBass, 21},         {28, gameOpen, 42, gameSnare, 39},
    {29, gameBass, 21, gameSnare, 21},         {30, gameSnare, 21, gameBass, 30},
    {31, gameOpen, 42, gameSnare, 39},         {32, gameSnare, 15, gameBass, 15},
    {33, gameOpen, 30, gamePercussion, 39},    {34, gameOpen, 42, gameSnare, 39},
    {35, gameBass, 27, gameTom, 42},           {36, gameBass, 30, gameTom, 42},
    {37, gamePercussion, 42, gameOpen, 42},    {38, gameSnare, 27, gameTom, 39},
    {39, gamePercussion, 33, gameSnare, 27},   {40, gameSnare, 42, gameTom, 39},
    {41, gameTom, 15, gameSnare, 15},          {42, gameClosed, 39, gameOpen, 42},
    {43, gameTom, 18, gameBass, 15},           {44, gameClosed, 33, gameOpen, 42},
    {45, gameTom, 21, gameBass, 15},           {46, gameSnare, 36, gameOpen, 39},
    {47, gameTom, 24, gameBass, 15},           {48, gameTom, 27, gameBass, 15},
    {49, gameOpen, 21, gameSnare, 39},         {50, gameTom, 30, gameBass, 21},
    {51, gameSnare, 42, gameClosed, 36},        {52, gameOpen, 30, gameSnare, 36},
    {53, gamePercussion, 42, gameClosed, 36},         {54, gameSnare, 39, gameClosed, 36},
    {55, gameOpen, 42, gameSnare, 42},         {56, gameSnare, 36, gamePercussion, 42},
    {57, gameOpen, 21, gameSnare, 39},         {58, gameOpen, 21, gameSnare, 42},
    {59, gamePercussion, 42, gameClosed, 33},         {60, gameSnare, 21, gamePercussion, 33},
    {61, gameTom, 42, gameSnare, 21},   {62, gameSnare, 18, gamePercussion, 21},
    {63, gameTom, 36, gameBass, 21},           {64, gameTom, 36, gameBass, 21},
    {65, gameSnare, 15, gamePercussion, 15},   {66, gameSnare, 15, gamePercussion, 15},
    {67, gameOpen, 39, gameSnare, 36},         {68, gameOpen, 39, gamePercussion, 33},
    {69, gameClosed, 42, gameOpen, 42},        {70, gameClosed, 42, gameOpen, 42},
    {71, gameClosed, 30, gameSnare, 42},       {72, gameOpen, 30, gameSnare, 39},
    {73, gameSnare, 36, gamePercussion, 42},   {74, gameOpen, 24, gamePercussion, 39},
    {75, gameOpen, 42, gameSnare, 33},         {76, gamePercussion, 24, gameSnare, 36},
    {77, gamePercussion, 21, gameSnare, 33, 48},   {78, gameSnare, 18, gamePercussion, 21},
    {79, gameSnare, 15, gameBass, 15},         {80, gameTom, 42, gameClosed, 36, 48},
    {81, gameSnare, 39, gameOpen, 42, 48},    {82, gameClosed, 42, gameOpen, 42},
    {83, gameOpen, 33, gameSnare, 39},         {84, gamePercussion, 27, gameBass, 42},
    {85, gameOpen, 24, gameSnare, 39},         {86, gameTom, 27, gameBass, 21},
    {87, gameClosed, 15, gameSnare, 15, 48},
}};

// The TR-808 kit (program 25 on a drum channel) rings its three hi-hats as one long bright hiss,
// where the standard kit's closed and pedal hi-hats are short: there all three play the game's
// open hi-hat, the closed and pedal ones a little higher and shorter, each falling back to its
// own sound of the standard kit where another holds the track at that step. Measured over the
// fidelity songs (audio_compare.py --game): the one TR-808 song's timbre 0.293 -> 0.400 (its
// ceiling 0.491), onset 0.901 -> 0.876; the one TR-808 song held aside, timbre 0.519 -> 0.542,
// onset 0.855 -> 0.835. The electronic kit (program 24), whose hi-hats are the standard kit's,
// lost onset on six of seven songs this way and keeps the standard table. The TR-808 also sounds
// louder than the standard kit in the General MIDI sound font (a hit at velocity 100, peak level:
// hi-hats 15 to 20 dB, bass drum 10 dB, snares 3 to 5 dB), where the balanced volumes are those of
// the standard kit: its drums play 4 dB louder (the two songs' timbre 0.400 -> 0.458 and
// 0.542 -> 0.569, chroma up, onset within 0.005). 2 to 8 dB measured alike, each louder a
// little more timbre for a little less onset.
constexpr std::int32_t tr808Kit = 25;
constexpr std::int32_t tr808Louder = 64;  // volume steps: 4 dB
constexpr std::array<GameDrum, 3> tr808Drums = {{
    {42, gameOpen, 45, gameClosed, 39},
    {44, gameOpen, 45, gameClosed, 33},
    {46, gameOpen, 39, gameSnare, 36},
}};

constexpr GameDrum unlistedDrum(std::int32_t midiKey) {
    return {midiKey, gamePercussion, recordedRateKey, gameSnare, recordedRateKey};
}

// The game drum of every MIDI key, the first listed for it, looked up once.
constexpr std::array<GameDrum, midiKeyCount> gameDrumOfKey = [] {
    std::array<GameDrum, midiKeyCount> drums{};
    for (std::int32_t k = 0; k < midiKeyCount; ++k) drums[static_cast<std::size_t>(k)] = unlistedDrum(k);
    for (auto drum = gameDrums.rbegin(); drum != gameDrums.rend(); ++drum)
        if (drum->midiKey >= 0 && drum->midiKey < midiKeyCount) drums[static_cast<std::size_t>(drum->midiKey)] = *drum;
    return drums;
}();

// The game drum of a MIDI key struck with the drum kit of program kit.
GameDrum gameDrum(std::int32_t midiKey, std::int32_t kit) {
    if (midiKey < 0 || midiKey >= midiKeyCount) return unlistedDrum(midiKey);
    if (kit == tr808Kit)
        for (const GameDrum& drum : tr808Drums)
            if (drum.midiKey == midiKey) return drum;
    return gameDrumOfKey[static_cast<std::size_t>(midiKey)];
}

// The volumes of a game drum struck at volume on its own track and on its other choice, the
// second in the bits from 8 on.
std::uint32_t gameVolumes(const GameDrum& drum, std::int32_t volume, std::int32_t midiKey, std::int32_t kit) {
    const std::int32_t change = (kit == tr808Kit ? tr808Louder : 0) - drum.quieter;
    const auto balanced = [&](std::int32_t track) {
        const std::int32_t sample = gameSounds[static_cast<std::size_t>(track)];
        const std::int32_t byte = static_cast<std::uint8_t>(drumVolume(volume, midiKey, sample));
        return std::uint32_t{static_cast<std::uint8_t>(std::clamp(byte + change, 0, support::songformat::maxVolume))};
    };
    return balanced(drum.track) | balanced(drum.altTrack) << 8;
}

}  // namespace

DrumInstruments planGameDrumTracks(std::vector<GridNote>& drums) {
    // By volume, MIDI key and kit: a few of each.
    RecentValues<9> recent;
    for (GridNote& note : drums) {
        const GameDrum drum = gameDrum(note.midiKey, note.program);
        note.group = static_cast<std::uint8_t>(drum.track);
        note.key = static_cast<std::uint8_t>(drum.key);
        note.altGroup = static_cast<std::uint8_t>(drum.altTrack);
        note.altKey = static_cast<std::uint8_t>(drum.altKey);
        const auto key = static_cast<std::uint32_t>(note.volume | note.midiKey << 8 | note.program << 16);
        std::uint32_t volumes = 0;
        if (!recent.find(key, volumes)) {
            volumes = gameVolumes(drum, note.volume, note.midiKey, note.program);
            recent.keep(key, volumes);
        }
        note.volume = static_cast<std::uint8_t>(volumes);
        note.altVolume = static_cast<std::uint8_t>(volumes >> 8);
    }
    return gameSounds;
}

DrumInstruments planDrumTracks(std::vector<GridNote>& drums) {
    PerKey trackOfKey{};
    PerKey keyOfKey{};  // the Organya key of drumSound
    for (std::int32_t k = 0; k < midiKeyCount; ++k) {
        const DrumSound sound = drumSound(k);
        trackOfKey[static_cast<std::size_t>(k)] = sound.group;
        keyOfKey[static_cast<std::size_t>(k)] = sound.key;
    }
    DrumInstruments instruments{};
    for (std::size_t t = 0; t < drumGroups().size(); ++t) instruments[t] = drumGroups()[t].instrument;
    for (std::int32_t round = 0; round < drumTrackCount; ++round) {
        const PerTrack used = notesPerTrack(drums, trackOfKey);
        const auto spare = std::find(used.begin(), used.end(), 0) - used.begin();
        if (spare == drumTrackCount) break;
        const PerKey clash = clashes(drums, trackOfKey);
        const auto worst = std::max_element(clash.begin(), clash.end()) - clash.begin();
        if (clash[static_cast<std::size_t>(worst)] == 0) break;
        auto& track = trackOfKey[static_cast<std::size_t>(worst)];
        instruments[static_cast<std::size_t>(spare)] = instruments[static_cast<std::size_t>(track)];
        track = static_cast<std::int32_t>(spare);
    }
    const TrackSounds sounds = trackSounds(drums, trackOfKey, instruments);
    for (GridNote& note : drums) {
        const auto& sound = sounds[static_cast<std::size_t>(trackOfKey[note.midiKey])];
        const std::int32_t key = std::clamp(keyOfKey[note.midiKey] + sound.shift, 0, keyCount - 1);
        note.group = static_cast<std::uint8_t>(trackOfKey[note.midiKey]);
        note.key = static_cast<std::uint8_t>(key);
        note.volume = static_cast<std::uint8_t>(drumVolume(note.volume, note.midiKey, sound.sample));
    }
    for (std::size_t t = 0; t < sounds.size(); ++t) instruments[t] = sounds[t].sample;
    return instruments;
}

namespace {

// Places note on track, ending the note sounding there. Inline: it is called for every drum placed.
inline void placeDrum(TrackState& track, const GridNote& note, ArrangeReport& report) {
    cutAt(track, note.start);
    place(track, note);
    ++report.drumsPlaced;
    ++report.faithful;
}

// Of notes starting at one step: by track, then the more important.
bool byTrack(const GridNote* a, const GridNote* b) {
    return a->group != b->group ? a->group < b->group : moreImportant(a, b);
}

// Places a hit on its own track, or on its other choice when its own is struck at that step
// already; counts it dropped when both are.
inline void placeHit(DrumTracks& tracks, const GridNote& note, ArrangeReport& report) {
    if (tracks[note.group].lastStart < note.start) {
        placeDrum(tracks[note.group], note, report);
    } else if (note.altGroup != noGroup && tracks[note.altGroup].lastStart < note.start) {
        GridNote sound = note;  // its own track is struck at this step: it plays its other choice
        sound.group = sound.altGroup;
        sound.key = sound.altKey;
        sound.volume = sound.altVolume;
        placeDrum(tracks[sound.group], sound, report);
    } else {
        ++report.droppedDrums;
    }
}

}  // namespace

// Of the hits of one track at one step the most important is kept; a new hit ends the last one
// of its track.
void arrangeDrums(const std::vector<GridNote>& drums, DrumTracks& tracks, ArrangeReport& report) {
    // A track takes at most one note of each step, of those keyed to it first or as the other choice.
    std::array<std::size_t, drumTrackCount> keyed{};
    std::size_t steps = 0;  // the steps at which drums start
    std::int32_t lastStart = -1;  // no note starts before step 0
    for (const GridNote& note : drums) {
        if (note.start != lastStart) ++steps;
        lastStart = note.start;
        ++keyed[note.group % keyed.size()];
        if (note.altGroup != noGroup && note.altGroup != note.group) ++keyed[note.altGroup % keyed.size()];
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) tracks[t].notes.reserve(std::min(keyed[t], steps));
    std::vector<const GridNote*> group;
    for (std::size_t first = 0; first < drums.size();) {
        const std::size_t end = stepEnd(drums, first);
        if (end == first + 1) {  // a hit alone at its step needs no order
            placeHit(tracks, drums[first++], report);
            continue;
        }
        group.resize(end - first);
        for (std::size_t i = 0; first < end; ++first, ++i) group[i] = &drums[first];
        sortNotes(group, [](const GridNote* a, const GridNote* b) { return byTrack(a, b); });
        for (const GridNote* note : group) placeHit(tracks, *note, report);
    }
}

}  // namespace converter
