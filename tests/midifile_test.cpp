/*
 * Checks readSmf, which turns the bytes of a Standard MIDI File into an SmfFile, and toListing,
 * which turns that into tab-separated text. The tests build their input with the smfbytes helpers,
 * then pass it through decode when it must be accepted or through refusal when the exact reason
 * matters. Ticks are compared as absolute times within a track, although the input gives deltas.
 * The later tests share one two-track file, whose listing is checked in full and whose bytes are
 * then cut short and altered.
 */
#include "converter/Midi.h"
#include "converter/MidiFile.h"
#include "converter/SmfListing.h"
#include "tests/smfbytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>

using namespace converter;
using namespace smfbytes;

namespace {

// The file in data, which is kept for the rest of the tests: the events' payloads lie in it.
SmfFile decode(const std::string& data) {
    // A deque leaves its existing elements in place when it grows at the end, so payloads of files
    // decoded earlier stay valid. A vector could move its strings, and with them the bytes of
    // short ones.
    static std::deque<std::string> files;
    SmfFile smf;
    std::string reason;
    // Not ASSERT_TRUE, because Google Test's fatal assertions need a function returning void.
    // After a failure the caller still gets smf, so the tests check sizes before they index into
    // it.
    EXPECT_TRUE(readSmf(files.emplace_back(data), smf, reason)) << reason;
    EXPECT_EQ(reason, "");
    return smf;
}

std::string refusal(const std::string& data) {
    // The bytes need not be kept here: smf dies with this function and only the reason, a string
    // of its own, is returned.
    SmfFile smf;
    std::string reason;
    EXPECT_FALSE(readSmf(data, smf, reason));
    return reason;
}

// The tick is the absolute one, not the delta, and the status still has the channel in its low
// four bits.
void expectChannelEvent(const SmfEvent& e, std::uint32_t tick, int status, int data1, int data2) {
    EXPECT_EQ(e.tick, tick);
    EXPECT_EQ(e.status, status);
    EXPECT_EQ(e.data1, data1);
    EXPECT_EQ(e.data2, data2);
    EXPECT_FALSE(hasPayload(e));
}

TEST(ReadSmf, FormatZeroOneTrackEveryEventKind) {
    // The deltas 0, 10, 0, 0, 0, 0, 5, 3 add up to the ticks 0, 10, 10, 10, 10, 10, 15, 18
    // expected below. Each status uses a different channel, apart from the first two, so a lost
    // low nibble would show.
    const std::string body = event(0, {0x90, 60, 100}) + event(10, {0x80, 60, 64}) + event(0, {0xA1, 61, 5}) +
                             event(0, {0xB2, 7, 90}) + event(0, {0xC3, 12}) + event(0, {0xD4, 33}) +
                             event(5, {0xEF, 0x00, 0x40}) + endOfTrack(3);
    const SmfFile smf = decode(file(0, 96, {body}));
    EXPECT_EQ(smf.format, 0);
    EXPECT_EQ(smf.division, 96);
    ASSERT_EQ(smf.tracks.size(), 1u);
    const auto& ev = smf.tracks[0].events;
    ASSERT_EQ(ev.size(), 8u);
    expectChannelEvent(ev[0], 0, 0x90, 60, 100);
    expectChannelEvent(ev[1], 10, 0x80, 60, 64);
    expectChannelEvent(ev[2], 10, 0xA1, 61, 5);
    expectChannelEvent(ev[3], 10, 0xB2, 7, 90);
    expectChannelEvent(ev[4], 10, 0xC3, 12, 0);  // one data byte: the second stays 0
    expectChannelEvent(ev[5], 10, 0xD4, 33, 0);
    expectChannelEvent(ev[6], 15, 0xEF, 0x00, 0x40);
    EXPECT_EQ(ev[7].tick, 18u);
    EXPECT_EQ(ev[7].status, 0xFF);
    EXPECT_EQ(ev[7].metaType, 0x2F);
}

TEST(ReadSmf, FormatsOneAndTwoKeepTracksInFileOrder) {
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        const SmfFile smf = decode(file(format, 480,
                                        {meta(0, 0x51, bytes({0x07, 0xA1, 0x20})) + endOfTrack(),
                                         event(7, {0x91, 1, 2}) + endOfTrack(1), event(9, {0x92, 3, 4}) + endOfTrack(2)}));
        EXPECT_EQ(smf.format, format);
        ASSERT_EQ(smf.tracks.size(), 3u);
        EXPECT_EQ(smf.tracks[0].events[0].metaType, 0x51);
        // Payloads have their own index, separate from that of the events: channel events add
        // none, while a meta event adds one even when it is empty. That is why the next track,
        // with a note and its end, has just one.
        ASSERT_EQ(smf.tracks[0].payloads.size(), 2u);  // the tempo's, and the end of the track's
        EXPECT_EQ(smf.tracks[0].payloads[0], bytes({0x07, 0xA1, 0x20}));
        EXPECT_EQ(smf.tracks[1].payloads.size(), 1u);
        expectChannelEvent(smf.tracks[1].events[0], 7, 0x91, 1, 2);
        expectChannelEvent(smf.tracks[2].events[0], 9, 0x92, 3, 4);
        EXPECT_EQ(smf.tracks[2].events[1].tick, 11u);  // ticks count from each track's own start
    }
}

TEST(ReadSmf, RunningStatusCarriesOverNotesAndMetaEvents) {
    // 90 3C 64 | 3E 64 (running) | meta | 3C 00 (still running after the meta) | C0 05 | 06 (running, one byte)
    const std::string body = event(0, {0x90, 0x3C, 0x64}) + event(1, {0x3E, 0x64}) + meta(0, 0x01, "x") +
                             event(2, {0x3C, 0x00}) + event(0, {0xC0, 5}) + event(0, {6}) + endOfTrack();
    // The events are copied out. A reference would dangle, since the SmfFile that decode returns
    // is gone at the end of this statement.
    const auto ev = decode(file(0, 96, {body})).tracks[0].events;
    ASSERT_EQ(ev.size(), 7u);
    expectChannelEvent(ev[1], 1, 0x90, 0x3E, 0x64);
    // The meta event at index 2 has left 0x90 in force. Its tick is 1 + 0 + 2 = 3, so the meta
    // event's delta counts too.
    expectChannelEvent(ev[3], 3, 0x90, 0x3C, 0x00);
    expectChannelEvent(ev[5], 3, 0xC0, 6, 0);
}

TEST(ReadSmf, VariableLengthDeltaTimes) {
    // The smallest and largest values that take one, two, three and four bytes, at seven bits a
    // byte: 0x7F is the last to fit in one, 0x80 the first to need two.
    const std::uint32_t deltas[] = {0, 0x7F, 0x80, 0x3FFF, 0x4000, 0x1FFFFF, 0x200000, 0x0FFFFFFF};
    std::string body;
    for (std::uint32_t d : deltas) body += event(d, {0xB0, 1, 2});
    EXPECT_EQ(vlq(0x0FFFFFFF), bytes({0xFF, 0xFF, 0xFF, 0x7F}));
    // 0x80 is 1 * 128 + 0, so the groups are 1 and 0, and the first has its top bit set to say
    // that another follows: 81 00.
    EXPECT_EQ(vlq(0x80), bytes({0x81, 0x00}));
    const auto ev = decode(file(0, 96, {body})).tracks[0].events;
    // The body has no end-of-track event, and the reader adds none, so there is one event for each
    // delta.
    ASSERT_EQ(ev.size(), std::size(deltas));
    std::uint32_t tick = 0;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(deltas[i]);
        tick += deltas[i];
        EXPECT_EQ(ev[i].tick, tick);
    }
    // A VLQ may carry leading 0x80 groups: 80 80 00 is 0.
    EXPECT_EQ(decode(file(0, 96, {bytes({0x80, 0x80, 0x00, 0xB0, 1, 2})})).tracks[0].events[0].tick, 0u);
}

TEST(ReadSmf, MetaAndSysexPayloadsOfAnyLength) {
    // The lengths sit on both sides of the points where the length field grows: 127 fits in one
    // byte, 128 to 16383 take two, 16384 and 70000 take three.
    for (std::size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u}) {
        SCOPED_TRACE(length);
        std::string data(length, '\0');
        // The cast wraps the values, so the longer payloads hold bytes with the top bit set, such
        // as 0x86 at i = 19. The reader has to go by the length and not take these for status
        // bytes.
        for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i * 7 + 1);
        const std::string body = meta(0, 0x7F, data) + sysex(1, 0xF0, data) + sysex(2, 0xF7, data) +
                                 event(0, {0x90, 1, 1}) + endOfTrack();
        // The track is copied out of the temporary SmfFile, so the reference to its events on the
        // next line stays valid.
        const SmfTrack track = decode(file(0, 96, {body})).tracks[0];
        const auto& ev = track.events;
        ASSERT_EQ(ev.size(), 5u);
        EXPECT_EQ(ev[0].status, 0xFF);
        EXPECT_EQ(ev[0].metaType, 0x7F);
        EXPECT_EQ(ev[1].status, 0xF0);
        EXPECT_EQ(ev[2].status, 0xF7);
        EXPECT_EQ(ev[2].tick, 3u);
        // Five events but four payloads: the note at index 3 has none, so the end of the track is
        // event 4 and payload 3.
        ASSERT_EQ(track.payloads.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(track.payloads[i], data);
        EXPECT_EQ(track.payloads[3], "");  // the end of the track's
        expectChannelEvent(ev[3], 3, 0x90, 1, 1);
    }
}

TEST(ReadSmf, DivisionIsKeptRaw) {
    // Ticks per quarter note, and SMPTE: -25 frames per second (0xE7), 40 ticks per frame.
    for (int division : {1, 96, 0x7FFF, 0xE728, 0xE850, 0xE304, 0xE2FF}) {
        SCOPED_TRACE(division);
        // The comparison is between ints, so a division read as a signed 16-bit number would fail:
        // 0xE728 must come back as 59176, not as a negative value.
        EXPECT_EQ(decode(file(1, division, {endOfTrack()})).division, division);
    }
}

TEST(ReadSmf, ToleratesWhatCarefulWritersLeaveAround) {
    const std::string one = event(0, {0x90, 60, 1}) + endOfTrack();
    struct Case { const char* name; std::string data; std::size_t events; };
    // The number is the count of events in the last track, including an end-of-track event where
    // there is one. Reading stops at that event, so padding behind it adds nothing, and a track
    // chunk without it simply ends with its bytes. The garbage string is given its length of 10
    // because it begins with zero bytes, which would otherwise end it at once.
    const Case cases[] = {
        {"unknown chunks before, between and after tracks",
         header(1, 2, 96) + chunk("XFIH", "abc") + track(one) + chunk("MTxx", "") + track(one) + chunk("junk", "z"), 2},
        {"bytes after the last track", file(0, 96, {one}) + std::string("\0\0\0garbage", 10), 2},
        {"a header longer than six bytes", chunk("MThd", be16(0) + be16(1) + be16(96) + "extra") + track(one), 2},
        {"padding after the end of the track", file(0, 96, {one + bytes({0, 0, 0xFF, 0xFF})}), 2},
        {"no end-of-track event", file(0, 96, {event(0, {0x90, 60, 1})}), 1},
        {"an empty track chunk", file(0, 96, {""}), 0},
        {"an end-of-track event with data", file(0, 96, {meta(4, 0x2F, "ab")}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SmfFile smf = decode(c.data);
        // Must stop the test on failure, as back() on an empty vector is undefined.
        ASSERT_FALSE(smf.tracks.empty());
        EXPECT_EQ(smf.tracks.back().events.size(), c.events);
    }
}

TEST(ReadSmf, LongestTrackIsTheLargestSigned32BitTick) {
    std::string body;
    // Eight of the longest deltas make 8 * 268435455 = 2147483640 ticks. An end of track 7 later
    // lands exactly on 2147483647, and one 8 later is a tick too far.
    for (int i = 0; i < 8; ++i) body += event(0x0FFFFFFF, {0xB0, 0, 0});
    const std::string longest = body + endOfTrack(7);
    EXPECT_EQ(decode(file(0, 96, {longest})).tracks[0].events.back().tick, 2147483647u);
    EXPECT_EQ(refusal(file(0, 96, {body + endOfTrack(8)})), "track chunk 1: longer than 2147483647 ticks");
}

TEST(ReadSmf, RefusesInvalidFilesWithTheReason) {
    // Four bytes long, at 22 to 25, so an event placed after it starts at byte 26.
    const std::string note = event(0, {0x90, 60, 100});
    // The first track body starts at byte 22: 14 bytes of header chunk, 8 of track chunk header.
    struct Case { std::string data; const char* reason; };
    // Offsets count from 0 at the start of the file, not of the chunk. A misplaced byte is
    // reported at its own position, but an event that runs out of its chunk at the position of its
    // delta time. In the last case the third track's body starts at 14 + (8 + 4) + (8 + 8) + 8 =
    // 50; its delta is there and the stray 0x50 at 51. A delta of 80 80 80 80 00 is refused for
    // its five bytes, though its value is 0.
    const Case cases[] = {
        {"", "does not begin with MThd"},
        {"MTrk" + be32(0), "does not begin with MThd"},
        {"MThd", "truncated header chunk"},
        {"MThd" + bytes({0, 0, 0}), "truncated header chunk"},
        {chunk("MThd", be16(0) + be16(1) + "\x60"), "bad header length 5"},
        {"MThd" + be32(6) + be16(0) + be16(1), "truncated header chunk: declares 6 bytes, 4 remain"},
        {"MThd" + be32(0xFFFFFFFF) + be16(0) + be16(1) + be16(96), "truncated header chunk: declares 4294967295 bytes, 6 remain"},
        {header(3, 1, 96) + track(""), "unknown format 3"},
        {header(1, 0, 96), "the header declares no tracks"},
        {header(0, 2, 96) + track("") + track(""), "format 0 with 2 tracks"},
        {header(1, 1, 0) + track(""), "zero ticks per quarter note"},
        {header(1, 1, 0xE700) + track(""), "zero ticks per SMPTE frame"},
        {header(1, 1, 0xE128) + track(""), "unknown SMPTE frame rate 0xE1"},
        {header(1, 1, 0x8028) + track(""), "unknown SMPTE frame rate 0x80"},
        {header(1, 1, 96), "missing track chunk 1 of 1"},
        {header(1, 3, 96) + track("") + chunk("XYZW", "") + track(""), "missing track chunk 3 of 3"},
        {header(1, 2, 96) + track("") + "MTr", "truncated chunk header at byte 22"},
        {header(1, 2, 96) + track("") + "MTrk" + be16(0), "truncated chunk header at byte 22"},
        {header(1, 1, 96) + "MTrk" + be32(100) + "abcd", "truncated track chunk 1: declares 100 bytes, 4 remain"},
        {header(1, 2, 96) + track("") + "MTrk" + be32(0xFFFFFFFF), "truncated track chunk 2: declares 4294967295 bytes, 0 remain"},
        {header(1, 1, 96) + "XYZW" + be32(9) + "abc", "truncated chunk at byte 14: declares 9 bytes, 3 remain"},
        {file(0, 96, {event(0, {0x3C, 0x40})}), "track chunk 1: data byte 0x3C at byte 23 where a status byte is needed"},
        {file(0, 96, {meta(0, 1, "") + event(0, {0x3C, 0x40})}),
         "track chunk 1: data byte 0x3C at byte 27 where a status byte is needed"},
        {file(0, 96, {event(0, {0x90, 0x3C, 0x90})}), "track chunk 1: status byte 0x90 at byte 25 where a data byte is needed"},
        {file(0, 96, {event(0, {0xC0, 0xFF})}), "track chunk 1: status byte 0xFF at byte 24 where a data byte is needed"},
        {file(0, 96, {bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1})}),
         "track chunk 1: delta time at byte 22 is longer than 4 bytes"},
        {file(0, 96, {bytes({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00})}),
         "track chunk 1: length at byte 25 is longer than 4 bytes"},
        {file(0, 96, {bytes({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})}),
         "track chunk 1: length at byte 24 is longer than 4 bytes"},
        {file(0, 96, {event(0, {0xF2, 0, 0})}), "track chunk 1: unexpected status byte 0xF2 at byte 23"},
        {file(0, 96, {event(0, {0xF8})}), "track chunk 1: unexpected status byte 0xF8 at byte 23"},
        {file(0, 96, {note + event(0, {0x90, 0x3C})}), "track chunk 1: event at byte 26 runs past the end of the chunk"},
        {file(0, 96, {note + bytes({0x81})}), "track chunk 1: event at byte 26 runs past the end of the chunk"},
        {file(0, 96, {note + bytes({0x00})}), "track chunk 1: event at byte 26 runs past the end of the chunk"},
        {file(0, 96, {bytes({0x00, 0xFF})}), "track chunk 1: event at byte 22 runs past the end of the chunk"},
        {file(0, 96, {bytes({0x00, 0xFF, 0x01, 0x81})}), "track chunk 1: event at byte 22 runs past the end of the chunk"},
        {file(0, 96, {bytes({0x00, 0xFF, 0x01, 0x03, 'a', 'b'})}), "track chunk 1: event at byte 22 runs past the end of the chunk"},
        {file(0, 96, {bytes({0x00, 0xF7, 0x81, 0x00}) + std::string(127, 'x')}),
         "track chunk 1: event at byte 22 runs past the end of the chunk"},
        // The payload runs on into the next chunk: the chunk bounds it, not the file.
        {header(1, 2, 96) + track(bytes({0x00, 0xF0, 0x05, 1})) + track(endOfTrack()),
         "track chunk 1: event at byte 22 runs past the end of the chunk"},
        {file(1, 96, {endOfTrack(), note + endOfTrack(), event(0, {0x50})}),
         "track chunk 3: data byte 0x50 at byte 51 where a status byte is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The whole text is compared, so rewording a message in the reader means changing it in
        // the table too.
        EXPECT_EQ(refusal(c.data), c.reason);
    }
}

// A two-track file with everything the listing must skip or keep: a tempo, a controller
// between notes, a note-off written as a note-on of velocity 0 under running status, a
// note-off with a release velocity, a sysex, and a drum track on channel 10.
std::string twoTrackFile() {
    // Absolute ticks: tempo and first note at 0, controller at 96, note end at 480, second note at
    // 720 and its end at 1680, end of track at 1920. The event {62, 80} has no status of its own
    // and takes over 0x90.
    const std::string melody = meta(0, 0x51, bytes({0x07, 0xA1, 0x20})) + event(0, {0x90, 60, 100}) +
                               event(96, {0xB0, 7, 90}) + event(384, {0x90, 60, 0}) + event(240, {62, 80}) +
                               event(960, {0x80, 62, 64}) + endOfTrack(240);
    // Absolute ticks: 120, sysex at 150, then 180 for the rest. The low nibble 9 is channel 10
    // when counting from 1, and the last pair {38, 0} runs on under 0x99 as a note-off.
    const std::string drums = event(120, {0x99, 36, 110}) + sysex(30, 0xF0, bytes({0x7E, 0xF7})) +
                              event(30, {0x89, 36, 0}) + event(0, {0x99, 38, 90}) + event(0, {38, 0}) + endOfTrack();
    return file(1, 480, {melody, drums});
}

TEST(ToListing, GoldenTextOfTwoTracks) {
    // delTime is the distance from the previous listed line, so the time of skipped events is
    // carried on: 96 + 384 gives 480 across the controller, and 30 + 30 gives 60 across the sysex.
    // cumTime starts again from 0 with the second track. The channel is printed counting from 0.
    EXPECT_EQ(toListing(decode(twoTrackFile())),
              "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
              "0\t0\tnon\t60\t100\t0\tna\n"
              "480\t480\tnoff\t60\t0\t0\tna\n"
              "720\t240\tnon\t62\t80\t0\tna\n"
              "1680\t960\tnoff\t62\t64\t0\tna\n"
              "1920\t240\tend\tna\tna\tna\tna\n"
              "120\t120\tnon\t36\t110\t9\tna\n"
              "180\t60\tnoff\t36\t0\t9\tna\n"
              "180\t0\tnon\t38\t90\t9\tna\n"
              "180\t0\tnoff\t38\t0\t9\tna\n"
              "180\t0\tend\tna\tna\tna\tna\n");
}

TEST(ToListing, TracksWithoutNotesGiveAnEndLine) {
    // A chunk with no bytes has no end-of-track event, yet still gets its end line, at 0. In the
    // other track the skipped name's delta is kept: 50 + 25 = 75.
    EXPECT_EQ(toListing(decode(file(1, 96, {"", meta(50, 0x03, "name") + endOfTrack(25)}))),
              "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n"
              "0\t0\tend\tna\tna\tna\tna\n"
              "75\t75\tend\tna\tna\tna\tna\n");
    EXPECT_EQ(toListing(SmfFile()), "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n");
}

TEST(ToListing, ListingReaderKeepsTheTimeOfEveryTrack) {
    // A controller between two notes is left out of the listing, and the second track's first
    // note starts 96 ticks after its track's start: the rests come out as 96 ticks (1 unit).
    const std::string first = event(0, {0x90, 60, 90}) + event(192, {60, 0}) + event(48, {0xB0, 1, 2}) +
                              event(48, {0x90, 62, 90}) + event(96, {62, 0}) + event(0, {64, 90}) +
                              event(96, {64, 0}) + event(0, {65, 90}) + event(96, {65, 0}) + event(0, {67, 90}) +
                              event(96, {67, 0}) + endOfTrack(24);
    // The note is ended by a real note-off here, while the first track uses note-ons of velocity
    // 0; both must give a length. 192 ticks at 96 a unit make the 2 of C4.
    const std::string second = meta(0, 0x03, "Bass") + event(96, {0x91, 48, 90}) + event(192, {0x81, 48, 0}) +
                               endOfTrack();
    Midi midi;
    midi.fromString(toListing(decode(file(1, 96, {first, second}))));
    const std::string line = " : 200 : 6\r\n";
    // In the first track the gap between the notes is 48 + 48 = 96 ticks around the controller,
    // hence R : 1. The 24 ticks between the last note and the end of the track give no line.
    EXPECT_EQ(songText(midi.getTracks()),
              songHeader() + "track {\r\n" + "C5 : 2" + line + "R : 1" + line + "D5 : 1" + line + "E5 : 1" + line +
                  "F5 : 1" + line + "G5 : 1" + line + "}\r\n" + "track {\r\n" + "R : 1" + line + "C4 : 2" + line +
                  "}\r\n");
}

TEST(ReadSmf, EveryCutOfAValidFileIsRefused) {
    const std::string whole = twoTrackFile();
    // Stops one short of the full size, since the whole file is valid. The test relies on the file
    // ending with its last declared track: with spare bytes after it, a cut among those would
    // still decode.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_NE(refusal(whole.substr(0, size)), "");
    }
}

TEST(ReadSmf, AnyChangedByteGivesADecodeOrAReason) {
    // Each byte of a valid file set to a few telling values: the reader either decodes the
    // file or names a reason; it never reads out of bounds (checked by the sanitizer build).
    const std::string whole = twoTrackFile();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        for (int value : {0x00, 0x7F, 0x80, 0xFF}) {
            // Declared before smf and alive until the end of the pass, because the payloads that
            // toListing may meet lie in these bytes.
            std::string changed = whole;
            changed[i] = static_cast<char>(value);
            // Both are new for each value: a reason left from an earlier refusal would make a good
            // decode look like a failure.
            SmfFile smf;
            std::string reason;
            const bool ok = readSmf(changed, smf, reason);
            EXPECT_EQ(ok, reason.empty()) << "byte " << i << " = " << value;
            // The text is dropped; the call is there to run the listing over decoded files with
            // odd contents.
            if (ok) toListing(smf);
        }
    }
}

}  // namespace
