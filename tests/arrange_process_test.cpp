// Scorewright --arrange as a whole process, and its song texts compiled by the real Tonepress.

#include "converter/Arranger.h"
#include "converter/Balance.h"
#include "converter/MidiFile.h"
#include "converter/ProgramWaves.h"
#include "support/StrTools.h"
#include "tests/fixtures.h"
#include "tests/smfbytes.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace smfbytes;
using fixtures::fatal;
using testkit::readFile;
using testkit::run;
using testkit::writeFile;

namespace {

// Both paths come from macros that must expand to string literals. The tests start these programs
// as child processes and judge them by exit status, captured output and the files they leave, so a
// changed message or file name shows up here as a failure.
const std::string scorewright = SCOREWRIGHT_PATH;
const std::string tonepress = TONEPRESS_PATH;

// The tempo goes out as three bytes, highest first: 500000 is 0x07A120 and becomes 07 A1 20. The
// top byte is not masked, so quarterMicros has to stay below 2^24.
std::string tempoMeta(std::uint32_t delta, std::uint32_t quarterMicros) {
    return meta(delta, 0x51, bytes({int(quarterMicros >> 16), int((quarterMicros >> 8) & 0xFF), int(quarterMicros & 0xFF)}));
}

// C major chord of one beat at 120 bpm.
std::string chordSong() {
    // Deltas count from the event before. The three note-ons share tick 0, the first note-off
    // waits 96 ticks (one quarter note at this resolution), and the other two follow at delta 0,
    // so the notes end together at tick 96.
    return file(0, 96, {tempoMeta(0, 500000) + event(0, {0x90, 60, 100}) + event(0, {0x90, 64, 100}) +
                        event(0, {0x90, 67, 100}) + event(96, {0x80, 60, 0}) + event(0, {0x80, 64, 0}) +
                        event(0, {0x80, 67, 0}) + endOfTrack()});
}

// A bass line, a drum track and a tempo change after four beats: 120 bpm, then 60 bpm.
std::string bandSong() {
    // Tick 384 is 4 * 96, the start of the fifth beat. The tempo events have a track of their own,
    // so the arranger must apply them to the notes of the other two tracks.
    std::string conductor = tempoMeta(0, 500000) + tempoMeta(384, 1000000) + endOfTrack();
    std::string bass = event(0, {0xC0, 33});
    std::string drums;
    for (int beat = 0; beat < 8; ++beat) {
        // The key rises by one per beat, 40 to 47, so a lost or reordered note shows in the
        // expected key list. Each note-off is 96 ticks after its note-on, which lets the next note
        // start at delta 0.
        bass += event(0, {0x90, 40 + beat, 100}) + event(96, {0x80, 40 + beat, 0});
        // Bass drum or snare on the beat, closed hi-hat half a beat later.
        const int drum = beat % 2 == 0 ? 36 : 38;
        // Four deltas of 24 fill a beat of 96 ticks. The first drum has no beat before it and
        // starts at delta 0; later ones wait out the last 24 ticks after the hi-hat's note-off.
        drums += event(beat == 0 ? 0 : 24, {0x99, drum, 100}) + event(24, {0x89, drum, 0}) +
                 event(24, {0x99, 42, 80}) + event(24, {0x89, 42, 0});
    }
    return file(1, 96, {conductor, bass + endOfTrack(), drums + endOfTrack()});
}

// Reads a little-endian number by going from its last byte to its first: E8 03 gives 3, then 3 *
// 256 + 232 = 1000. The width may be at most 4, and the caller must keep the range inside the
// string.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Note data of one track of an Organya file: start steps, keys and lengths.
struct OrgTrack {
    // The three vectors run in parallel: index i means the same note in each, so they must be
    // appended to together.
    std::vector<std::uint32_t> starts;
    std::vector<int> keys;
    std::vector<int> lengths;
};

// The notes of each track of an Organya file (entries that only change a sounding note are left out).
std::vector<OrgTrack> orgTracks(const std::string& org) {
    std::vector<OrgTrack> tracks(16);
    // The events start after an 18-byte header and 16 instrument entries of 6 bytes: 18 + 96 =
    // 114.
    std::size_t at = 114;
    for (std::size_t t = 0; t < 16; ++t) {
        // The last two bytes of a 6-byte instrument entry hold that track's number of events,
        // which also fixes where the next track's block begins.
        const std::uint32_t count = le(org, 18 + 6 * t + 4, 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            // A track's block is stored by column, not by event: 4-byte steps for its events
            // first, then one byte each for key, length, volume and panning. With 4 events the
            // keys start 16 bytes in and the lengths 20 bytes in.
            const auto key = static_cast<std::uint8_t>(org[at + 4 * count + i]);
            if (key == 255) continue;  // a volume or panning entry inside the note before
            tracks[t].starts.push_back(le(org, at + 4 * i, 4));
            tracks[t].keys.push_back(key);
            tracks[t].lengths.push_back(static_cast<std::uint8_t>(org[at + 5 * count + i]));
        }
        // Steps over the whole block, 4 + 1 + 1 + 1 + 1 bytes per event, including the entries
        // skipped above.
        at += 8 * count;
    }
    // If the counts and the layout agree, the walk ends exactly at the end of the file; a surplus
    // or a shortage means the keys and steps read above cannot be relied on.
    EXPECT_EQ(at, org.size());
    return tracks;
}

// The song text is compared with what converter::arrange returns inside the test process, and then
// the compiled file is compared byte by byte. The first half pins the command line program to the
// library, the second pins the text to what Tonepress makes of it.
TEST(ScorewrightArrange, ChordBecomesASongTextThatTonepressCompiles) {
    testkit::TempDir dir;
    writeFile(dir.file("tune.mid"), chordSong());
    const auto result = run(scorewright, {"--arrange", dir.file("tune.mid")});
    EXPECT_EQ(result.status, 0);
    // A quarter note of 500 ms divided into 4 steps gives the 125 ms. The loop runs to bar 2
    // although the chord lasts only one beat, because it covers the whole bar.
    EXPECT_EQ(result.output, dir.file("tune.mid") + " -> " + dir.file("tune.song") +
                                 ": 3 of 3 notes placed (100.0%)\n"
                                 "Grid: 4 steps per quarter note, 125 ms per step (120.0 bpm); bars of 4 beats, 4 "
                                 "steps per beat\n"
                  "Loop: bar 1 to bar 2 (the whole song)\n");
    EXPECT_EQ(result.errors, "");
    const std::string song = chordSong();
    converter::SmfFile smf;
    std::string reason;
    // ASSERT stops the test here, since arranging a song that was not read would give a
    // meaningless expected text.
    ASSERT_TRUE(converter::readSmf(song, smf, reason));
    converter::ArrangeReport report;
    // The empty options stand for the defaults, which must match a command line that gives nothing
    // but --arrange and the file.
    std::string expected = converter::arrange(smf, {}, report);
    std::string onDisk;  // text mode stores each "\n" as CR LF
    for (char c : expected) onDisk += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(readFile(dir.file("tune.song")), onDisk);

    EXPECT_EQ(run(tonepress, {dir.file("tune.song"), "x"}).status, 0);
    const std::string org = readFile(dir.file("tune.org"));
    // Each piano note dies away: its own event, then a volume entry on each of its three later steps.
    ASSERT_EQ(org.size(), 114U + 8 * 3 * 4);
    // After the six letters "Org-02" come 7D 00 for 125 ms per step, 04 04 for the bar's beats and
    // steps per beat, and the loop from step 0 to step 16 (10 00 00 00), one bar of 4 * 4 steps.
    EXPECT_EQ(testkit::hex(org.substr(0, 18)), "4F 72 67 2D 30 32 7D 00 04 04 00 00 00 00 10 00 00 00");
    // Instrument entries of tracks 1 to 3: frequency 1000, the piano's wave 84, four events each.
    for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(testkit::hex(org.substr(18 + 6 * t, 6)), "E8 03 54 00 04 00");
    // Percussion track 10: the game's snare (sample 2), no notes.
    EXPECT_EQ(testkit::hex(org.substr(18 + 6 * 9, 6)), "E8 03 02 00 00 00");
    // Track 1: steps 0 to 3; key 36 then "unchanged"; length 4 then 1; volume 203 (velocity 100's
    // 203, 44 steps louder at middle C, the piano's balance on its wave) falling; panning 6 then
    // "unchanged".
    EXPECT_EQ(testkit::hex(org.substr(114, 32)),
              "00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 24 FF FF FF 04 01 01 01 CB BE A7 91 06 FF FF FF");
    // Tracks 2 and 3 start 32 bytes apart, and 16 more bytes skip their steps to reach the first
    // key: 0x28 is 40 (64 - 24) and 0x2B is 43 (67 - 24).
    EXPECT_EQ(testkit::hex(org.substr(146 + 16, 1)), "28");
    EXPECT_EQ(testkit::hex(org.substr(178 + 16, 1)), "2B");
}

TEST(ScorewrightArrange, TempoChangeAndDrumsThroughBothPrograms) {
    testkit::TempDir dir;
    writeFile(dir.file("band.mid"), bandSong());
    const auto result = run(scorewright, {"--arrange", dir.file("band.mid")});
    EXPECT_EQ(result.status, 0);
    // Eight bass notes, eight drum hits on the beat and eight hi-hats make the 24.
    EXPECT_NE(result.output.find(": 24 of 24 notes placed (100.0%)\n"), std::string::npos) << result.output;
    EXPECT_EQ(run(tonepress, {dir.file("band.song"), "x"}).status, 0);
    const std::string org = readFile(dir.file("band.org"));
    // 60 bpm lasts longest: 250 ms per step.
    EXPECT_EQ(le(org, 6, 2), 250U);
    const auto tracks = orgTracks(org);
    // Bass: beats 0-3 last half a second (2 steps), beats 4-7 a second (4 steps).
    EXPECT_EQ(tracks[0].starts, (std::vector<std::uint32_t>{0, 2, 4, 6, 8, 12, 16, 20}));
    EXPECT_EQ(tracks[0].keys, (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(org[18 + 2], char(converter::waveForProgram(33)));
    // Bass drum, snare and hi-hat on the tracks where the game plays those sounds, each track
    // numbered with the game's sample.
    EXPECT_EQ(tracks[8].starts, (std::vector<std::uint32_t>{0, 4, 8, 16}));
    EXPECT_EQ(tracks[9].starts, (std::vector<std::uint32_t>{2, 6, 12, 20}));
    EXPECT_EQ(tracks[10].starts.size(), 8U);
    EXPECT_EQ(org[18 + 6 * 8 + 2], char(0));
    EXPECT_EQ(org[18 + 6 * 9 + 2], char(2));
    EXPECT_EQ(org[18 + 6 * 10 + 2], char(5));
    for (std::size_t t = 14; t < 16; ++t) EXPECT_TRUE(tracks[t].starts.empty());
    // For the editors: the measured sounds by number.
    const auto editor = run(scorewright, {"--target", "editor", "-q", "-o", dir.file("ed.song"), dir.file("band.mid")});
    EXPECT_EQ(editor.status, 0);
    EXPECT_EQ(editor.output, "");
    EXPECT_EQ(run(tonepress, {dir.file("ed.song"), "x"}).status, 0);
    const std::string edited = readFile(dir.file("ed.org"));
    // The table is indexed by MIDI drum key, 36 for the bass drum and 38 for the snare. Taking the
    // expected values from it keeps the test valid when a measured sample or key changes.
    const int bassKey = converter::drumKeySamples[36].key;
    EXPECT_EQ(orgTracks(edited)[8].keys, (std::vector<int>{bassKey, bassKey, bassKey, bassKey}));
    EXPECT_EQ(edited[18 + 6 * 8 + 2], char(converter::drumKeySamples[36].sample));
    EXPECT_EQ(edited[18 + 6 * 9 + 2], char(converter::drumKeySamples[38].sample));
}

TEST(ScorewrightArrange, StepsPerBeatOption) {
    testkit::TempDir dir;
    writeFile(dir.file("tune.mid"), chordSong());
    // Both spellings of the option, and either order with --arrange, must work. The second run
    // finds the first one's tune.song already there and must still succeed.
    for (const auto& args : {std::vector<std::string>{"--arrange", "--steps-per-beat", "8", dir.file("tune.mid")},
                             std::vector<std::string>{"--steps-per-beat=8", "--arrange", dir.file("tune.mid")}}) {
        const auto result = run(scorewright, args);
        EXPECT_EQ(result.status, 0);
        const std::string song = readFile(dir.file("tune.song"));
        // 500 ms / 8 steps is 62.5 ms, written as 63. The arranger's lines already end in CR LF
        // and text mode adds another CR before the LF, so the file holds two.
        EXPECT_NE(song.find("Tempo = 63\r\r\n"), std::string::npos);
        EXPECT_NE(song.find("TimeSignature = 4/8\r\r\n"), std::string::npos);
    }
    // 0 and 33 lie just outside the range from 1 to 32; "4x" makes sure that a number with
    // something after it is not accepted as 4.
    for (const char* bad : {"0", "33", "x", "4x", ""}) {
        SCOPED_TRACE(bad);
        testkit::TempDir empty;
        writeFile(empty.file("tune.mid"), chordSong());
        const auto result = run(scorewright, {"--arrange", "--steps-per-beat", bad, empty.file("tune.mid")});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        // rfind with position 0 tests only how the text begins, so the usage text after its first
        // words can change without breaking this.
        EXPECT_EQ(result.errors.rfind("Scorewright: --steps-per-beat takes a whole number from 1 to 32, not \"" +
                                          std::string(bad) + "\"\nUsage: Scorewright",
                                      0),
                  0U)
            << result.errors;
        EXPECT_EQ(empty.entries(), std::vector<std::string>{"tune.mid"});
    }
    const auto missing = run(scorewright, {"--arrange"});
    // Mistakes on the command line give status 2 with the message on the error stream; files that
    // cannot be arranged give status 1 with the message on the normal output.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors.rfind("Scorewright: no file named\nUsage: Scorewright", 0), 0U) << missing.errors;
}

TEST(ScorewrightArrange, RefusesListingsAndInvalidFilesAndWritesNothing) {
    testkit::TempDir dir;
    writeFile(dir.file("tune.txt"), "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n0\t0\tnon\t60\t100\t0\tna\n");
    // Thirty bytes hold the 14-byte file header, the 8-byte track header and 8 bytes of track
    // data, so the file breaks off inside its track.
    writeFile(dir.file("bad.mid"), chordSong().substr(0, 30));
    // This is the name that arranging bad.mid would write to. Its content must survive the failed
    // run.
    writeFile(dir.file("bad.song"), "kept");
    auto result = run(scorewright, {"--arrange", dir.file("tune.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Not a MIDI file: " + dir.file("tune.txt") +
                                   " (--arrange needs a Standard MIDI File; an event listing holds no tempo or "
                                   "ticks per beat)"));
    result = run(scorewright, {"--arrange", dir.file("bad.mid")});
    EXPECT_EQ(result.status, 1);
    // Only the start is compared, up to the bracket that opens the reason, so the reader's wording
    // is left free.
    EXPECT_EQ(result.output.rfind("\nError.\nNot a valid MIDI file: " + dir.file("bad.mid") + " (", 0), 0U) << result.output;
    result = run(scorewright, {"--arrange", dir.file("missing.mid")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, fatal("Cannot read file: " + dir.file("missing.mid")));
    EXPECT_EQ(readFile(dir.file("bad.song")), "kept");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.mid", "bad.song", "tune.txt"}));
}

TEST(ScorewrightArrange, HelpNamesTheOptions) {
    const auto result = run(scorewright, {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("--arrange"), std::string::npos);
    EXPECT_NE(result.output.find("--steps-per-beat"), std::string::npos);
}

TEST(ScorewrightArrange, CrowdedSongCompilesWithEveryTrackInStrictlyIncreasingSteps) {
    // Six channels of overlapping notes of many lengths, thirty-second notes, chords of ten and
    // drums: every compiled track plays one note at a time, each on a later step.
    std::string body = tempoMeta(0, 450000);
    // The seed is fixed, so each run builds the same song and a failure can be repeated. Unsigned
    // overflow wraps by definition, and the shift skips the low bits, which repeat soonest in this
    // kind of generator.
    std::uint32_t seed = 5;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 16) % range;
    };
    std::vector<std::pair<std::uint32_t, std::string>> timed;  // absolute tick, event bytes
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t start = next(96 * 32);
        // One draw in seven goes to channel index 9, the drums; otherwise a second draw picks one
        // of the channels 0 to 5.
        const int channel = static_cast<int>(next(7)) == 6 ? 9 : static_cast<int>(next(6));
        const int key = static_cast<int>(20 + next(100));
        // The velocity starts at 1 because a MIDI note-on with velocity 0 counts as a note-off.
        timed.emplace_back(start, bytes({0x90 | channel, key, static_cast<int>(1 + next(127))}));
        // Lengths run from 1 to 384 ticks, so a note never ends on the tick it starts and may last
        // up to four beats.
        timed.emplace_back(start + 1 + next(96 * 4), bytes({0x80 | channel, key, 0}));
    }
    for (int k = 0; k < 10; ++k) {
        timed.emplace_back(96 * 8, bytes({0x90, 50 + k, 100}));
        timed.emplace_back(96 * 9, bytes({0x80, 50 + k, 0}));
    }
    // Events on the same tick keep the order they were added in. With a plain sort that order
    // could differ between standard libraries, and with it the song.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::uint32_t now = 0;
    for (const auto& [tick, data] : timed) {
        // The subtraction is unsigned and needs the ticks in rising order; otherwise the delta
        // would wrap to a huge value.
        body += vlq(tick - now) + data;
        now = tick;
    }
    testkit::TempDir dir;
    writeFile(dir.file("busy.mid"), file(0, 96, {body + endOfTrack()}));
    const auto result = run(scorewright, {"--arrange", dir.file("busy.mid")});
    ASSERT_EQ(result.status, 0);
    const auto placedAt = result.output.find(".song: ");
    ASSERT_NE(placedAt, std::string::npos) << result.output;
    // ".song: " is 7 characters long, so the rest begins at the first number of "N of M notes
    // placed".
    const std::uint32_t placed = static_cast<std::uint32_t>(support::toInt(result.output.substr(placedAt + 7)));
    EXPECT_EQ(run(tonepress, {dir.file("busy.song"), "x"}).status, 0);
    const auto tracks = orgTracks(readFile(dir.file("busy.org")));
    std::uint32_t notes = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        SCOPED_TRACE(t);
        for (std::size_t i = 0; i < tracks[t].starts.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(tracks[t].starts[i - 1], tracks[t].starts[i]);
                // Strictly rising starts alone would still allow overlap. A note at step 8 with
                // length 4 lets the next one begin at step 12 at the earliest.
                EXPECT_LE(tracks[t].starts[i - 1] + static_cast<std::uint32_t>(tracks[t].lengths[i - 1]), tracks[t].starts[i]);
            }
            EXPECT_GE(tracks[t].lengths[i], 1);
            // Organya has 96 keys, 0 to 95, while the song asks for MIDI keys up to 119.
            EXPECT_LE(tracks[t].keys[i], 95);
        }
        notes += static_cast<std::uint32_t>(tracks[t].starts.size());
    }
    // The arranger's own count must match the notes found in the compiled file, so none may get
    // lost or doubled between the two programs.
    EXPECT_EQ(notes, placed);
    // The song holds 410 notes, 400 random ones and the chord of ten; this bound keeps the
    // arranger from meeting the checks above by dropping most of them.
    EXPECT_GT(placed, 350U);
}

}  // namespace

TEST(ScorewrightArrange, LoopTargetAndLoopMarkOptions) {
    testkit::TempDir dir;
    writeFile(dir.file("band.mid"), bandSong());
    // Bar 2 begins after four beats at 120 bpm: 2 s, step 8 of 250 ms.
    struct Case { std::vector<std::string> args; const char* start; const char* loopLine; };
    // At 120 bpm, 1 s is two beats, so bar 1 beat 3; 4 s is the 2 s of bar 1 plus two beats of 1
    // s, so bar 2 beat 3. The whole song runs to bar 3 beat 3, which is 2 s + 6 s = 8 s or step
    // 32, though the last note ends at 6 s.
    const Case cases[] = {
        {{"--loop", "2-"}, nullptr, "Loop: bar 2 to bar 3 beat 3 (--loop; end: the whole song)\n"},
        {{"--loop=1s-4s"}, "4", "Loop: bar 1 beat 3 to bar 2 beat 3 (--loop)\n"},
        {{"--no-loop-marks", "--target", "editor"}, "0", "Loop: bar 1 to bar 3 beat 3 (the whole song)\n"},
        {{"--target=game"}, "0", "Loop: bar 1 to bar 3 beat 3 (the whole song)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.push_back(dir.file("band.mid"));
        const auto result = run(scorewright, args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_NE(result.output.find(c.loopLine), std::string::npos) << result.output;
        EXPECT_TRUE(c.start == nullptr || readFile(dir.file("band.song")).find("StartingBeat = ") != std::string::npos);
    }
    struct Bad { std::vector<std::string> args; std::string problem; };
    // The first two problems depend on the song's length or bars and name the file; the others
    // concern the command line alone.
    const Bad bad[] = {
        {{"--loop", "99-"}, dir.file("band.mid") + ": --loop: the song ends at bar 3 (6.0 s)"},
        {{"--loop", "2-1"}, dir.file("band.mid") + ": --loop: the loop end does not come after its start"},
        {{"--loop", "x"}, "--loop takes START-END in bars (9-41, 9.3-41) or seconds (12.5s-70s), not \"x\""},
        {{"--loop"}, "--loop needs a value"},
        {{"--target", "nes"}, "--target takes game or editor, not \"nes\""},
        {{"--no-loop-marks=yes"}, "--no-loop-marks takes no value"},
        {{"--literal", "--loop", "1-2"}, "--steps-per-beat, --target, --loop and --no-loop-marks are for arranging, not --literal"},
        {{"--listing", "--target", "editor"}, "--listing writes nothing: it takes no --target, --loop or --no-loop-marks"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.problem);
        testkit::TempDir empty;
        writeFile(empty.file("band.mid"), bandSong());
        std::vector<std::string> args = c.args;
        // A lone --loop has to stay the last argument: a file name after it would be taken as its
        // value and the "needs a value" message would not appear.
        if (c.args.size() > 1 || c.args.front() != "--loop") args.push_back(empty.file("band.mid"));
        std::string problem = c.problem;
        const std::string name = dir.file("band.mid");
        // The table was filled with paths in the outer directory, but each case runs in a fresh
        // one, so a leading path is swapped for the one really passed.
        if (problem.rfind(name, 0) == 0) problem = empty.file("band.mid") + problem.substr(name.size());
        const auto result = run(scorewright, args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors.rfind("Scorewright: " + problem + "\nUsage: Scorewright", 0), 0U) << result.errors;
        EXPECT_EQ(empty.entries(), std::vector<std::string>{"band.mid"});
    }
}

TEST(ScorewrightArrange, ABadLoopMarkGivesANoteAndTheWholeSong) {
    testkit::TempDir dir;
    // A loop end marked before its start.
    const std::string events = smfbytes::meta(0, 0x06, "loopEnd") + smfbytes::meta(96, 0x06, "loopStart") +
                               smfbytes::event(0, {0x90, 60, 100}) + smfbytes::event(384, {0x80, 60, 0}) +
                               smfbytes::endOfTrack();
    // The end mark is at tick 0 and the start mark at tick 96, where the only note begins.
    writeFile(dir.file("marks.mid"), smfbytes::file(0, 96, {events}));
    const auto result = run(scorewright, {"-q", dir.file("marks.mid")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    // -q silences the report but not this note, and the status stays 0: a bad mark in the song is
    // not a reason to refuse it, unlike a bad --loop.
    EXPECT_EQ(result.errors, "Scorewright: " + dir.file("marks.mid") +
                                 ": the loop end mark is not after the loop start (loopStart/loopEnd markers): the whole "
                                 "song loops\n");
    EXPECT_NE(readFile(dir.file("marks.song")).find("StartingBeat = 0\r\r\n"), std::string::npos);
}

namespace {

// The Organya file Tonepress compiles from a song text, or "" when it fails.
std::string compiled(const testkit::TempDir& dir, const std::string& songName) {
    // The whole song name is kept, as in band.song.org, so that two songs in one directory compile
    // to separate files and a test can read the result again by name.
    const std::string org = dir.file(songName + ".org");
    const auto result = run(tonepress, {"-o", org, dir.file(songName)});
    // The ASSERT macros work only in functions returning void, so a failure is recorded here and
    // the caller carries on.
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    return readFile(org);
}

}  // namespace

TEST(ScorewrightArrange, PartOptionsShapeWhatIsArranged) {
    testkit::TempDir dir;
    writeFile(dir.file("band.mid"), bandSong());
    // Each call overwrites band.song and its compiled file, so anything read from disk afterwards
    // belongs to the latest call. It returns the report and the notes per track.
    const auto arranged = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"-o", dir.file("band.song"), dir.file("band.mid")});
        const auto result = run(scorewright, options);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        return std::pair{result.output, orgTracks(compiled(dir, "band.song"))};
    };
    const auto plain = arranged({}).second;
    // Both ends are included. Tracks 0 to 7 carry melody and 8 to 15 percussion, so the two ranges
    // show how a channel was treated.
    const auto countOn = [](const std::vector<OrgTrack>& tracks, std::size_t first, std::size_t last) {
        std::size_t count = 0;
        for (std::size_t t = first; t <= last; ++t) count += tracks[t].keys.size();
        return count;
    };
    ASSERT_EQ(countOn(plain, 0, 7), 8U);
    ASSERT_EQ(countOn(plain, 8, 15), 16U);
    for (const std::string transpose : {"--transpose=12", "--transpose"}) {
        SCOPED_TRACE(transpose);
        auto options = transpose == "--transpose" ? std::vector<std::string>{transpose, "12"} : std::vector<std::string>{transpose};
        const auto tracks = arranged(options).second;
        // The untransposed keys 16 to 23, each 12 higher; the drum tracks below must keep theirs,
        // since there a key does not stand for a melody pitch.
        EXPECT_EQ(tracks[0].keys, (std::vector<int>{28, 29, 30, 31, 32, 33, 34, 35}));
        for (std::size_t t = 8; t < 16; ++t) EXPECT_EQ(tracks[t].keys, plain[t].keys) << "track " << t + 1;
    }
    const auto muted = arranged({"--mute", "10"});
    // Muted notes leave the total as well, so the report says 8 of 8 and not 8 of 24. Channels are
    // numbered from 1 here: 10 is the 0x99 of the drum events.
    EXPECT_NE(muted.first.find(": 8 of 8 notes placed (100.0%)\n"), std::string::npos) << muted.first;
    EXPECT_EQ(countOn(muted.second, 8, 15), 0U);
    const auto kept = arranged({"--channels=10,12-16"});
    EXPECT_EQ(countOn(kept.second, 0, 7), 0U);
    EXPECT_EQ(countOn(kept.second, 8, 15), 16U);
    // The bass played as drums, the drums as melody.
    const auto swapped = arranged({"--drums", "1"});
    // --drums replaces the usual choice instead of adding to it: channel 10 loses its drum role,
    // and its 16 notes move to the melody tracks.
    EXPECT_EQ(countOn(swapped.second, 8, 15), 8U);
    EXPECT_EQ(countOn(swapped.second, 0, 7), 16U);
    EXPECT_EQ(countOn(arranged({"--drums", "none"}).second, 8, 15), 0U);
    // The option may be repeated and mixed in both spellings. The result is read from the file
    // because the wave is in the instrument entries, which orgTracks does not return.
    arranged({"--wave", "1=5", "--wave=2=7"});
    const std::string org = readFile(dir.file("band.song.org"));
    EXPECT_EQ(org[18 + 2], char(5));
}

// Each block has a comment line above it, which no reader takes for a setting or a note: the
// song text compiles to the same bytes without them, and a check finds nothing in it.
TEST(ScorewrightArrange, SignpostsLeaveTheOrganyaFileAsItWas) {
    for (const std::string target : {"game", "editor"}) {
        SCOPED_TRACE(target);
        testkit::TempDir dir;
        writeFile(dir.file("band.mid"), bandSong());
        ASSERT_EQ(run(scorewright, {"-q", "--target", target, dir.file("band.mid")}).status, 0);
        const std::string song = readFile(dir.file("band.song"));
        std::string stripped;
        std::int32_t signposts = 0;
        // Each piece keeps its line end, so joining the lines that are not signposts gives the
        // same text with nothing else changed.
        for (std::size_t from = 0, end; from < song.size(); from = end + 1) {
            end = song.find('\n', from);
            const std::string line = song.substr(from, end - from + 1);
            if (line.starts_with("# Track ")) ++signposts;
            else stripped += line;
        }
        EXPECT_EQ(signposts, 16);
        // The match runs on into "track {", which pins the signpost directly above the block it
        // describes.
        EXPECT_NE(song.find("\n# Track 1: channel 1 Electric Bass (finger); wave 91 (mellow clear)\r\r\ntrack {\r\r\n"),
                  std::string::npos);
        EXPECT_NE(song.find("\n# Track 9: channel 10 Standard kit: Bass Drum 1; "), std::string::npos);
        writeFile(dir.file("plain.song"), stripped);
        const std::string withSignposts = compiled(dir, "band.song");
        // 114 bytes is a file without any events. Without this check, two failed or empty
        // compilations would compare as equal below.
        EXPECT_GT(withSignposts.size(), 114U);
        EXPECT_EQ(withSignposts, compiled(dir, "plain.song"));
        // For the editors, the check says only that the game plays the drums otherwise.
        const auto check = run(tonepress, {"--check", dir.file("band.song")});
        if (target == "game") {
            EXPECT_EQ(check.status, 0);
            EXPECT_EQ(check.output + check.errors, "");
        }
        EXPECT_EQ(check.output.find("not read"), std::string::npos) << check.output;
    }
}
