// Scorewright on Standard MIDI Files, as whole processes: conversion by the listing rules
// (--literal), --listing, refusals, and the shipped example through both programs.

#include "converter/MidiFile.h"
#include "converter/SmfListing.h"
#include "support/fileio.h"
#include "tests/fixtures.h"
#include "tests/smfbytes.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace smfbytes;
using fixtures::fatal;
using testkit::readFile;
using testkit::run;
using testkit::writeFile;

namespace {

// Builds small MIDI files in memory, runs the programs on them as child processes, and compares
// exit status, both output streams and the files left in a temporary folder. Expected listings
// come from calling readSmf and toListing in the test process, so a run is checked against the
// library's own decoding, with a few literal lines to pin the format itself. The last test goes on
// to the second program, and organyaPitches decodes the binary result for comparison with the
// note-ons of the source. Folder contents are compared as complete lists, so a stray file fails a
// test too.
const std::string scorewright = SCOREWRIGHT_PATH;

// Legato notes of one length on one channel: one status byte, running status after it, and
// note-offs written as note-ons of velocity 0.
std::string legato(int channel, std::initializer_list<int> pitches, std::uint32_t length, std::uint32_t delay) {
    std::string out;
    for (int pitch : pitches) {
        // An empty out marks the first note, the only one that carries the delay and the status
        // byte. Later notes start at delta 0, right where the previous one ended, and rely on the
        // status still being in force, so nothing may be inserted between these events.
        out += out.empty() ? event(delay, {0x90 | channel, pitch, 100}) : event(0, {pitch, 100});
        out += event(length, {pitch, 0});
    }
    return out;
}

// Two melodic tracks and a drum track on channel 10, with a tempo and a controller that the
// listing leaves out.
std::string smallSong() {
    // The controller sets running status 0xB0, which does no harm because legato opens with a
    // status byte of its own. At 96 ticks per quarter note the first track holds quarters, the
    // second halves, and the third eighths that begin after an eighth of silence.
    return file(1, 96,
                {meta(0, 0x51, bytes({0x07, 0xA1, 0x20})) + event(0, {0xB0, 7, 90}) +
                     legato(0, {60, 62, 64, 65, 67, 69}, 96, 0) + endOfTrack(),
                 legato(1, {48, 43, 48, 43, 45, 41}, 192, 0) + endOfTrack(),
                 legato(9, {36, 38, 36, 38, 36, 38}, 48, 48) + endOfTrack()});
}

// The helper returns a value, so it can't use ASSERT_TRUE. A decoding failure is recorded with its
// reason and the listing is still built from whatever smf holds.
std::string listingOf(const std::string& smfBytes) {
    converter::SmfFile smf;
    std::string reason;
    EXPECT_TRUE(converter::readSmf(smfBytes, smf, reason)) << reason;
    return converter::toListing(smf);
}

TEST(ScorewrightMidi, LiteralConvertsAMidiFileExactlyAsItsListing) {
    testkit::TempDir dir;
    writeFile(dir.file("tune.mid"), smallSong());
    writeFile(dir.file("same.txt"), listingOf(smallSong()));
    for (const char* name : {"tune.mid", "same.txt"}) {
        SCOPED_TRACE(name);
        const auto result = run(scorewright, {"--literal", dir.file(name)});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
    }
    const std::string song = readFile(dir.file("tune.song"));
    EXPECT_NE(song.find("C5 : 1 : 200 : 6"), std::string::npos);
    // Both inputs go through separate runs, and the whole song texts must match, so neither the
    // input's name nor its format may show in the output.
    EXPECT_EQ(song, readFile(dir.file("same.song")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"same.song", "same.txt", "tune.mid", "tune.song"}));
}

TEST(ScorewrightMidi, RewriteOptionLeavesAMidiFileAsItIs) {
    // Bytes that the text-mode rewrite would change: CR CR, CR LF, LF and 0x1A.
    const std::string song = file(0, 96, {sysex(0, 0xF0, bytes({0x0D, 0x0D, 0x0D, 0x0A, 0x0A, 0x1A, 0xF7})) +
                                          legato(0, {60, 62}, 96, 0) + endOfTrack()});
    testkit::TempDir dir;
    writeFile(dir.file("tune.mid"), song);
    const auto result = run(scorewright, {"--literal", "-r", dir.file("tune.mid")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readFile(dir.file("tune.mid")), song);
    EXPECT_NE(readFile(dir.file("tune.song")).find("C5 : 1 : 200 : 6"), std::string::npos);
}

TEST(ScorewrightMidi, ListingOptionPrintsTheListingAndWritesNothing) {
    testkit::TempDir dir;
    writeFile(dir.file("tune.mid"), smallSong());
    const auto result = run(scorewright, {"--listing", dir.file("tune.mid")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, listingOf(smallSong()));
    // These lines are spelled out because the comparison above uses toListing for its expected
    // value and would not notice a change in the format.
    const std::string firstLines = "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
                                   "0\t0\tnon\t60\t100\t0\tna\n"
                                   "96\t96\tnoff\t60\t0\t0\tna\n";
    EXPECT_EQ(result.output.substr(0, firstLines.size()), firstLines);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.mid"}));
}

TEST(ScorewrightMidi, ListingOptionShowsAListingFileAsTheTextModeReaderGivesIt) {
    // The input is read once, unchanged, and a listing gets the text-mode reading afterwards.
    const std::string listings[] = {"", "cumTime\tdelTime\tevent\r\n0\t0\tnon\t60\t1\t0\tna",
                                    "a\r\r\nb\rc\r\n\r\n", "before\x1A\r\nafter", "\x1A", "MThx\n", "MTh",
                                    "\r", "x\n\n"};
    // "MThx" and "MTh" come close to the "MThd" that opens a MIDI file, yet must still be read as
    // listings. The trace is in hex because several inputs consist of control characters.
    for (const std::string& listing : listings) {
        SCOPED_TRACE(testkit::hex(listing));
        testkit::TempDir dir;
        writeFile(dir.file("tune.txt"), listing);
        const auto result = run(scorewright, {"--listing", dir.file("tune.txt")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, support::fileToStr(dir.file("tune.txt")));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tune.txt"}));
    }
}

TEST(ScorewrightMidi, RefusesAnInvalidMidiFileAndWritesNothing) {
    const std::string song = smallSong();
    struct Case { std::string data; const char* reason; };
    // The reasons follow from the byte counts. The drum track has 4 bytes for its first note-on, 5
    // * 3 for the others, 6 * 3 for the note-offs and 4 for the end of track, 41 in all, so
    // cutting one leaves 40. In the last case the 14-byte header and 8-byte track header put the
    // delta time at byte 22 and the stray data byte at 23, counted from 0.
    const Case cases[] = {
        {song.substr(0, song.size() - 1), "truncated track chunk 3: declares 41 bytes, 40 remain"},
        {header(1, 2, 96) + track(endOfTrack()), "missing track chunk 2 of 2"},
        {"MThd", "truncated header chunk"},
        {file(0, 96, {bytes({0x00, 0x40, 0x40})}), "track chunk 1: data byte 0x40 at byte 23 where a status byte is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        testkit::TempDir dir;
        writeFile(dir.file("bad.mid"), c.data);
        writeFile(dir.file("bad.song"), "kept");
        const std::string report = fatal("Not a valid MIDI file: " + dir.file("bad.mid") + " (" + c.reason + ")");
        for (const char* mode : {"--arrange", "--literal", "--listing"}) {
            const auto result = run(scorewright, {mode, dir.file("bad.mid")});
            EXPECT_EQ(result.status, 1);
            // With --listing, standard output carries the data: the report goes to standard error.
            const bool listing = std::string(mode) == "--listing";
            EXPECT_EQ(result.output, listing ? "" : report);
            EXPECT_EQ(result.errors, listing ? report : "");
        }
        // Checked after all three modes have run in the same folder, so an overwrite by one of
        // them is caught here.
        EXPECT_EQ(readFile(dir.file("bad.song")), "kept");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.mid", "bad.song"}));
    }
}

TEST(ScorewrightMidi, ListingOptionErrors) {
    testkit::TempDir dir;
    auto result = run(scorewright, {"--listing", dir.file("missing.mid")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, fatal("Cannot read file: " + dir.file("missing.mid")) + "Reason: no such file\n");
    result = run(scorewright, {"--listing"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the usage text free to change.
    EXPECT_EQ(result.errors.rfind("Scorewright: no file named\nUsage: Scorewright", 0), 0u) << result.errors;
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ScorewrightMidi, HelpDescribesMidiInput) {
    const auto result = run(scorewright, {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("--listing"), std::string::npos);
    EXPECT_NE(result.output.find("boss_theme.midi -> boss_theme.song"), std::string::npos);
    EXPECT_EQ(result.errors, "");
    // The file named here does not exist; asking for help must win before any input is opened.
    const auto shortHelp = run(scorewright, {"-h", "tune.mid"});
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.output, result.output);
    EXPECT_EQ(shortHelp.errors, "");
}

// Goes from the last byte down to the first, so E8 03 gives 0x03E8 = 1000. The caller must make
// sure that at + width lies within data, and width may be at most 4.
std::uint32_t littleEndian(const std::string& data, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(data[at + i]);
    return value;
}

// The pitches of each of the sixteen tracks of an Organya file, in note order.
std::vector<std::vector<int>> organyaPitches(const std::string& org) {
    constexpr std::size_t headerSize = 114;
    std::vector<std::vector<int>> tracks(16);
    // This size check also covers the count reads below, the last of which ends at byte 113.
    // Malformed data gives an empty result rather than sixteen empty tracks, so it can't pass for
    // a file without notes.
    if (org.size() < headerSize || org.substr(0, 6) != "Org-02") return {};
    std::size_t at = headerSize;
    for (std::size_t t = 0; t < 16; ++t) {
        const std::size_t count = littleEndian(org, 18 + 6 * t + 4, 2);
        if (org.size() < at + 8 * count) return {};
        // Notes are stored by column: 4 bytes of position per note, then one byte each of pitch,
        // length, volume and panning. With 2 notes at byte 114 the positions fill 114 to 121, the
        // pitches are at 122 and 123, and the next track starts at 130.
        for (std::size_t n = 0; n < count; ++n) tracks[t].push_back(static_cast<std::uint8_t>(org[at + 4 * count + n]));
        at += 8 * count;
    }
    if (at != org.size()) return {};
    return tracks;
}

TEST(ScorewrightMidi, LiteralExampleTuneReachesAnOrganyaFileWithTheNotesOfAllItsTracks) {
    testkit::TempDir dir;
    const std::string tune = readFile(std::string(EXAMPLES_DIR) + "/tune.mid");
    writeFile(dir.file("tune.mid"), tune);
    ASSERT_EQ(run(scorewright, {"--literal", dir.file("tune.mid")}).status, 0);
    ASSERT_EQ(run(TONEPRESS_PATH, {dir.file("tune.song"), "x"}).status, 0);

    // Every track of the file that holds notes became one Organya track with its notes in order.
    converter::SmfFile smf;
    std::string reason;
    ASSERT_TRUE(converter::readSmf(tune, smf, reason)) << reason;
    std::vector<std::vector<int>> expected;
    for (const auto& track : smf.tracks) {
        std::vector<int> pitches;
        // A note-on of velocity 0 is a note-off and is left out. The low four bits of the status
        // are the channel, so masking them takes in the drums on channel 10 as well.
        for (const auto& e : track.events)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0) pitches.push_back(e.data1);
        // Tracks without notes are skipped because they take up no Organya track; keeping them
        // would shift the later ones.
        if (!pitches.empty()) expected.push_back(pitches);
    }
    ASSERT_EQ(expected.size(), 3u);  // melody, bass, drums
    // Pads with empty tracks to the sixteen that organyaPitches returns, after the count of tracks
    // with notes has been checked.
    expected.resize(16);
    EXPECT_EQ(organyaPitches(readFile(dir.file("tune.org"))), expected);
}

}  // namespace
