// The converter's model and listing reader: note symbols, channel tracks and their normalisation,
// the listing scan, and the song text written for the channel tracks.

#include "converter/Midi.h"
#include "converter/MidiTrack.h"
#include "converter/Note.h"
#include "converter/SongText.h"
#include "support/StrTools.h"
#include "tests/fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using converter::Midi;
using converter::MidiTrack;
using converter::Note;

namespace {

Note note(std::int32_t value, std::int32_t length, std::int32_t start = 0) {
    return Note(value, length, start, false);
}

Note rest(std::int32_t length) {
    return Note(0, length, -1, true);
}

std::vector<std::int32_t> lengths(const MidiTrack& track, std::int32_t chan) {
    std::vector<std::int32_t> result;
    for (const Note& n : track.getChannel(chan)) result.push_back(n.getLength());
    return result;
}

// Cells joined by tabs into one line ended by "\n".
std::string line(std::initializer_list<const char*> cells) {
    std::string text;
    for (const char* cell : cells) {
        if (!text.empty()) text += '\t';
        text += cell;
    }
    return text + "\n";
}

const std::string headerLine = line({"cumTime", "delTime", "event", "pitch", "vel", "chan", "value"});

using fixtures::exampleListing;

std::vector<MidiTrack> read(const std::string& text) {
    Midi midi;
    midi.fromString(text);
    return midi.getTracks();
}

// The track block of one channel track, as it stands in a song text.
std::string block(const MidiTrack& track) {
    converter::SongText song{converter::SongSettings{}};
    const std::size_t headerSize = song.text().size();
    track.toText(song);
    return song.text().substr(headerSize);
}

// The block lines between "track {" and "}" of a one-track listing, joined by "|".
std::string blockLines(const MidiTrack& track) {
    std::string text = block(track);
    text = support::replaceAll(text, "track {\r\n", "");
    text = support::replaceAll(text, "}\r\n", "");
    text = support::replaceAll(text, " : 200 : 6\r\n", "|");
    return text;
}

TEST(NoteSymbol, NamesAndOctaves) {
    struct Case { std::int32_t value; const char* symbol; };
    const Case cases[] = {{0, "C0"},    {59, "B4"},   {60, "C5"},    {61, "C#5"},  {62, "D5"},
                          {63, "Eb5"},  {64, "E5"},   {65, "F5"},    {66, "F#5"},  {67, "G5"},
                          {68, "G#5"},  {69, "A5"},   {70, "Bb5"},   {71, "B5"},   {119, "B9"},
                          {120, "C10"}, {127, "G10"}, {-1, "B-1"},   {-12, "C-1"}, {-13, "B-2"},
                          {INT32_MIN, "E-178956971"}, {INT32_MAX, "G178956970"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(note(c.value, 1).getSymbol(), c.symbol);
    }
    EXPECT_EQ(Note(60, 4, -1, true).getSymbol(), "R");
    EXPECT_EQ(rest(3).getSymbol(), "R");
}

TEST(NoteSymbol, EqualsIgnoresRestFlag) {
    EXPECT_TRUE(Note(0, 4, -1, true).equals(Note(0, 4, -1, false)));
    EXPECT_FALSE(note(60, 4, 0).equals(note(60, 4, 1)));
    EXPECT_FALSE(note(60, 4, 0).equals(note(61, 4, 0)));
    EXPECT_FALSE(note(60, 4, 0).equals(note(60, 2, 0)));
}

TEST(MidiTrack, NewTrackIsEmptyAndPassesChangeNothing) {
    MidiTrack track;
    EXPECT_EQ(track.length(), 0);
    track.changeNoteLengths();
    track.changeNoteLengthsAgain();
    EXPECT_EQ(track.length(), 0);
    EXPECT_EQ(block(track), "track {\r\n}\r\n");
}

TEST(MidiTrack, ChannelsOutsideTheSixteenAreNeverTouched) {
    MidiTrack track;
    for (const std::int32_t chan : {-1, 16, 100, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(chan);
        track.addToChannel(chan, note(60, -1));
        const Note ended = track.modifyLastNoteWithPitch(chan, 60, 10);
        EXPECT_TRUE(ended.equals(Note(-1, -1, -1, false)));
        EXPECT_TRUE(track.getChannel(chan).empty());
    }
    EXPECT_EQ(track.length(), 0);
    track.addToChannel(15, note(60, -1));
    EXPECT_EQ(track.length(), 1);
}

TEST(MidiTrack, NoteOffEndsTheLatestEntryOfThatValue) {
    MidiTrack track;
    track.addToChannel(0, note(60, -1, 0));
    track.addToChannel(0, note(60, -1, 100));  // overlapping note of the same pitch
    track.addToChannel(0, note(62, -1, 150));
    Note ended = track.modifyLastNoteWithPitch(0, 60, 300);
    EXPECT_TRUE(ended.equals(note(60, 200, 100)));
    ended = track.modifyLastNoteWithPitch(0, 60, 400);  // the later note again; the first keeps -1
    EXPECT_TRUE(ended.equals(note(60, 300, 100)));
    EXPECT_EQ(lengths(track, 0), (std::vector<std::int32_t>{-1, 300, -1}));

    // No entry of that value: nothing changes, the all -1 entry comes back.
    EXPECT_TRUE(track.modifyLastNoteWithPitch(0, 61, 500).equals(Note(-1, -1, -1, false)));
    EXPECT_TRUE(track.modifyLastNoteWithPitch(1, 60, 500).equals(Note(-1, -1, -1, false)));
    EXPECT_EQ(lengths(track, 0), (std::vector<std::int32_t>{-1, 300, -1}));

    // A rest has value 0: a note-off for pitch 0 after it ends the rest (time minus -1).
    track.addToChannel(2, rest(50));
    track.modifyLastNoteWithPitch(2, 0, 700);
    EXPECT_EQ(lengths(track, 2), (std::vector<std::int32_t>{701}));

    // Values outside the MIDI pitches are found the same way.
    track.addToChannel(3, note(-7, -1, 10));
    track.addToChannel(3, note(1000, -1, 20));
    track.addToChannel(3, note(-7, -1, 30));
    EXPECT_TRUE(track.modifyLastNoteWithPitch(3, -7, 35).equals(note(-7, 5, 30)));
    EXPECT_TRUE(track.modifyLastNoteWithPitch(3, 1000, 40).equals(note(1000, 20, 20)));
    EXPECT_EQ(lengths(track, 3), (std::vector<std::int32_t>{-1, 20, 5}));
}

TEST(MidiTrack, BuilderMakesTheTrackThatTheSameCallsMake) {
    std::mt19937 random(7);
    converter::TrackBuilder builder;
    for (int round = 0; round < 2; ++round) {  // the builder serves a second track as well
        SCOPED_TRACE(round);
        MidiTrack track;
        for (int call = 0; call < 2000; ++call) {
            const auto chan = static_cast<std::int32_t>(random() % 18) - 1;  // -1 and 16 take nothing
            const auto value = static_cast<std::int32_t>(random() % 140) - 6;
            const auto time = static_cast<std::int32_t>(random() % 5000);
            if (random() % 2 == 0) {
                const Note made = random() % 4 == 0 ? rest(time) : note(value, -1, time);
                track.addToChannel(chan, made);
                builder.addToChannel(chan, made);
            } else {
                track.modifyLastNoteWithPitch(chan, value, time);
                builder.modifyLastNoteWithPitch(chan, value, time);
            }
        }
        EXPECT_EQ(builder.length(), track.length());
        MidiTrack built = builder.take();
        EXPECT_EQ(builder.length(), 0);
        for (std::int32_t chan = 0; chan < MidiTrack::channelCount; ++chan) {
            const auto& expected = track.getChannel(chan);
            const auto& got = built.getChannel(chan);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_TRUE(got[i].equals(expected[i]) && got[i].getIsRest() == expected[i].getIsRest());
            }
            // The latest entry of each value is the same one.
            for (std::int32_t value = -6; value < 134; ++value) {
                EXPECT_TRUE(built.modifyLastNoteWithPitch(chan, value, 9000)
                                .equals(track.modifyLastNoteWithPitch(chan, value, 9000)));
            }
        }
    }
}

TEST(MidiTrack, NormalisationTables) {
    struct Entry { std::int32_t chan; std::int32_t length; bool isRest; };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::int32_t> expected;  // lengths after both passes, in channel order
    };
    const Case cases[] = {
        {"gcd 240 over channels 0 and 9",
         {{0, 480, false}, {0, 240, true}, {0, 960, false}, {0, -1, false}, {9, 720, false}},
         {2, 1, 4, -1, 3}},
        {"6 and 9 cut down", {{0, 6, false}, {0, 9, false}}, {1, 1}},
        {"shortest over gcd above 900000", {{0, 1000000, false}, {1, 1000001, false}}, {1, 1}},
        {"divided by 900000", {{0, 2000001, false}, {0, 1000000, false}}, {2, 1}},
        {"gcd 2, then 900000", {{0, 2000000, false}, {0, 4000002, false}}, {1, 2}},
        {"one length above 900000", {{0, 2000000, false}}, {1}},
        {"only missing note-offs", {{0, -1, false}, {3, -1, false}}, {-1, -1}},
        {"zero lengths stay out", {{0, 0, false}, {0, 480, false}, {1, 0, false}, {1, 240, true}}, {0, 2, 0, 1}},
        {"zero is the last length", {{0, 480, false}, {0, 720, false}, {0, 0, false}}, {1, 1, 0}},
        {"only zero lengths", {{0, 0, false}, {5, 0, false}}, {0, 0}},
        {"below -1 stays out", {{0, -5, false}, {0, 300, false}, {0, 200, false}, {0, INT32_MIN, false}},
         {-5, 1, 1, INT32_MIN}},
        {"largest length", {{0, INT32_MAX, false}, {0, 1, false}}, {INT32_MAX, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrack track;
        converter::TrackBuilder builder;  // the listing reader's way: both passes as the track is taken
        for (const auto& e : c.entries) {
            const Note made(e.isRest ? 0 : 60, e.length, e.isRest ? -1 : 0, e.isRest);
            track.addToChannel(e.chan, made);
            builder.addToChannel(e.chan, made);
        }
        track.changeNoteLengths();
        track.changeNoteLengthsAgain();
        const MidiTrack built = builder.takeNormalised();
        std::vector<std::int32_t> got;
        std::vector<std::int32_t> gotBuilt;
        for (std::int32_t chan = 0; chan < MidiTrack::channelCount; ++chan) {
            for (const std::int32_t l : lengths(track, chan)) got.push_back(l);
            for (const std::int32_t l : lengths(built, chan)) gotBuilt.push_back(l);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(gotBuilt, c.expected);
    }
}

TEST(MidiTrack, FirstPassDividesByTheGcdSecondByTheMinimum) {
    MidiTrack track;
    track.addToChannel(0, note(60, 6));
    track.addToChannel(0, note(62, 9));
    track.changeNoteLengths();
    EXPECT_EQ(lengths(track, 0), (std::vector<std::int32_t>{2, 3}));
    track.changeNoteLengthsAgain();
    EXPECT_EQ(lengths(track, 0), (std::vector<std::int32_t>{1, 1}));
}

TEST(MidiTrack, BlockOfTheWorkedExample) {
    MidiTrack track;
    track.addToChannel(0, note(60, 2));
    track.addToChannel(0, rest(1));
    track.addToChannel(0, note(62, 4));
    track.addToChannel(9, note(36, -1));
    EXPECT_EQ(block(track),
              "track {\r\n"
              "C5 : 2 : 200 : 6\r\n"
              "R : 1 : 200 : 6\r\n"
              "D5 : 4 : 200 : 6\r\n"
              "C3 : 1 : 200 : 6\r\n"
              "}\r\n");
}

TEST(MidiTrack, LengthsThatCannotBePlayedAreNotWritten) {
    MidiTrack track;
    track.addToChannel(0, note(60, 0));
    track.addToChannel(0, note(62, 3));
    track.addToChannel(0, note(64, -2));
    track.addToChannel(1, note(-1, 12));
    track.addToChannel(1, note(200, INT32_MAX));
    track.addToChannel(1, note(INT32_MIN, INT32_MAX));
    EXPECT_EQ(block(track),
              "track {\r\n"
              "D5 : 3 : 200 : 6\r\n"
              "B-1 : 12 : 200 : 6\r\n"
              "G#16 : 2147483647 : 200 : 6\r\n"
              "E-178956971 : 2147483647 : 200 : 6\r\n"
              "}\r\n");
}

TEST(Midi, WorkedExample) {
    const auto tracks = read(exampleListing);
    ASSERT_EQ(tracks.size(), 1u);
    const auto entries = tracks[0].getChannel(0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].equals(note(60, 2, 0)));
    EXPECT_TRUE(entries[1].equals(Note(0, 1, -1, true)));
    EXPECT_TRUE(entries[2].equals(note(62, 4, 720)));
}

TEST(Midi, ListingsToBlockLines) {
    struct Case { const char* name; std::string listing; const char* lines; };
    const Case cases[] = {
        {"the worked example", exampleListing, "C5 : 2|R : 1|D5 : 4|"},
        // What the file reader leaves of CR CR LF line ends: a CR at the end of each value cell
        // ("na\r" is a token, not a placeholder) and of the end line's last cell.
        {"CR before each line feed", support::replaceAll(exampleListing, "\n", "\r\n"), "C5 : 2|R : 1|D5 : 4|"},
        {"no final line end", exampleListing.substr(0, exampleListing.size() - 1), "C5 : 2|R : 1|D5 : 4|"},
        {"CR after the delta times",
         "non\t60\t1\t0\n480\r\tnoff\t60\t0\t0\n240\r\tnon\t62\t1\t0\n960\r\tnoff\t62\t0\t0\n", "C5 : 2|R : 1|D5 : 4|"},
        {"a usual note line without a line end", "0\t0\tnon\t60\t100\t0\tna", "C5 : 1|"},
        {"non as the very first token takes delta time 0", "non\t60\t100\t0\n480\tnoff\t60\t0\t0\n", "C5 : 1|"},
        {"chord after a silence repeats the rest",
         headerLine + line({"480", "480", "non", "60", "100", "0", "na"}) + line({"480", "0", "non", "64", "100", "0", "na"}) +
             line({"480", "0", "non", "67", "100", "0", "na"}) + line({"960", "480", "noff", "60", "0", "0", "na"}) +
             line({"960", "0", "noff", "64", "0", "0", "na"}) + line({"960", "0", "noff", "67", "0", "0", "na"}),
         "R : 1|C5 : 1|R : 1|E5 : 1|R : 1|G5 : 1|"},
        // The note on channel 16 is ignored; its delta times still count, and its note-off does
        // not move the time of the last note-off, so the rest before the next note runs from 100.
        {"events on channels outside the sixteen only move the clock",
         headerLine + line({"0", "0", "non", "60", "100", "0", "na"}) + line({"100", "100", "noff", "60", "0", "0", "na"}) +
             line({"200", "100", "non", "61", "100", "16", "na"}) + line({"300", "100", "noff", "61", "0", "16", "na"}) +
             line({"400", "100", "non", "62", "100", "-1", "na"}) + line({"500", "100", "non", "64", "100", "0", "na"}) +
             line({"600", "100", "noff", "64", "0", "0", "na"}),
         "C5 : 1|R : 4|E5 : 1|"},
        {"zero-length notes are left out",
         headerLine + line({"0", "0", "non", "60", "100", "0", "na"}) + line({"0", "0", "noff", "60", "0", "0", "na"}) +
             line({"0", "0", "non", "62", "100", "0", "na"}) + line({"240", "240", "noff", "62", "0", "0", "na"}),
         "D5 : 1|"},
        // A negative delta gives a note of negative length: not divided and not written. The
        // clock runs on from -50: the rest before the next note is 110, the note 30.
        {"negative delta times",
         line({"0", "0", "non", "60", "100", "0", "na"}) + line({"0", "-50", "noff", "60", "0", "0", "na"}) +
             line({"0", "110", "non", "62", "100", "0", "na"}) + line({"0", "30", "noff", "62", "0", "0", "na"}),
         "R : 3|D5 : 1|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tracks = read(c.listing);
        ASSERT_FALSE(tracks.empty());
        EXPECT_EQ(blockLines(tracks[0]), c.lines);
    }
}

TEST(Midi, NothingUsableGivesOneEmptyTrack) {
    for (const std::string& text : {std::string(), headerLine, headerLine + "\n\n\t\t\n", std::string("na\tna\n")}) {
        SCOPED_TRACE(text);
        const auto tracks = read(text);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].length(), 0);
    }
}

TEST(Midi, EventWordsAtTheEdges) {
    // "non" among the last three tokens is ignored.
    EXPECT_EQ(read("0\tnon\t60\t100")[0].length(), 0);
    EXPECT_EQ(read("0\tnon\t60\t100\t0")[0].length(), 1);
    // "noff" among the last three tokens is ignored: the note keeps -1 and is written as 1.
    const auto open = read("0\tnon\t60\t100\t0\t480\tnoff\t60\t0");
    EXPECT_EQ(lengths(open[0], 0), (std::vector<std::int32_t>{-1}));
}

TEST(Midi, PlaceholdersShiftThePositionsRead) {
    // Channel and value both "na": token i + 3 is the next line's cumTime (3), read as channel 3.
    const std::string text = headerLine + line({"0", "0", "non", "60", "100", "na", "na"}) +
                             line({"3", "480", "noff", "60", "0", "0", "na"});
    const auto tracks = read(text);
    EXPECT_EQ(tracks[0].getChannel(3).size(), 1u);
    EXPECT_EQ(tracks[0].length(), 1);
}

// A listing track of `pairs` note pairs in channel 0 (note i from 480 i to 480 i + 240) and an "end".
std::string listingTrack(int pairs, int firstPitch) {
    std::string text;
    for (int i = 0; i < pairs; ++i) {
        const std::string pitch = std::to_string(firstPitch + i);
        text += line({"0", i == 0 ? "0" : "240", "non", pitch.c_str(), "100", "0", "na"});
        text += line({"0", "240", "noff", pitch.c_str(), "0", "0", "na"});
    }
    return text + line({"0", "0", "end", "na", "na", "na", "na"});
}

TEST(Midi, EndStartsANewTrackAfterMoreThanFiveEntries) {
    // Three pairs: 3 notes and 2 rests = 5 entries; "end" does nothing, and the next listing
    // track's note joins the same channel track, whose final "end" then opens a new one.
    auto tracks = read(headerLine + listingTrack(3, 60) + listingTrack(1, 70));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].length(), 6);
    EXPECT_EQ(tracks[1].length(), 0);
    // Four pairs: 4 notes and 3 rests = 7 entries; "end" opens a track, the last "end" another.
    tracks = read(headerLine + listingTrack(4, 60) + listingTrack(4, 70));
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].length(), 7);
    EXPECT_EQ(tracks[1].length(), 7);
    EXPECT_EQ(tracks[2].length(), 0);
    // "end" as the very last token counts.
    std::string noFinal = headerLine + listingTrack(4, 60);
    noFinal = support::replaceAll(noFinal, "na\tna\tna\tna\n", "");
    noFinal = noFinal.substr(0, noFinal.size() - 1);
    ASSERT_EQ(noFinal.substr(noFinal.size() - 3), "end");
    EXPECT_EQ(read(noFinal).size(), 2u);
}

TEST(Midi, RestsAreMeasuredFromTheLatestNoteOffOfAnyChannel) {
    const std::string text = headerLine + line({"0", "0", "non", "60", "100", "0", "na"}) +
                             line({"50", "50", "noff", "60", "0", "0", "na"}) +
                             line({"100", "50", "non", "62", "100", "1", "na"}) +
                             line({"150", "50", "noff", "62", "0", "1", "na"});
    const auto tracks = read(text);
    const auto chan1 = tracks[0].getChannel(1);
    ASSERT_EQ(chan1.size(), 2u);
    EXPECT_TRUE(chan1[0].equals(Note(0, 1, -1, true)));  // rest of 50, normalised by 50
    EXPECT_TRUE(chan1[1].equals(note(62, 1, 100)));
}

TEST(Midi, EventsOutsideTheChannelsAddNoEntries) {
    const std::string text = headerLine + line({"0", "0", "non", "60", "100", "0", "na"}) +
                             line({"100", "100", "noff", "60", "0", "0", "na"}) +
                             line({"200", "100", "non", "61", "100", "16", "na"}) +
                             line({"300", "100", "noff", "61", "0", "16", "na"}) +
                             line({"400", "100", "non", "62", "100", "-1", "na"}) +
                             line({"500", "100", "non", "64", "100", "0", "na"}) +
                             line({"600", "100", "noff", "64", "0", "0", "na"});
    EXPECT_EQ(read(text)[0].length(), 3);
}

TEST(Midi, NegativeLengthsStayUnnormalised) {
    // gcd 10 and minimum 3 over the lengths 110 and 30; the -50 of the first note stays.
    const std::string text = line({"0", "0", "non", "60", "100", "0", "na"}) +
                             line({"0", "-50", "noff", "60", "0", "0", "na"}) +
                             line({"0", "110", "non", "62", "100", "0", "na"}) +
                             line({"0", "30", "noff", "62", "0", "0", "na"});
    EXPECT_EQ(lengths(read(text)[0], 0), (std::vector<std::int32_t>{-50, 3, 1}));
}

TEST(Midi, GetTracksIsACopy) {
    Midi midi;
    midi.fromString(exampleListing);
    auto first = midi.getTracks();
    first[0].addToChannel(0, note(1, 1));
    EXPECT_EQ(midi.getTracks()[0].length(), 3);
}

TEST(SongText, HeaderAndBlocks) {
    const std::string header = fixtures::converterHeader("\r\n");
    EXPECT_EQ(converter::songHeader(), header);
    EXPECT_EQ(support::replaceAll(header, "\r\n", "\n").size() - support::replaceAll(header, "\r\n", "").size(), 55u);

    EXPECT_EQ(converter::songText(read("")), header + "track {\r\n}\r\n");
    const std::string exampleSong = fixtures::exampleSong("\r\n");
    EXPECT_EQ(converter::songText(read(exampleListing)), exampleSong);
    // Written into the memory of a text that is done with: only the song text remains.
    EXPECT_EQ(converter::songText(read(exampleListing), std::string(100000, 'x')), exampleSong);
    EXPECT_EQ(converter::songText(read(exampleListing), "x"), exampleSong);
}

TEST(SongText, StepListsAsWritten) {
    for (const fixtures::StepListCase& c : fixtures::stepListCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(converter::stepListText(c.values), c.text);
    }
    EXPECT_EQ(converter::stepListText({}), "");
}

// A song with step lists says so after the other settings; its note lines keep the layout of a
// plain note line, a step list in the volume and panning fields.
TEST(SongText, NoteWithStepLists) {
    converter::SongSettings settings;
    settings.stepLists = true;
    converter::SongText song(settings);
    song.openBlock();
    const std::vector<std::int32_t> decay = {254, 218, 181, 145, 109, 73, 36, 0};
    const std::vector<std::int32_t> centre = {6};
    song.note("C5", 8, decay, centre);
    song.note("D5", 2, std::vector<std::int32_t>{200}, std::vector<std::int32_t>{0, 12});
    song.closeBlock();
    EXPECT_EQ(song.text(), fixtures::converterHeader("\r\n") + "StepLists = true\r\n" +
                               "track {\r\nC5 : 8 : 254>0*8 : 6\r\nD5 : 2 : 200 : 0,12\r\n}\r\n");
    // Without step lists the header is the usual one.
    EXPECT_EQ(converter::SongText(converter::SongSettings{}).text(), fixtures::converterHeader("\r\n"));
}

// The reader as a direct, slow transcription: every cell in a list, one removal pass per word,
// then the scan over the whole list, with the same choices for the open points.
std::vector<MidiTrack> referenceRead(const std::string& text) {
    const std::string tabbed = support::replaceAll(text, "\n", "\t");
    std::vector<std::string> cells(1);
    for (const char c : tabbed) {
        if (c == '\t') {
            cells.emplace_back();
        } else {
            cells.back().push_back(c);
        }
    }
    for (const char* word : {"cumTime", "delTime", "event", "pitch", "vel", "chan", "value", "na", ""}) {
        std::vector<std::string> kept;
        for (const auto& cell : cells) {
            if (cell != word) kept.push_back(cell);
        }
        cells = kept;
    }
    std::vector<MidiTrack> tracks(1);
    std::uint32_t time = 0;
    std::int32_t lastNoteOffTime = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool event = (cells[i] == "non" || cells[i] == "noff") && i + 3 < cells.size();
        if (event) {
            time += static_cast<std::uint32_t>(i == 0 ? 0 : support::toInt(cells[i - 1]));
            const auto now = static_cast<std::int32_t>(time);
            const std::int32_t pitch = support::toInt(cells[i + 1]);
            const std::int32_t chan = support::toInt(cells[i + 3]);
            if (chan < 0 || chan > 15) continue;
            if (cells[i] == "non") {
                const auto restLength = static_cast<std::int32_t>(time - static_cast<std::uint32_t>(lastNoteOffTime));
                if (restLength > 0) tracks.back().addToChannel(chan, Note(0, restLength, -1, true));
                tracks.back().addToChannel(chan, Note(pitch, -1, now, false));
            } else {
                lastNoteOffTime = now;
                tracks.back().modifyLastNoteWithPitch(chan, pitch, now);
            }
        } else if (cells[i] == "end" && tracks.back().length() > 5) {
            tracks.emplace_back();
        }
    }
    for (auto& t : tracks) t.changeNoteLengths();
    for (auto& t : tracks) t.changeNoteLengthsAgain();
    return tracks;
}

TEST(Midi, ScanMatchesTheListDefinitionOnCellSoup) {
    // Small random listings over a vocabulary rich in event words, placeholders, column names,
    // carriage returns and odd numbers, with tabs and line feeds mixed at random.
    const std::vector<std::string> vocabulary = {
        "non", "noff", "end", "na", "", "na\r", "non\r", "cumTime", "delTime", "event", "pitch", "vel",
        "chan", "value", "Na", "0", "1", "2", "3", "15", "16", "-1", "60", "62", "0", "120", "240",
        "480", "480\r", " 7", "-240", "x", "0"};
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const auto cells = random() % 60;
        for (std::uint32_t c = 0; c < cells; ++c) {
            text += vocabulary[random() % vocabulary.size()];
            const auto sep = random() % 10;
            text += sep < 6 ? "\t" : sep < 9 ? "\n" : "\t\t";
        }
        if (random() % 2) text += vocabulary[random() % vocabulary.size()];
        SCOPED_TRACE(text);
        EXPECT_EQ(converter::songText(read(text)), converter::songText(referenceRead(text)));
    }
}

// Note lines in the usual form and in many near forms, with values of every size.
std::string mixedListing(std::uint32_t seed, std::size_t lines) {
    std::mt19937 random(seed);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::vector<std::string> numbers = {"0", "7", "60", "480", "99999999", "123456789", "1234567890",
                                              "4294967296", "-5", "+3", "007", ""};
    const std::vector<std::string> words = {"non", "noff", "non", "noff", "end", "program", "na", "nonx", "NON"};
    const std::vector<std::string> lineEnds = {"\n", "\n", "\n", "\r\n", "\t\n", "\n\n"};
    std::string text = headerLine;
    for (std::size_t i = 0; i < lines; ++i) {
        const bool usual = pick(4) != 0;
        const auto number = [&](bool small) { return small ? std::to_string(pick(128)) : numbers[pick(numbers.size())]; };
        std::string cells = std::to_string(pick(100000)) + "\t" + (usual ? std::to_string(pick(1000)) : number(false)) +
                            "\t" + (usual ? words[pick(2)] : words[pick(words.size())]) + "\t" +
                            (usual ? number(true) : number(false)) + "\t" + number(true) + "\t" +
                            (usual ? std::to_string(pick(16)) : number(false)) + "\t" +
                            (usual || pick(2) != 0 ? "na" : "7");
        if (!usual && pick(3) == 0) cells.resize(pick(cells.size() + 1));  // cut anywhere, even mid-cell
        text += cells + (usual ? "\n" : lineEnds[pick(lineEnds.size())]);
    }
    return text;
}

TEST(Midi, ScanMatchesTheListDefinitionOnNoteLines) {
    // Mostly usual note lines, among lines that differ from them in one way or another.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::string text = mixedListing(seed, 300);
        EXPECT_EQ(converter::songText(read(text)), converter::songText(referenceRead(text)));
    }
}

// Note pairs of one channel, each note after a rest, and the end of the track: with long cells
// the song text takes less room than the listing, with short ones more.
std::string notePairs(std::size_t pairs, const char* time) {
    std::string text;
    for (std::size_t i = 0; i < pairs; ++i) {
        text += line({time, "1", "non", "1", "1", "0", "na"}) + line({time, "1", "noff", "1", "0", "0", "na"});
    }
    return text + line({"0", "0", "end", "na", "na", "na", "na"});
}

TEST(Midi, SongTextWrittenWhereTheListingWasRead) {
    // Blocks written behind the reading, blocks that would reach it and are kept, and texts too
    // small for the header: the same song text as the tracks read first give.
    const std::string longCells = notePairs(300, "123456789");
    const std::string shortCells = notePairs(300, "1");
    const std::vector<std::string> texts = {"", exampleListing, headerLine + longCells + longCells,
                                            headerLine + shortCells + shortCells,
                                            headerLine + longCells + shortCells + longCells,
                                            mixedListing(7, 3000), mixedListing(8, 3000)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        for (const converter::LineEnds ends : {converter::LineEnds::text, converter::LineEnds::stored}) {
            EXPECT_EQ(converter::listingSongText(text, ends), converter::songText(read(text), {}, ends));
        }
    }
}

}  // namespace
