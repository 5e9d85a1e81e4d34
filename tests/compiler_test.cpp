/*
 * Tests the song model, the Organya writer and the song text reader directly, without starting a
 * program. Text goes through Organya::fromString, which fills the settings and turns brace blocks
 * into tracks, or a single block goes through readTrack; other tests build the model with setters,
 * addNote and addRest. The result is read back through getters or as the hex text of toHex,
 * compared with bytes worked out by hand. The offsets used throughout follow the file layout: 18
 * header bytes, sixteen entries of 6 bytes, then from byte 114 the note arrays of each track in
 * turn.
 */
#include "compiler/Organya.h"
#include "tests/fixtures.h"
#include "tests/testkit.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

using compiler::Note;
using compiler::Organya;
using compiler::Track;

namespace {

using Values = std::vector<std::int32_t>;

// Sixteen instrument settings of one value.
std::array<std::int32_t, 16> sixteen(std::int32_t value) {
    std::array<std::int32_t, 16> values{};
    values.fill(value);
    return values;
}

// Hex text of bytes [offset, offset + count) of a song's file.
std::string fileBytes(const Organya& org, std::size_t offset, std::size_t count) {
    // Two hex digits stand for one byte, so byte 18 begins at character 36. The letter case is
    // that of toHex: the magic comes in lower case, the rest in upper case.
    return org.toHex().substr(2 * offset, 2 * count);
}

// A song read from text, the way the program fills it.
struct ReadSong {
    Organya org;
    // Reading replaces the constructor's settings even where the text has no line for them, so a
    // song read from "" differs from a new Organya.
    explicit ReadSong(const std::string& text) { org.fromString(text); }
};

// Takes the lines of a block without needing its braces, and starts from an empty track at beat 0.
Track readBlock(const std::string& block) {
    return Organya::readTrack(block, Track(0));
}

// A note cut down to single numbers, with the first volume and the first panning standing for
// their lists.
struct NoteFacts {
    std::int32_t pitch, length, start, volume, panning;
};

// Meant for notes with at least one volume and one panning value: at(0) throws std::out_of_range
// on an empty list.
std::vector<NoteFacts> factsOf(const Track& t) {
    std::vector<NoteFacts> facts;
    for (const Note& n : t.getNotes()) {
        facts.push_back({n.getPitch(), n.getLength(), n.getStartBeat(), n.getVolume().at(0), n.getPanning().at(0)});
    }
    return facts;
}

// ASSERT_EQ leaves this helper on a wrong count, which keeps the loop from indexing past expected.
// The calling test goes on after that, with the failure recorded.
void expectFacts(const Track& t, const std::vector<NoteFacts>& expected) {
    const auto facts = factsOf(t);
    ASSERT_EQ(facts.size(), expected.size());
    for (std::size_t i = 0; i < facts.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(facts[i].pitch, expected[i].pitch);
        EXPECT_EQ(facts[i].length, expected[i].length);
        EXPECT_EQ(facts[i].start, expected[i].start);
        EXPECT_EQ(facts[i].volume, expected[i].volume);
        EXPECT_EQ(facts[i].panning, expected[i].panning);
    }
}

// The writer's worked example: one note in track 1, loop start from beat 0, loop end measure 4.
Organya workedExample() {
    Organya org;
    org.setVersionChar('2');
    org.setTempo(125);
    org.setTimeSig(4, 4);
    // A starting measure of -1 makes the writer take the starting beat as it is instead of
    // multiplying measures.
    org.setStartingMeasure(-1);
    org.setStartingBeat(0);
    // The loop end becomes 4 * 4 * 4 = 64, written as 40 00 00 00.
    org.setEndingMeasure(4);
    org.setEndingBeat(0);
    Track first(0);
    first.addNote(36, 4, Values{200}, Values{6});
    org.addTrack(first);
    // The empty tracks bring the song to sixteen, the number the reader also fills up to.
    for (int i = 1; i < 16; ++i) org.addTrack(Track(0));
    return org;
}

// These are the constructor's own values, which hold for songs built with setters. The tests that
// add tracks by hand rely on the frequency of 1000, seen as E8 03 in the file.
TEST(SongModel, NewSongHasSixteenDefaultInstrumentSettingsAndNoTracks) {
    const Organya org;
    EXPECT_EQ(org.getFrequencies(), sixteen(1000));
    EXPECT_EQ(org.getInstruments(), sixteen(0));
    EXPECT_EQ(org.getPiValues(), (std::array<bool, 16>{}));
    EXPECT_TRUE(org.getTracks().empty());
}

// A track keeps a running position that each note and rest moves on by its length. getStartingBeat
// gives this position, the place of the next note, and not the beat the track began with.
TEST(SongModel, NotesAndRestsAreLaidEndToEnd) {
    Track t(5);
    t.addNote(60, 4, Values{200}, Values{6});
    t.addRest(2);
    t.addNote(62, 1, Values{100}, Values{3});
    // From beat 5 the first note runs to 9 and the rest to 11; the second note starts there and
    // ends at 12.
    expectFacts(t, {{60, 4, 5, 200, 6}, {62, 1, 11, 100, 3}});
    EXPECT_EQ(t.getStartingBeat(), 12);
    EXPECT_EQ(t.getLastNotePitch(), 62);

    Track back(0);
    back.addNote(60, 0, 1, 1);   // length 0: the next note starts on the same beat
    back.addNote(61, -3, 1, 1);  // a negative length moves the position back
    back.addRest(-2);
    back.addNote(62, 1, 1, 1);
    // The position goes 0, 0, -3, -5 and, after the last note, -4. The notes stay in the order
    // they were added although their beats run backwards.
    expectFacts(back, {{60, 0, 0, 1, 1}, {61, -3, 0, 1, 1}, {62, 1, -5, 1, 1}});
    EXPECT_EQ(back.getStartingBeat(), -4);

    // The position wraps at the 32-bit limit. A plain signed addition would be undefined behaviour
    // in C++, so the sum has to be made in a way that defines the wrap.
    Track wraps(INT32_MAX);
    wraps.addRest(1);
    EXPECT_EQ(wraps.getStartingBeat(), INT32_MIN);
}

// A rest moves the position but stores no note, so a track can be empty and still stand at beat 4.
TEST(SongModel, EmptyAndRestOnlyTracks) {
    Track t(0);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.getNotes().empty());
    t.addRest(4);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.getStartingBeat(), 4);
}

// Changing a list that came from a getter leaves the track or note as it was, and copies of a note
// do not share their value lists.
TEST(SongModel, CopiesHandedOutNeverChangeTheModel) {
    Track t(0);
    t.addNote(60, 4, Values{1, 2, 3}, Values{});
    auto notes = t.getNotes();
    notes.clear();
    EXPECT_EQ(t.getNotes().size(), 1u);

    const Note n = t.getNotes()[0];
    auto volume = n.getVolume();
    volume[0] = 99;
    EXPECT_EQ(n.getVolume(), (Values{1, 2, 3}));
    EXPECT_TRUE(n.getPanning().empty());

    Note copy = n;
    Note assigned;
    assigned = copy;
    // Replacing copy after it was assigned shows that assigned holds values of its own.
    copy = Note(1, 1, 1, false, Values{5}, Values{6});
    EXPECT_EQ(assigned.getVolume(), (Values{1, 2, 3}));
    EXPECT_EQ(copy.getVolume(), Values{5});
    EXPECT_EQ(copy.getPanning(), Values{6});
    EXPECT_TRUE(Note().getVolume().empty());
}

TEST(OrganyaWriter, WorkedExampleIs122BytesExactly) {
    // After the magic come tempo 125 as 7D 00, the time signature, loop start 0, loop end 64, and
    // the first entry with frequency 1000 and one note. The comparison minds letter case, so the
    // lower case of the magic is part of what is checked.
    std::string expected = "4f72672d3032" "7D00" "04" "04" "00000000" "40000000" "E80300000100";
    for (int i = 1; i < 16; ++i) expected += "E80300000000";
    expected += "00000000" "24" "04" "C8" "06";
    const Organya org = workedExample();
    EXPECT_EQ(org.toHex(), expected);
    // 122 bytes are 114 for header and entries plus 8 for one note, at two digits each.
    EXPECT_EQ(org.toHex().size(), 244u);
    EXPECT_EQ(org.toHex(), org.toHex());  // writing changes nothing
}

TEST(OrganyaWriter, BinaryFileHoldsTheBytesOfTheHexText) {
    testkit::TempDir dir;
    const Organya org = workedExample();
    // The result tests as false on success; on failure it carries the message compared in the next
    // check.
    EXPECT_FALSE(org.toBinaryFile(dir.file("out.org")));
    EXPECT_EQ(org.toBinaryFile(dir.file("no/such/out.org")).message, "Cannot write bytes to file: " + dir.file("no/such/out.org"));
    const std::string bytes = testkit::readFile(dir.file("out.org"));
    EXPECT_EQ(bytes.size(), 122u);
    std::string expectedHex = org.toHex();
    // hexOfBytes gives upper case throughout, so the 6 bytes of magic, 12 digits, are raised to
    // match.
    for (std::size_t i = 0; i < 12; ++i) expectedHex[i] = static_cast<char>(std::toupper(expectedHex[i]));
    EXPECT_EQ(fixtures::hexOfBytes(bytes), expectedHex);
    EXPECT_EQ(bytes.substr(0, 6), "Org-02");
}

// Even an empty text gives a complete file: header and sixteen entries with a note count of 0 and
// no note data. The count sits 4 bytes into each entry.
TEST(OrganyaWriter, SixteenEmptyTracksGive114Bytes) {
    const ReadSong song("");
    EXPECT_EQ(song.org.toHex().size(), 2u * 114);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(fileBytes(song.org, 18 + 6 * i + 4, 2), "0000");
}

TEST(OrganyaWriter, MissingTracksAreWrittenEmpty) {
    Organya none;
    // Nothing was added here, so it is the writer that supplies the sixteen entries.
    EXPECT_EQ(none.toHex().size(), 2u * 114);

    Organya few = workedExample();  // the same song with only its first track
    // This song holds one track where the other holds sixteen, fifteen of them empty. It also
    // leaves both beats unset; with starting measure -1 the beat is written as it is, so equal
    // bytes need its default to be 0.
    Organya one;
    one.setTempo(125);
    one.setTimeSig(4, 4);
    one.setStartingMeasure(-1);
    one.setEndingMeasure(4);
    Track first(0);
    first.addNote(36, 4, 200, 6);
    one.addTrack(first);
    EXPECT_EQ(one.toHex(), few.toHex());
}

// Each field is one byte and keeps the low 8 bits of its number: 300 is 0x12C and becomes 2C, 511
// becomes FF. The rule that turns length 0 into 1 looks at the whole number before the cut, which
// is why 256 still ends up as 00.
TEST(OrganyaWriter, NoteFieldsAreCutToTheirWidth) {
    struct Case { std::int32_t pitch, length, volume, panning; const char* bytes; };
    const Case cases[] = {
        {60, 0, 200, 6, "3C01C806"},      // length 0 is written as 1
        {60, 256, 200, 6, "3C00C806"},    // only a length of exactly 0 becomes 1
        {60, 257, 200, 6, "3C01C806"},
        {60, 300, 200, 6, "3C2CC806"},
        {60, -1, 200, 6, "3CFFC806"},
        {-1, 1, -1, -1, "FF01FFFF"},
        {256, 1, 256, 256, "00010000"},
        {INT32_MIN, INT32_MAX, 511, 257, "00FFFF01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.length));
        Organya org;
        Track t(0);
        t.addNote(c.pitch, c.length, Values{c.volume}, Values{c.panning});
        org.addTrack(t);
        EXPECT_EQ(org.toHex().size(), 2u * 122);
        // A single note's data begins at 114 with 4 bytes of position, so its four one-byte fields
        // start at 118.
        EXPECT_EQ(fileBytes(org, 118, 4), c.bytes);
    }
}

// A loop point is measure * bar * beat in 32 bits with wrap-around, except that measure -1 stands
// for the beat member. Start and end follow the same rule, so every case is set on both and
// checked at bytes 10 and 14.
TEST(OrganyaWriter, LoopPoints) {
    struct Case { std::int32_t bar, beat, measure, beatMember; const char* bytes; };
    // For measure -2 the product is -2 * 16 = -32, stored as E0 FF FF FF. In the last case
    // INT32_MAX * 2 is 2^32 - 2, stored as FE FF FF FF.
    const Case cases[] = {
        {4, 4, 0, 37, "00000000"},              // measure 0: the beat member is ignored
        {4, 4, -1, 37, "25000000"},             // -1 takes the beat member unchanged
        {4, 4, -1, -2, "FEFFFFFF"},
        {4, 4, -2, 37, "E0FFFFFF"},             // other negative measures are multiplied
        {3, 4, 255, 0, "F40B0000"},             // 255 * 3 * 4 = 3060
        {65536, 65536, 1, 0, "00000000"},       // 2^32 wraps to 0
        {INT32_MAX, 2, 1, 0, "FEFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.measure) + " " + std::to_string(c.bar));
        Organya org;
        org.setTimeSig(c.bar, c.beat);
        org.setStartingMeasure(c.measure);
        org.setStartingBeat(c.beatMember);
        org.setEndingMeasure(c.measure);
        org.setEndingBeat(c.beatMember);
        EXPECT_EQ(fileBytes(org, 10, 4), c.bytes);
        EXPECT_EQ(fileBytes(org, 14, 4), c.bytes);
    }
}

// Tempo and frequency keep 16 bits; the time signature numbers and the instrument keep 8. So 259
// is written as 03, -1 as FF and 300 as 2C.
TEST(OrganyaWriter, HeaderNumbersKeepTheirLowBits) {
    const ReadSong song("Tempo = 65661\nTimeSignature = 259/-1\nFrequency1 = 70000\nInstrument1 = 300\nPi3 = true\n");
    EXPECT_EQ(fileBytes(song.org, 6, 2), "7D00");          // 65661 = 0x1007D
    EXPECT_EQ(fileBytes(song.org, 8, 2), "03FF");
    EXPECT_EQ(fileBytes(song.org, 18, 4), "70112C00");    // 70000 = 0x11170; 300 = 0x12C
    // Entry n, counted from 0, starts at 18 + 6 * n with its pi flag 3 bytes in, which gives 18 +
    // 12 + 3 = 33 for the third track and 27 for the second.
    EXPECT_EQ(fileBytes(song.org, 33, 1), "01");          // pi flag of the third track
    EXPECT_EQ(fileBytes(song.org, 27, 1), "00");
}

TEST(OrganyaWriter, NotesAreWrittenInListOrderArrayByArray) {
    Organya org;
    Track t(10);
    t.addNote(50, 2, 100, 1);
    // Takes the position from 12 back to 0, so the second note lies before the first in time and
    // shows that the writer does not sort.
    t.addRest(-12);
    t.addNote(51, 3, 101, 2);
    org.addTrack(Track(0));
    org.addTrack(t);
    // The count of 2 is in the second entry. The empty first track adds nothing to the note area,
    // so the arrays of t begin right at 114.
    EXPECT_EQ(fileBytes(org, 24 + 4, 2), "0200");
    // Both positions come first, then both pitches, lengths, volumes and pannings, rather than one
    // note after the other.
    EXPECT_EQ(org.toHex().substr(2 * 114), "0A00000000000000" "3233" "0203" "6465" "0102");
    EXPECT_EQ(t.toHex(), org.toHex().substr(2 * 114));
    EXPECT_EQ(Track(0).toHex(), "");
}

TEST(OrganyaWriter, OnlyTheFirstSixteenTracksAreWritten) {
    std::string sixteen, seventeen;
    for (int i = 0; i < 16; ++i) sixteen += "{c" + std::to_string(i % 10) + "}";
    seventeen = sixteen + "{c5:4}";
    // The reader keeps the seventeenth track, and it is the writer that leaves it out.
    EXPECT_EQ(ReadSong(seventeen).org.getTracks().size(), 17u);
    EXPECT_EQ(ReadSong(seventeen).org.toHex(), ReadSong(sixteen).org.toHex());
}

TEST(OrganyaWriter, AnyVersionGivesTheSameMagic) {
    EXPECT_EQ(ReadSong("OrgVersion = 3\n").org.toHex().substr(0, 12), "4f72672d3032");
}

// 65537 is 0x10001, so the field shows 1 while all the note data is still written. toHex does not
// apply the limit of 65535; toBinaryFile does.
TEST(OrganyaWriter, NoteCountFieldKeepsTheLow16Bits) {
    Organya org;
    Track t(0);
    for (int i = 0; i < 65537; ++i) t.addNote(60, 1, 200, 6);
    org.addTrack(t);
    EXPECT_EQ(fileBytes(org, 22, 2), "0100");
    EXPECT_EQ(org.toHex().size(), 2u * (114 + 8 * 65537));
}

// Each volume or panning value after the first needs an entry on a following beat, with pitch FF,
// meaning unchanged, and length 1. A note gets no more entries than its length, and a list that
// runs out is filled with FF.
TEST(OrganyaWriter, NoteWithSeveralVolumesSpreadsOverFollowingBeats) {
    Organya org;
    Track t(7);
    t.addNote(60, 5, Values{10, 20, 30}, Values{1});  // three values: its entry and two more
    t.addNote(62, 2, Values{40, 50, 60}, Values{});   // the length allows one more entry only
    t.addNote(64, 1, Values{}, Values{});             // no values: one entry, both "unchanged"
    org.addTrack(t);
    // The notes give 3, 2 and 1 entries. They start on beats 7, 12 and 14, because the track moves
    // on by the note's length, not by its number of entries.
    EXPECT_EQ(fileBytes(org, 22, 2), "0600");  // the count counts entries, not notes
    EXPECT_EQ(org.toHex().substr(2 * 114),
              "07000000" "08000000" "09000000" "0C000000" "0D000000" "0E000000"  // positions
              "3CFFFF" "3EFF" "40"                                               // pitches
              "050101" "0201" "01"                                               // lengths
              "0A141E" "2832" "FF"                                               // volumes
              "01FFFF" "FFFF" "FF");                                             // panning
    EXPECT_EQ(t.entryCount(), 6u);
}

// The count field has 16 bits, so 65535 is the largest number it can hold. The middle track is
// empty to show that the message numbers tracks by their place, counted from 1.
TEST(OrganyaWriter, TrackOfMoreThan65535EntriesIsRefusedBeforeWriting) {
    testkit::TempDir dir;
    Organya org;
    Track full(0), over(0);
    for (int i = 0; i < 65535; ++i) full.addNote(60, 1, 200, 6);
    over = full;
    over.addNote(60, 1, 200, 6);
    org.addTrack(full);
    org.addTrack(Track(0));
    org.addTrack(over);
    EXPECT_EQ(org.toBinaryFile(dir.file("big.org")).message, "Track 3 holds 65536 notes; an Organya track holds at most 65535.");
    // The check comes before the file is opened for writing, so a refused song leaves no file
    // behind.
    EXPECT_FALSE(testkit::exists(dir.file("big.org")));

    Organya fits;
    fits.addTrack(full);
    EXPECT_FALSE(fits.toBinaryFile(dir.file("fits.org")));
    // Exactly 65535 entries still pass, which pins the limit from below.
    EXPECT_EQ(testkit::readFile(dir.file("fits.org")).size(), 114u + 8 * 65535);
}

// The second and the fourth block are both too long, and the message names the earlier one. The
// text takes the reader's path, so reading itself sets no limit on notes.
TEST(OrganyaWriter, FirstTrackOverTheLimitIsNamedAndNothingIsWritten) {
    std::string text;
    for (const int notes : {10, 70000, 10, 66000}) {
        text += "{\n";
        for (int i = 0; i < notes; ++i) text += "c5 : 1 : 200 : 6\n";
        text += "}\n";
    }
    testkit::TempDir dir;
    const ReadSong song(text);
    EXPECT_EQ(song.org.toBinaryFile(dir.file("out.org")).message,
              "Track 2 holds 70000 notes; an Organya track holds at most 65535.");
    EXPECT_TRUE(dir.entries().empty());
}


// The reader takes CR, LF and CR LF as line ends, and CR CR LF merely adds blank lines, which it
// skips. The header has no blocks, so the sixteen tracks come from filling up.
TEST(SongHeader, ConverterHeaderValues) {
    for (const std::string lineEnd : {"\r\n", "\n", "\r", "\r\r\n"}) {
        SCOPED_TRACE(testkit::hex(lineEnd));
        const ReadSong song(fixtures::converterHeader(lineEnd));
        const Organya& org = song.org;
        EXPECT_EQ(org.getVersionChar(), '2');
        EXPECT_EQ(org.getTempo(), 128);
        EXPECT_EQ(org.getTimeSigBar(), 4);
        EXPECT_EQ(org.getTimeSigBeat(), 4);
        EXPECT_EQ(org.getStartingMeasure(), 0);
        EXPECT_EQ(org.getEndingMeasure(), 255);
        EXPECT_EQ(org.getStartingBeat(), 0);
        EXPECT_EQ(org.getEndingBeat(), 4080);
        EXPECT_EQ(org.getFrequencies(), sixteen(1000));
        EXPECT_EQ(org.getInstruments(), sixteen(0));
        EXPECT_EQ(org.getPiValues(), (std::array<bool, 16>{}));
        EXPECT_EQ(org.getTracks().size(), 16u);
    }
}

// A key that is not found gives the text "ERROR", which reads as 0 wherever a number is wanted and
// as false for a pi flag.
TEST(SongHeader, MissingKeysTakeTheirDefaults) {
    const ReadSong song("track {\nc5\n}\n");
    const Organya& org = song.org;
    EXPECT_EQ(org.getVersionChar(), 'E');  // from the "ERROR" of a missing key
    EXPECT_EQ(org.getTempo(), 0);
    EXPECT_EQ(org.getTimeSigBar(), 0);
    // With no "/" in the value the beat stays at 4, while the bar is read from "ERROR" and becomes
    // 0.
    EXPECT_EQ(org.getTimeSigBeat(), 4);
    EXPECT_EQ(org.getStartingMeasure(), 0);
    EXPECT_EQ(org.getEndingMeasure(), 0);
    EXPECT_EQ(org.getStartingBeat(), 0);
    EXPECT_EQ(org.getEndingBeat(), 0);
    EXPECT_EQ(org.getFrequencies(), sixteen(0));  // the constructor's 1000 does not survive
    EXPECT_EQ(org.getInstruments(), sixteen(0));
    EXPECT_EQ(org.getPiValues(), (std::array<bool, 16>{}));
}

// A setting is the first line in the whole text that begins with the key, whatever its letter
// case. Its value is what follows "=" with spaces taken out, read as far as it is a number and
// held at the 32-bit limit.
TEST(SongHeader, TempoLinesAsWritten) {
    struct Case { const char* text; std::int32_t tempo; };
    const Case cases[] = {
        {"Tempo=128\n", 128},
        {"tempo = 1 2 8\n", 128},
        {"TEMPO = 128\n", 128},
        {"  Tempo = 128\n", 0},               // the key must start the line
        {"Tempo 128\n", 0},                   // no "=": the value is "tempo128"
        {"Tempo = 90\nTempo = 120\n", 90},    // the first line counts
        {"\n\n\r\rTempo = 77\r", 77},
        {"Tempox = 5\n", 5},                  // a prefix match
        {"Tempo = 12x\n", 12},
        {"Tempo = x12\n", 0},
        {"Tempo = -1\n", -1},
        {"Tempo = \t7\n", 7},
        {"Tempo = 99999999999\n", INT32_MAX},
        {"track {\nc5\n}\nTempo = 140\n", 140},  // settings may follow the blocks
        {"track {\nTempo = 150\n}\n", 150},      // and even stand inside one
        {"Tempo", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.text));
        EXPECT_EQ(ReadSong(c.text).org.getTempo(), c.tempo);
    }
}

TEST(SongHeader, FirstMatchingLineWinsForNumberedKeys) {
    // Keys match by prefix, so "frequency1" already fits the line of Frequency10, and that line
    // comes first here. Writing the keys in rising order, as converterHeader does, keeps 1 from
    // taking the value of 10 to 16.
    const ReadSong above("Frequency10 = 500\nFrequency1 = 1000\n");
    EXPECT_EQ(above.org.getFrequencies()[0], 500);
    EXPECT_EQ(above.org.getFrequencies()[9], 500);
    const ReadSong inOrder("Frequency1 = 1000\nFrequency10 = 500\nInstrument16 = 7\nInstrument1 = 3\n");
    EXPECT_EQ(inOrder.org.getFrequencies()[0], 1000);
    EXPECT_EQ(inOrder.org.getFrequencies()[9], 500);
    EXPECT_EQ(inOrder.org.getInstruments()[0], 7);  // "instrument1" is a prefix of "Instrument16"
    EXPECT_EQ(inOrder.org.getInstruments()[15], 7);
}

// The flag is set when the value, without spaces and in lower case, is exactly "true" or "1". A
// tab is not taken out, so it spoils the match, though it does no harm in front of a number.
TEST(SongHeader, PiFlags) {
    struct Case { const char* value; bool flag; };
    const Case cases[] = {{"true", true}, {"TRUE", true},  {" t r u e ", true}, {"1", true},
                          {"yes", false}, {"2", false},    {"false", false},    {"", false},
                          {"01", false},  {"true1", false}, {"\ttrue", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ReadSong song(std::string("Pi3 =") + c.value + "\n");
        EXPECT_EQ(song.org.getPiValues()[2], c.flag);
        // Guards against the line for Pi3 being taken for Pi1.
        EXPECT_FALSE(song.org.getPiValues()[0]);
    }
}

// The value is split at "/" and its first two parts are used. An empty part reads as 0, but a
// missing second part leaves the beat at 4.
TEST(SongHeader, TimeSignatures) {
    struct Case { const char* text; std::int32_t bar, beat; };
    const Case cases[] = {
        {"TimeSignature = 4/4\n", 4, 4},  {"TimeSignature = 3/4/2\n", 3, 4}, {"TimeSignature = 4/\n", 4, 0},
        {"TimeSignature = /4\n", 0, 4},   {"TimeSignature = 6 / 8\n", 6, 8}, {"TimeSignature = 3\n", 3, 4},
        {"TimeSignature = x\n", 0, 4},    {"", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadSong song(c.text);
        EXPECT_EQ(song.org.getTimeSigBar(), c.bar);
        EXPECT_EQ(song.org.getTimeSigBeat(), c.beat);
    }
}

// The first character of the value counts. Values are put in lower case before they are used, so X
// comes back as x, and an empty value gives the zero character.
TEST(SongHeader, VersionCharacter) {
    EXPECT_EQ(ReadSong("OrgVersion = X\n").org.getVersionChar(), 'x');
    EXPECT_EQ(ReadSong("OrgVersion =\n").org.getVersionChar(), '\0');
    EXPECT_EQ(ReadSong("OrgVersion = 2\n").org.getVersionChar(), '2');
}

TEST(SongHeader, LoopSettings) {
    const ReadSong song("StartingMeasure = -1\nStartingBeat = 37\nEndingMeasure = 2\nEndingBeat = 9\n"
                        "TimeSignature = 4/4\n");
    EXPECT_EQ(song.org.getStartingMeasure(), -1);
    EXPECT_EQ(song.org.getStartingBeat(), 37);
    EXPECT_EQ(song.org.getEndingMeasure(), 2);
    EXPECT_EQ(song.org.getEndingBeat(), 9);
    // Measure -1 takes beat 37, which is 0x25. The end is 2 * 4 * 4 = 32, which is 0x20, and its
    // beat of 9 plays no part.
    EXPECT_EQ(fileBytes(song.org, 10, 8), "2500000020000000");
}

TEST(TrackBlocks, ConverterBlockWithItsLineEnds) {
    for (const std::string lineEnd : {"\r\n", "\r\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testkit::hex(lineEnd));
        const std::string text = fixtures::joinLines(
            {"track {", "C5 : 4 : 200 : 6", "R : 2 : 200 : 6", "Eb5 : 1 : 200 : 6", "}"}, lineEnd);
        const ReadSong song(text);
        const Track& t = song.org.getTracks()[0];
        // The rest holds beats 4 and 5, so Eb5 starts at 6 and the track ends at 7. With CR CR LF
        // the blank lines in between must not count as rests.
        expectFacts(t, {{60, 4, 0, 200, 6}, {63, 1, 6, 200, 6}});
        EXPECT_EQ(t.getStartingBeat(), 7);
        EXPECT_EQ(song.org.getTracks().size(), 16u);
    }
}

// The first character gives the note, each # or b between it and the last adds or takes a
// semitone, and the last character gives the octave as its code less that of "0", times 12. So bb4
// is 48 + 11 - 1 = 58.
TEST(TrackBlocks, PitchSymbols) {
    struct Case { const char* symbol; std::int32_t pitch; };
    // The octave rule holds for any last character: c10 has octave 0, and in c# the # is itself
    // the octave, (35 - 48) * 12 = -156. A letter that is no note name counts as c, and r5 is a
    // note because only a bare r is a rest.
    const Case cases[] = {
        {"c0", 0},   {"c5", 60},   {"c#5", 61},  {"eb5", 63},   {"a4", 57},  {"cb5", 59},  {"bb4", 58},
        {"b#4", 60}, {"c##5", 62}, {"c10", 0},   {"C5", 60},    {"EB5", 63}, {"h5", 60},   {"r5", 60},
        {"c#", -156}, {"c", 51 * 12}, {"d9", 110}, {"c x#5", 61}, {"g-5", 67}, {"f5", 65},   {"e5", 64},
        {"g#9", 116}, {"\t5", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const Track t = readBlock(std::string(c.symbol) + ":2");
        ASSERT_EQ(t.getNotes().size(), 1u);
        EXPECT_EQ(t.getNotes()[0].getPitch(), c.pitch);
    }
}

// Stops at 119 because the octave is one character: 120 would be written C10 and read back as 0.
TEST(TrackBlocks, ConverterSymbolsReadBack) {
    static const char* const names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    for (int v = 0; v < 120; ++v) {
        const Track t = readBlock(std::string(names[v % 12]) + std::to_string(v / 12) + " : 1 : 200 : 6");
        ASSERT_EQ(t.getNotes().size(), 1u);
        EXPECT_EQ(t.getNotes()[0].getPitch(), v) << names[v % 12] << v / 12;
    }
}

// The fields are pitch, length, volume and panning, and those left out are 1, 200 and 6. A field
// that is there but empty or not a number reads as 0 instead. More than four fields, or no pitch
// symbol, drop the line and leave the position alone.
TEST(TrackBlocks, FieldsAndDefaults) {
    struct Case { const char* line; std::vector<NoteFacts> notes; std::int32_t endBeat; };
    // Spaces are taken out inside numbers too, so "1 6" is 16. The search for "track" comes before
    // that, which is why "tr ack" passes as a note, with the code of k, 107, as its octave.
    const Case cases[] = {
        {"c5", {{60, 1, 0, 200, 6}}, 1},
        {"c5:4", {{60, 4, 0, 200, 6}}, 4},
        {"c5:4:100", {{60, 4, 0, 100, 6}}, 4},
        {"c5 : 4 : 100 : 12", {{60, 4, 0, 100, 12}}, 4},
        {"C 5 : 1 6 : - 3 : + 7", {{60, 16, 0, -3, 7}}, 16},
        {"c5:", {{60, 0, 0, 200, 6}}, 0},          // an empty field reads as 0
        {"c5:x:y:z", {{60, 0, 0, 0, 0}}, 0},
        {"c5 : 0", {{60, 0, 0, 200, 6}}, 0},
        {"c5:4:100:12:0", {}, 0},                  // five fields: ignored
        {"c5::::", {}, 0},
        {":4:200:6", {}, 0},                       // no pitch symbol: ignored
        {":", {}, 0},
        {"r", {}, 1},
        {"r:8", {}, 8},
        {"R : 8 : 200 : 6", {}, 8},
        {"r:8:1:2:3", {}, 0},
        {"r:-3", {}, -3},
        {"r:", {}, 0},
        {"r:99999999999", {}, INT32_MAX},
        {"track c5:4", {}, 0},                     // "track" or "{" anywhere: skipped
        {"c5:4 TRACK", {}, 0},
        {"c5:4{", {}, 0},
        {"tr ack", {{(107 - 48) * 12, 1, 0, 200, 6}}, 1},  // spaces break the word "track"
        {"   ", {}, 0},
        {"\t", {{(9 - 48) * 12, 1, 0, 200, 6}}, 1},           // a tab is not blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.line));
        const Track t = readBlock(c.line);
        expectFacts(t, c.notes);
        EXPECT_EQ(t.getStartingBeat(), c.endBeat);
    }
}

TEST(TrackBlocks, SkippedLinesDoNotMoveThePosition) {
    // The two beats of c5 bring e5 to beat 2, whatever blank or malformed lines lie between them.
    // After e5 and the rest of 2 the last note starts at 5.
    const Track t = readBlock("\n c5:2 \n\n   \nc5:4:100:12:0\n:3\nE5 : 1\r\n\r\nr:2\rd5");
    expectFacts(t, {{60, 2, 0, 200, 6}, {64, 1, 2, 200, 6}, {62, 1, 5, 200, 6}});
}

// The notes already in the given track are kept and the new ones follow from its position, 11
// here. The line that holds "}" ends the reading as a whole, so even the d5 written in front of
// the brace is left out.
TEST(TrackBlocks, ReaderStartsAtTheTracksBeatAndStopsAtAClosingBrace) {
    Track start(10);
    start.addNote(1, 1, 1, 1);
    const Track t = Organya::readTrack("c5:2\nd5:1}\ne5:1\n", start);
    expectFacts(t, {{1, 1, 10, 1, 1}, {60, 2, 11, 200, 6}});
    EXPECT_EQ(t.getStartingBeat(), 13);
}

// Each "}" closes one track, whether or not a "{" stands before it, and text after the last "}"
// gives none. The reader then fills up with empty tracks to sixteen.
TEST(TrackBlocks, BlocksBecomeTracksInTextOrder) {
    struct Case { const char* text; std::vector<std::size_t> noteCounts; };
    const Case cases[] = {
        {"", {}},
        {"no braces at all c5:4\n", {}},
        {"{c5}{c5\nd5}{c5\nd5\ne5}", {1, 2, 3}},
        {"track {\nc5\n}\n}\ntrack {\nd5\ne5\n}\n", {1, 0, 2}},  // a stray "}" gives an empty track
        {"}}{c5}", {0, 0, 1}},
        {"{c5}{d5\ne5", {1}},                                    // "{" without "}" ends the reading
        {"{c5 { d5}", {0}},                                      // the line holding "{" is skipped
        {"{c5\n{ \nd5}", {2}},
        {"{}", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::hex(c.text));
        const ReadSong song(c.text);
        const auto& tracks = song.org.getTracks();
        ASSERT_EQ(tracks.size(), 16u);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i + 1));
            EXPECT_EQ(tracks[i].getNotes().size(), i < c.noteCounts.size() ? c.noteCounts[i] : 0u);
            // The notes in these cases have no length field and last 1 beat each, so the end beat
            // equals the number of notes.
            EXPECT_EQ(tracks[i].getStartingBeat(), static_cast<std::int32_t>(i < c.noteCounts.size() ? c.noteCounts[i] : 0));
        }
    }
}

// Filling up to sixteen does not limit the number of blocks, so all 100 are kept. In each, d#4 is
// 48 + 3 = 51 and starts at beat 3, after the note of 2 and the rest of 1.
TEST(TrackBlocks, ManyBlocksGiveAsManyTracks) {
    std::string text;
    for (int block = 0; block < 100; ++block) text += "track {\nc5:2\nR:1\nd#4:1:50:3\n}\n";
    const ReadSong song(text);
    ASSERT_EQ(song.org.getTracks().size(), 100u);
    for (const Track& t : song.org.getTracks()) {
        expectFacts(t, {{60, 2, 0, 200, 6}, {51, 1, 3, 50, 3}});
        EXPECT_EQ(t.getStartingBeat(), 4);
    }
}

// The first block ends at beat 8, and the second must not go on from there.
TEST(TrackBlocks, EveryBlockStartsAtBeatZero) {
    const ReadSong song("{c5:4\nd5:4}{e5:2}");
    expectFacts(song.org.getTracks()[1], {{64, 2, 0, 200, 6}});
}

TEST(SongToOrganya, TwoNoteExampleGives130Bytes) {
    const std::string onDisk = fixtures::exampleSongOnDisk();
    // What the text-mode reader hands over: CR LF read as LF, so CR CR LF arrives as CR LF.
    std::string textMode;
    for (std::size_t i = 0; i < onDisk.size(); ++i) {
        // Drops a CR only when an LF comes right after it, so of CR CR LF one CR goes and CR LF is
        // left.
        if (onDisk[i] == '\r' && i + 1 < onDisk.size() && onDisk[i + 1] == '\n') continue;
        textMode.push_back(onDisk[i]);
    }
    // The song must give the same bytes with and without that translation, since the extra CR only
    // makes blank lines.
    for (const std::string& text : {textMode, onDisk}) {
        const ReadSong song(text);
        EXPECT_EQ(song.org.toHex(), fixtures::exampleOrgHex());
        EXPECT_EQ(song.org.toHex().size(), 2u * 130);
    }
}

// Writes the two-note example with changed letter case, odd spacing, missing spaces around "=" and
// every kind of line end, and expects the same file. The keys keep their order, as the numbered
// ones match by prefix.
TEST(SongToOrganya, MixedCaseSpacesAndLineEnds) {
    const std::string text =
        "ORGVERSION=2\r\nTEMPO = 1 2 8\rtimesignature=4/4\n\n\nSTARTINGMEASURE = 0\r\n"
        "EndingMeasure=255\nStartingBeat=0\nEndingBeat=4080\n";
    std::string perTrack;
    for (int n = 1; n <= 16; ++n) {
        perTrack += "FREQUENCY" + std::to_string(n) + "=1000\r\nINSTRUMENT" + std::to_string(n) + " = 0\rPI" +
                    std::to_string(n) + "= FALSE\n";
    }
    // The block lines hold blank lines and spaces inside "c 5" and "2 0 0", and the rest has no
    // volume or panning. None of this may move a note: the second one still starts at beat 3.
    const std::string block = "  TRACK  {\r\n\r\n c 5:2:200:6\n\nr : 1\r\rD5:4 : 2 0 0:6 \r\n}\r\n";
    EXPECT_EQ(ReadSong(text + perTrack + block).org.toHex(), fixtures::exampleOrgHex());
}

}  // namespace
