// Reading a song text with notes: every line the reader skips or reads otherwise than written
// gives its finding, and the song read stays the one read without notes.
#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines 1 to 4 of a clean song; a block opened on line 5 with its first line on line 6.
const std::string head = "Tempo = 120\nTimeSignature = 4/4\nEndingMeasure = 4\nFrequency1 = 1000\n";

// Takes one or more note lines joined by "\n", without a final line end, since the closing brace
// is put on a line of its own. The expected line numbers in the tests below rest on this layout:
// text put before the result moves them all, and a longer head would too. The head sets a
// frequency for track 1 only, so a second block that plays a note gives a frequency finding of its
// own.
std::string inBlock(const std::string& line) {
    return head + "track {\n" + line + "\n}\n";
}

// "LINE: message" per finding ("message" alone for the whole text), and the song read with notes
// checked against the one read without.
std::vector<std::string> lint(const std::string& text) {
    // Two separate songs are read from the same text, one with notes and one without, so nothing
    // left over from the first reading can hide a difference in the second.
    compiler::Organya checked;
    compiler::SongReading reading(text);
    compiler::checkSongText(text, checked, reading);
    const std::vector<compiler::ReadingNotes::Finding> findings = reading.notes.findings();
    compiler::Organya plain;
    plain.fromString(text);
    // The comparison is of the written file's bytes as hex. It is an EXPECT, not an ASSERT, so
    // after a mismatch the findings are still returned and compared, and one run shows both kinds
    // of failure.
    EXPECT_EQ(checked.toHex(), plain.toHex()) << "reading with notes gave another song";
    std::vector<std::string> lines;
    for (const compiler::ReadingNotes::Finding& finding : findings) {
        // A finding whose line is 0 or less concerns the text as a whole and gets no prefix: "no
        // Tempo line: read as 0" stands alone, while a note finding comes out as "6: no pitch
        // before ...".
        lines.push_back((finding.line > 0 ? std::to_string(finding.line) + ": " : "") + std::string(finding.message));
    }
    return lines;
}

struct Case {
    std::string text;
    std::vector<std::string> findings;
};

// Runs every case even after one fails. The trace prints the song text, because all cases of a
// test share the one comparison below and its line number would not tell them apart.
void expectFindings(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Vectors are compared whole, so the order and the number of findings count as well as
        // their wording. An empty expected list demands that the reader finds nothing at all.
        EXPECT_EQ(lint(c.text), c.findings);
    }
}

}  // namespace

TEST(SongCheck, CleanSongsHaveNothingToList) {
    // The first song varies the notes: carriage returns at line ends, either letter case, missing
    // fields, and a sharp that crosses the octave (b#4 is 4 * 12 + 11 + 1 = 60, the same key as
    // c5). The second varies the layout: settings without spaces, blank lines in a block and a
    // block closed on its opening line.
    expectFindings({
        {inBlock("C5 : 4 : 200 : 6\r\nR : 2 : 200 : 6\r\nEb5 : 1 : 200 : 6\r\nb#4\r\nr\r\nc5:1:0:0"), {}},
        {"Tempo=128\nTimeSignature = 3 / 4\nEndingMeasure = -1\nEndingBeat = 96\nFrequency1 = 1000\nPi1 = TRUE\n"
         "OrgVersion = x\n{\n\n   \nc5\n}\n\n{}\n",
         {}},
    });
}

TEST(SongCheck, NoteLines) {
    // The odd pitches follow from one sum: 12 times the last character's distance from '0', plus
    // the letter's offset, where an unknown letter counts as c (0). For "c#" the '#' is the last
    // character, so (35 - 48) * 12 = -156; two tabs give (9 - 48) * 12 = -468. In "c10" only the
    // final 0 is the octave. A pitch of -1 keeps its low 8 bits and becomes 255.
    expectFindings({
        {inBlock("c5:4:100:12:0"),
         {"6: 5 fields: a note line has at most 4 (pitch : length : volume : pan): line skipped"}},
        {inBlock(": 4"), {"6: no pitch before the first ':': line skipped"}},
        {inBlock("track c5"), {"6: holds the word 'track': line skipped"}},
        {inBlock("H5"), {"6: 'h' is not a note letter (c d e f g a b): read as c"}},
        {inBlock("\tc5"), {"6: a tab is not a note letter (c d e f g a b): read as c",
                           "6: 'c' in '\tc5' is neither '#' nor 'b': ignored"}},
        {inBlock("\t\t"), {"6: a line of tabs is not blank (only spaces are dropped): read as a note (pitch -468)"}},
        {inBlock("c#"), {"6: 'c#' does not end in an octave digit: read as pitch -156"}},
        {inBlock("c10"), {"6: 'c10': an octave is one digit, and only the last one is read: pitch 0"}},
        {inBlock("cx5"), {"6: 'x' in 'cx5' is neither '#' nor 'b': ignored"}},
        {inBlock("r5:8"), {"6: 'r5' is not a rest (a rest is 'r' alone): read as a note, the letter r as c"}},
        {inBlock("c9"), {"6: pitch 108 (c9) is outside an Organya track's keys, 0 (c0) to 95 (b7)"}},
        {inBlock("cb0"), {"6: pitch -1 (cb0) is outside an Organya track's keys, 0 (c0) to 95 (b7): written as 255"}},
        {inBlock("Tempo = 99"), {"6: Tempo set again: only its first line counts",
                                 "6: 'tempo=99' is inside a track block, so it is read as a note (pitch 108); settings "
                                 "belong outside the blocks"}},
    });
}

TEST(SongCheck, NoteNumbers) {
    // Shared because a length that cannot be read, or is not given, becomes 0 and so brings this
    // second finding too. A rest with the length 'x' gives only the first one.
    const std::string zeroLength = "a length of 0 is written as 1, and the next note starts on the same step";
    // A number is read up to its first unfit character, so '4x' is 4 and 'x' is 0. Too large a
    // number stops at 2147483647, whose low byte is 255. Fields of one byte keep the value modulo
    // 256: 300 becomes 44 and 256 becomes 0. Pan 13 fits the byte unchanged, so its message names
    // no written value.
    expectFindings({
        {inBlock("c5 : x"), {"6: length 'x' is not a whole number: read as 0", "6: " + zeroLength}},
        {inBlock("c5 : 4x"), {"6: length '4x' is not a whole number: read as 4"}},
        {inBlock("c5 : : 100"), {"6: no length given: read as 0", "6: " + zeroLength}},
        {inBlock("c5 : 0"), {"6: " + zeroLength}},
        {inBlock("c5 : -2"), {"6: length -2 is negative: the next note starts before this one"}},
        {inBlock("c5 : 300"), {"6: length 300 does not fit the file's 8-bit field: written as 44 (the next note still "
                               "starts 300 steps later)"}},
        {inBlock("r : x"), {"6: rest length 'x' is not a whole number: read as 0"}},
        {inBlock("c5 : 4 : loud"), {"6: volume 'loud' is not a whole number: read as 0"}},
        {inBlock("c5 : 4 : 99999999999"), {"6: volume '99999999999' is not a whole number: read as 2147483647",
                                           "6: volume 2147483647 is outside 0 to 255: written as 255, which means "
                                           "'unchanged'"}},
        {inBlock("c5 : 4 : 256"), {"6: volume 256 is outside 0 to 255: written as 0"}},
        {inBlock("c5 : 4 : 255"), {"6: volume 255 means 'unchanged' in an Organya file: the note keeps the volume "
                                   "before it"}},
        {inBlock("c5 : 4 : 200 : 13"), {"6: pan 13 is outside 0 to 12"}},
        {inBlock("c5 : 4 : 200 : -1"), {"6: pan -1 is outside 0 to 12: written as 255"}},
        {inBlock("c5 : 4 : 200 : left"), {"6: pan 'left' is not a whole number: read as 0"}},
    });
}

TEST(SongCheck, Settings) {
    const std::string rest = "TimeSignature = 4/4\nEndingMeasure = 4\n";
    // None of the texts in this test holds a block, so this finding closes each expected list;
    // findings without a line number come after those that have one.
    const std::string noBlock = "no track block ('{' ... '}'): all sixteen tracks are empty";
    expectFindings({
        {"  Tempo = 120\n" + rest, {"1: Tempo does not stand at the line start: not read as a setting",
                                    "no Tempo line: read as 0", noBlock}},
        {"\xEF\xBB\xBFTempo = 120\n" + rest,
         {"1: a byte order mark (bytes EF BB BF) stands before Tempo: not read as a setting (save the file without "
          "one)",
          "no Tempo line: read as 0", noBlock}},
        {"Tempo: 120\n" + rest, {"1: no '=' after Tempo: the whole line is taken as its value and read as 0", noBlock}},
        {"Tempo = fast\n" + rest, {"1: Tempo 'fast' is not a whole number: read as 0", noBlock}},
        {"Tempo = 70000\n" + rest, {"1: Tempo 70000 does not fit the file's 16-bit field: written as 4464", noBlock}},
        {"TempoBPM = 120\nTimeSignature = 3/4/2\nEndingMeasure = 4\nTempo = 130\n",
         {"1: 'TempoBPM' is read as Tempo (a setting is read from the first line that begins with its name)",
          "2: TimeSignature '3/4/2' is not two whole numbers joined by '/': read as 3/4",
          "4: Tempo set again: only its first line counts", noBlock}},
        {"Tempo = 1\nTimeSignature = 4\nEndingMeasure = 4\n",
         {"2: TimeSignature '4' is not two whole numbers joined by '/': read as 4/4", noBlock}},
        {"Tempo = 1\nTimeSignature = 4/300\nEndingMeasure = 4\n",
         {"2: TimeSignature's second number 300 does not fit the file's 8-bit field: written as 44", noBlock}},
        {head + "Pi1 = yes\nInstrument1 = 300\nFrequency2 = 1e3\n",
         {"5: Pi1 'yes' is neither true nor false: read as false",
          "6: Instrument1 300 does not fit the file's 8-bit field: written as 44",
          "7: Frequency2 '1e3' is not a whole number: read as 1", noBlock}},
        {"Tempo = 1\n" + rest + "Frequency12 = 500\nFrequency1 = 1000\n",
         {"4: 'Frequency12' is read as Frequency1 (a setting is read from the first line that begins with its name)",
          "5: Frequency1 set again: only its first line counts", noBlock}},
        {"", {"no Tempo line: read as 0", "no TimeSignature line: read as 0/4", "no EndingMeasure line: read as 0",
              noBlock}},
    });
}

TEST(SongCheck, BlocksAndTheTextAroundThem) {
    std::string seventeen = head;
    for (int i = 0; i < 17; ++i) seventeen += "{}\n";
    // One note more than the 65535 a track can hold. The block is left open here and closed where
    // the case is listed.
    std::string longTrack = head + "{\n";
    for (int i = 0; i < 65536; ++i) longTrack += "c5\n";
    // Blocks are numbered by their order in the text, so a stray '}' that counts as empty track 1
    // makes the next block track 2, which then lacks a frequency. In the case with track comments,
    // the block under "Track 3" is second and is reported; the one under "Track 4" is third, off
    // by the same shift, and gets no finding of its own.
    expectFindings({
        // A line beginning with '#' outside the blocks is a comment, as Scorewright writes above
        // each block; one that does not begin a line is not.
        {head + "# Track 1: channel 1 Acoustic Grand Piano; wave 49 (dull clear)\ntrack {\nc5\n}\n#\n", {}},
        {head + "  # indented\ntrack {\nc5\n}\n", {"5: neither a setting nor inside a track block: not read"}},
        {head + "c5 : 4\ntrack {\nc5\n} and more\n",
         {"5: neither a setting nor inside a track block: not read", "8: neither a setting nor inside a track block: "
                                                                     "not read"}},
        {head + "track {\nc5\n",
         {"5: a '{' with no '}' after it: the text from here on is not read as notes (settings still are)",
          "no track block ('{' ... '}'): all sixteen tracks are empty"}},
        {head + "}\ntrack {\nc5\n}\n}\n",
         {"5: a '}' with no '{' before it: read as an empty track 1",
          "6: track 2 plays, but no Frequency2 line sets its frequency: it is 0",
          "9: a '}' with no '{' before it: ignored"}},
        {head + "track {\nc5\ntrack {\nd5\n}\n",
         {"7: a '{' inside a track block (the block before it has no '}', so both are read as one track): line "
          "skipped"}},
        {"Tempo = 1\nTimeSignature = 4/4\nEndingMeasure = 4\n{\nc5\n}\n{\nr\n}\n",
         {"4: track 1 plays, but no Frequency1 line sets its frequency: it is 0"}},
        // A block under another track's comment: one before it went missing, and the rest moved up.
        {head + "# Track 1: a\n{\n}\n# Track 3: c\n\n{\n}\n# Track 4: d\n{\n}\n",
         {"10: this block stands under the comment of track 3 but is read as track 2, and the blocks after it move "
          "too: a block before it was deleted or added (to silence a track, empty its block and keep the braces)"}},
        {head + "# track 1\n{}\n# Track 2 moved\n# a note\n{}\n{}\n# Track 4:\n{}\n", {}},
        {head + "{\n# verse\nc5\n// chorus\n}\n",
         {"6: '#verse' looks like a comment, but inside a track block it is read as a note (pitch 636); comments "
          "belong outside the blocks",
          "8: '//chorus' looks like a comment, but inside a track block it is read as a note (pitch 804); comments "
          "belong outside the blocks"}},
        {seventeen, {"21: track block 17: an Organya file holds 16 tracks, so this block is not written"}},
        {seventeen + "{}\n{}\n", {"21: track block 17: an Organya file holds 16 tracks, so blocks 17 to 19 are not "
                                  "written"}},
        {longTrack + "}\n",
         {"5: track 1 holds 65536 notes; an Organya track holds at most 65535, so it cannot be compiled"}},
    });
}

TEST(SongCheck, StepLists) {
    const std::string on = "StepLists = true\n";  // line 1: the note line moves to line 7
    // The common middle of the messages for an entry that fits no list form; each case adds the
    // entry before it and the value read after it.
    const std::string entryForms = "is none of: a number, '.', a repeat such as '200*4', a ramp such as '200>20*10'";
    // A list is measured against the steps its note writes, and length 0 counts as one step, so
    // "6,6" has one too many. Only the first value out of range is named: in "6,13,-2" the 13 is
    // reported and the -2 is not. A bad value at step 1 gets the wording of a plain field, without
    // a step number. A field such as "200>20", with neither comma nor repeat, is treated as a
    // plain number.
    expectFindings({
        {on + inBlock("c5 : 4 : 200>50*4 : 0,.,12\nd5 : 2 : 254,255 : 6*2\nr : 2 : 1,,x : ?"), {}},
        {on + inBlock("c5 : 2 : 200,180,160"),
         {"7: volume list of 3 steps is longer than its note (2 steps): the last 1 are not written"}},
        {on + inBlock("c5 : 0 : 200 : 6,6"),
         {"7: a length of 0 is written as 1, and the next note starts on the same step",
          "7: pan list of 2 steps is longer than its note (1 step): the last 1 are not written"}},
        {on + inBlock("c5 : 3 : 200,300,. : 6"), {"7: volume 300 at step 2 of the list is outside 0 to 255: written as 44"}},
        {on + inBlock("c5 : 3 : 200 : 6,13,-2"), {"7: pan 13 at step 2 of the list is outside 0 to 12: written as 13"}},
        {on + inBlock("c5 : 3 : 256,. : 6"), {"7: volume 256 is outside 0 to 255: written as 0"}},
        {on + inBlock("c5 : 3 : 200,loud,."),
         {"7: volume list entry 'loud' " + entryForms + ": read as 0 for one step"}},
        {on + inBlock("c5 : 3 : 200 : 6,0>12"),
         {"7: pan list entry '0>12' " + entryForms + ": read as 0 for one step"}},
        {on + inBlock("c5 : 3 : 200>20 : 6"), {"7: volume '200>20' is not a whole number: read as 200"}},
        {"StepLists = maybe\n" + inBlock("c5"), {"1: StepLists 'maybe' is neither true nor false: read as false"}},
        // Without the setting a list reads as its first number.
        {inBlock("c5 : 4 : 200,100 : 6>12*4"),
         {"6: volume '200,100' is not a whole number: read as 200 (step lists need 'StepLists = true' among the "
          "settings)",
          "6: pan '6>12*4' is not a whole number: read as 6 (step lists need 'StepLists = true' among the settings)"}},
    });
}

// Repeats the text as it is, so the caller supplies the "\n" that keeps the copies on separate
// lines.
static std::string repeated(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) lines += line;
    return lines;
}

// Where the game plays a song otherwise than the editors do: percussion by track, tracks 15 and
// 16 silent, at most 4096 events per track.
TEST(SongCheck, WhatTheGamePlaysOtherwise) {
    // All sixteen tracks get a frequency, so that blocks which play bring no frequency findings
    // among those tested here.
    std::string frequencies;
    for (int n = 1; n <= 16; ++n) frequencies += "Frequency" + std::to_string(n) + " = 1000\n";
    // Fills tracks 1 to 8, so the next block in the text is track 9, the first of the percussion
    // tracks.
    std::string eightEmpty;
    for (int i = 0; i < 8; ++i) eightEmpty += "{}\n";
    const std::string head16 = "Tempo = 1\nTimeSignature = 4/4\nEndingMeasure = 4\n" + frequencies;  // 19 lines
    const std::string silent = "is silent (the game and the engines that run its data play nothing on tracks 15 and "
                               "16, and the original may crash on their notes); the editors play it";
    // A wrong sample is reported at its Instrument line (20), or at the block (29) when there is
    // no such line and the number is 0 by default. The event limit is tested from both sides: 17
    // notes of 241 steps make 4097 events, one too many, while 16 * 255 + 16 = 4096 in track 2
    // just fits and brings only the frequency finding.
    expectFindings({
        {head16 + "Instrument1 = 0\nInstrument9 = 0\nInstrument10 = 2\nInstrument11 = 5\nInstrument12 = 6\nInstrument13 = 4\n"
                  "Instrument14 = 8\n" + eightEmpty + "{c5}{c5}{c5}{c5}{c5}{c5}{}{}\n",
         {}},
        {head16 + "Instrument9 = 3\n" + eightEmpty + "{c5}{c5}{}{}{}{}{c5}{c5}\n",
         {"20: in the game: track 9 plays the bass drum (sample 0), whatever its sample number; Instrument9 = 3 "
          "sounds only in the editors",
          "29: in the game: track 10 plays the snare (sample 2), whatever its sample number; Instrument10 = 0 sounds "
          "only in the editors",
          "29: in the game: track 15 " + silent, "29: in the game: track 16 " + silent}},
        {"StepLists = true\n" + inBlock(repeated("c5 : 241 : 0*241\n", 17)) + "{\n" +
             repeated("c5 : 255 : 0*255\n", 16) + "c5 : 16 : 0*16\n}\n",
         {"6: in the game: track 1 holds 4097 events, but the game holds 4096 per track (more overrun its memory) "
          "and the editors cut the track there",
          "26: track 2 plays, but no Frequency2 line sets its frequency: it is 0"}},
    });
}

TEST(SongCheck, LineNumbersCountEveryKindOfLineEnd) {
    // "\r\n" ends one line, a lone "\r" one, "\n" one; blank lines count.
    const std::vector<std::string> expected = {"6: track 1 plays, but no Frequency1 line sets its frequency: it is 0",
                                               "7: 'h' is not a note letter (c d e f g a b): read as c"};
    EXPECT_EQ(lint("Tempo = 1\r\n\r\nTimeSignature = 4/4\rEndingMeasure = 4\n\n{\r\nh5\r\n}"), expected);
}
