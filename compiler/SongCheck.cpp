/*
 * Compares a song that has been read with the text lines it was read from, and adds a finding
 * wherever the two, or the game and the editors, disagree. The reader runs first and fills both
 * the Organya and the SongReading, whose key lines, values and blocks are views and strings
 * indexed by header key or by track from 0. Settings are checked next, then tracks, then the
 * comments above the blocks. Positions are passed as pointers into the song text, so the views in
 * the reading must point into that same text. Nothing is returned: the results gather in
 * reading.notes, which puts them in text order when asked.
 */
#include "compiler/SongCheck.h"

#include "compiler/LineCheck.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <algorithm>

namespace compiler {

namespace {

namespace format = support::songformat;

// Header keys by index, as HeaderLines orders them; frequency 1, instrument 1 and pi 1, frequency
// 2 and so on from firstTrackKey.
constexpr std::size_t tempoKey = 1;
constexpr std::size_t timeSignatureKey = 2;
constexpr std::size_t endingMeasureKey = 4;

// The order is that of a track's three keys in the header key list, since trackKeyKind casts a
// remainder straight to this type.
enum class TrackKey { frequency, instrument, pi };

// Needs k >= firstTrackKey: the subtraction is unsigned and wraps below it. For k = firstTrackKey
// + 4 the remainder is 1, so instrument.
TrackKey trackKeyKind(std::size_t k) {
    return static_cast<TrackKey>((k - firstTrackKey) % 3);
}

// The index counts from 0 and needs k >= firstTrackKey too: firstTrackKey + 4 gives 4 / 3 = 1,
// which is track 2.
std::size_t trackOfKey(std::size_t k) {
    return (k - firstTrackKey) / 3;
}

std::string text(std::int64_t n) {
    return std::to_string(n);
}

// What the reader made of header key k, as text.
std::string readingOf(const Organya& song, std::size_t k) {
    // This key and the step lists key are answered before the table below, which has no usable
    // value for them.
    if (k == timeSignatureKey) return text(song.getTimeSigBar()) + "/" + text(song.getTimeSigBeat());
    if (k == stepListsKey) return song.getStepLists() ? "true" : "false";
    if (k < firstTrackKey) {
        // Stands in header key order, so that k indexes it directly; the 0 only fills the place of
        // the time signature.
        const std::array<std::int32_t, firstTrackKey> values = {
            song.getVersionChar(), song.getTempo(),         0, song.getStartingMeasure(), song.getEndingMeasure(),
            song.getStartingBeat(), song.getEndingBeat()};
        return text(values[k]);
    }
    const std::size_t track = trackOfKey(k);
    switch (trackKeyKind(k)) {
        case TrackKey::frequency: return text(song.getFrequencies()[track]);
        case TrackKey::instrument: return text(song.getInstruments()[track]);
        default: return song.getPiValues()[track] ? "true" : "false";
    }
}

// The value comes lower-cased and without spaces, so "4 / 4" arrives as "4/4" and is split at its
// first slash. The widths are checked on what the reader stored, even after a finding about the
// form, so one line can give several findings.
void checkTimeSignature(const Organya& song, const char* at, std::string_view value, ReadingNotes& notes) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos || !isPlainInteger(value.substr(0, slash)) ||
        !isPlainInteger(value.substr(slash + 1))) {
        notes.add(at, "TimeSignature " + quoted(value) + " is not two whole numbers joined by '/': read as " +
                          readingOf(song, timeSignatureKey));
    }
    checkWidth(at, "TimeSignature's first number", song.getTimeSigBar(), 8, notes);
    checkWidth(at, "TimeSignature's second number", song.getTimeSigBeat(), 8, notes);
}

void checkValue(const Organya& song, std::size_t k, std::string_view value, const char* at, ReadingNotes& notes) {
    const std::string name = headerKeyName(k);
    if (k == timeSignatureKey) {
        checkTimeSignature(song, at, value, notes);
        return;
    }
    // Values are already lower-cased, so "TRUE" passes as "true". The test k >= firstTrackKey must
    // come before trackKeyKind, here and below, because a smaller k would wrap and could pass for
    // a track key.
    if (k == stepListsKey || (k >= firstTrackKey && trackKeyKind(k) == TrackKey::pi)) {
        if (value != "true" && value != "false" && value != "1" && value != "0") {
            notes.add(at, name + " " + quoted(value) + " is neither true nor false: read as false");
        }
        return;
    }
    // The form is judged from the text, the width from the number the song holds.
    checkInteger(at, name, value, notes);
    if (k == tempoKey) checkWidth(at, name, song.getTempo(), 16, notes);
    if (k >= firstTrackKey && trackKeyKind(k) == TrackKey::frequency) {
        checkWidth(at, name, song.getFrequencies()[trackOfKey(k)], 16, notes);
    }
    if (k >= firstTrackKey && trackKeyKind(k) == TrackKey::instrument) {
        checkWidth(at, name, song.getInstruments()[trackOfKey(k)], 8, notes);
    }
}


void checkSettings(const Organya& song, const SongReading& reading, ReadingNotes& notes) {
    const KeyLines& lines = reading.keyLines;
    // Starts at tempoKey, so key 0 is not checked.
    for (std::size_t k = tempoKey; k < headerKeyCount; ++k) {
        const std::string_view line = lines[k];
        // A null data pointer marks a key that no line set; those that matter are handled after
        // the loop.
        if (line.data() == nullptr) continue;
        if (line.find('=') == std::string_view::npos) {
            notes.add(line.data(), "no '=' after " + headerKeyName(k) +
                                       ": the whole line is taken as its value and read as " + readingOf(song, k));
            // The value here is the whole line, key name included, so checking it as well would
            // only report the same line twice.
            continue;
        }
        checkValue(song, k, reading.values[k], line.data(), notes);
    }
    // Just these settings are reported when missing. They have no line to point at, so they become
    // findings about the whole text. A missing frequency is left to checkTracks, which knows
    // whether the track plays.
    for (const std::size_t k : {tempoKey, timeSignatureKey, endingMeasureKey}) {
        if (lines[k].data() == nullptr) {
            notes.addForText("no " + headerKeyName(k) + " line: read as " + readingOf(song, k));
        }
    }
}

// What the game plays otherwise than the editors on track i (from 0), which holds entries events.
void checkGameTrack(const Organya& song, const SongReading& reading, std::size_t i, ReadingNotes& notes) {
    const std::size_t entries = song.getTracks()[i].entryCount();
    if (entries == 0) return;
    const char* const at = reading.blocks[i].data();
    const Decimal number(static_cast<std::int64_t>(i) + 1);
    // Above the upper bound checkTracks has already said that the track cannot be compiled, so the
    // smaller limit is not mentioned as well.
    if (entries > format::gameTrackEvents && entries <= format::maxTrackEntries) {
        notes.add(at, {gameFindingStart, "track ", number, " holds ", Decimal(static_cast<std::int64_t>(entries)),
                       " events, but the game holds 4096 per track (more overrun its memory) and the editors cut "
                       "the track there"});
    }
    const std::size_t track = i + 1;
    if (track >= format::firstSilentTrack) {
        notes.add(at, {gameFindingStart, "track ", number,
                       " is silent (the game and the engines that run its data play nothing on tracks 15 and 16, "
                       "and the original may crash on their notes); the editors play it"});
        // Which drum a track plays does not matter when the game leaves it silent; returning here
        // also keeps the silent tracks out of the drum table lookup below.
        return;
    }
    if (track < format::firstPercussionTrack) return;
    const format::GameDrum& drum = format::gameDrums[track - format::firstPercussionTrack];
    const std::int32_t sample = song.getInstruments()[i];
    if (sample == drum.sample) return;
    // Each track has three keys, the instrument second: track 9 (i = 8) has its line at
    // firstTrackKey + 25. Without such a line the finding goes to the block instead.
    const std::string_view line = reading.keyLines[firstTrackKey + 3 * i + 1];
    notes.add(line.data() != nullptr ? line.data() : at,
              {gameFindingStart, "track ", number, " plays the ", drum.name, " (sample ", Decimal(drum.sample),
               "), whatever its sample number; Instrument", number, " = ", Decimal(sample), " sounds only in the editors"});
}

void checkTracks(const Organya& song, const SongReading& reading, ReadingNotes& notes) {
    const std::vector<std::string_view>& blocks = reading.blocks;
    if (blocks.empty()) notes.addForText("no track block ('{' ... '}'): all sixteen tracks are empty");
    const std::vector<Track>& tracks = song.getTracks();
    // Block i is track i + 1. Blocks past the sixteenth have no track to compare with.
    for (std::size_t i = 0; i < std::min(blocks.size(), trackSlots); ++i) {
        const std::string number = text(static_cast<std::int64_t>(i) + 1);
        const std::size_t entries = tracks[i].entryCount();
        // The message says "notes" when every entry is a note, otherwise "events".
        if (entries > format::maxTrackEntries) {
            notes.add(blocks[i].data(), "track " + number + " holds " + text(static_cast<std::int64_t>(entries)) +
                                            (entries == tracks[i].noteCount() ? " notes" : " events") +
                                            "; an Organya track holds at most 65535, so it cannot be compiled");
        }
        // An empty track needs no frequency, so its missing line goes unmentioned.
        if (entries > 0 && reading.keyLines[firstTrackKey + 3 * i].data() == nullptr) {
            notes.add(blocks[i].data(),
                      "track " + number + " plays, but no Frequency" + number + " line sets its frequency: it is 0");
        }
        checkGameTrack(song, reading, i, notes);
    }
}

// The position of the last "\r" or "\n" of text at or before pos; npos when there is none. Looked
// for a character at a time: a comment line is short.
std::size_t lineEndAtOrBefore(std::string_view text, std::size_t pos) {
    // Without this, size() - 1 would wrap around.
    if (text.empty()) return std::string_view::npos;
    // The loop has no condition because i is unsigned and never falls below 0: the test for 0
    // inside ends it before the decrement.
    for (std::size_t i = std::min(pos, text.size() - 1);; --i) {
        if (text[i] == '\r' || text[i] == '\n') return i;
        if (i == 0) return std::string_view::npos;
    }
}

}  // namespace

// The track number of the comment line just above the line that opens a block ("# Track 9: ..."),
// looking back no further than from; 0 when there is none.
std::int64_t signpostAbove(std::string_view text, const char* openingBrace, const char* from) {
    std::size_t end = static_cast<std::size_t>(openingBrace - text.data());
    const std::size_t limit = static_cast<std::size_t>(from - text.data());
    end = lineEndAtOrBefore(text, end);  // the end of the line before the block's own
    // Climbs over blank lines until a line with words decides. With "\r\n" the first step finds an
    // empty line between the two characters and goes on: in "# Track 9: drums\r\n{" end goes from
    // 17 to 16, then the comment is read from 0. As end is greater than limit, end - 1 cannot
    // wrap.
    while (end != std::string_view::npos && end > limit) {
        const std::size_t begin = lineEndAtOrBefore(text, end - 1);
        const std::size_t start = begin == std::string_view::npos ? 0 : begin + 1;
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(' ') != std::string_view::npos) {
            std::string_view rest = line.substr(std::min(line.find_first_not_of(' '), line.size()));
            // The nearest line that is not just spaces settles the answer; a comment further up is
            // not looked for.
            if (!rest.starts_with(format::commentMark)) return 0;
            rest.remove_prefix(format::commentMark.size());
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            const std::string_view word = format::signpostWord;
            const auto sameLetter = [](char a, char b) { return lowerChar(a) == lowerChar(b); };
            // The size is tested first because std::equal reads as many characters of rest as the
            // word has.
            if (rest.size() < word.size() || !std::equal(word.begin(), word.end(), rest.begin(), sameLetter)) return 0;
            const std::int64_t number = support::toInt(rest.substr(format::signpostWord.size()));
            return number >= 1 && number <= static_cast<std::int64_t>(trackSlots) ? number : 0;
        }
        if (begin == std::string_view::npos || start <= limit) break;
        end = begin;
    }
    return 0;
}

// A block read as another track than its signpost names: a block before it was deleted or added,
// and every later block has moved with it (the drums onto melody tracks, or off their tracks).
void checkSignposts(std::string_view text, const SongReading& reading, ReadingNotes& notes) {
    const char* from = text.data();
    for (std::size_t i = 0; i < std::min(reading.blocks.size(), trackSlots); ++i) {
        const std::string_view block = reading.blocks[i];
        // A stray '}' at the very start of the text gives a block there, with no character before
        // it to search from.
        if (block.data() == nullptr || block.data() <= text.data()) continue;
        // One before the block is its '{', or for a stray '}' the character before that brace. If
        // that is a line end, the search still finds it, as it looks at the position itself too.
        const std::int64_t named = signpostAbove(text, block.data() - 1, from);
        // The next search stops at this block's end, so it does not climb into earlier blocks.
        from = block.data() + block.size();
        if (named == 0 || named == static_cast<std::int64_t>(i) + 1) continue;
        notes.add(block.data(), {"this block stands under the comment of track ", Decimal(named), " but is read as track ",
                                 Decimal(static_cast<std::int64_t>(i) + 1),
                                 ", and the blocks after it move too: a block before it was deleted or added "
                                 "(to silence a track, empty its block and keep the braces)"});
        // One finding is enough, since a shift moves the later blocks as well. If track 2's block
        // is deleted, the block under "# Track 3" has i = 1: 3 differs from 2, and the rest would
        // only repeat it.
        return;
    }
}

void checkSong(const Organya& song, SongReading& reading) {
    checkSettings(song, reading, reading.notes);
    checkTracks(song, reading, reading.notes);
}

void checkSongText(std::string_view text, Organya& song, SongReading& reading) {
    // Must come first: the checks after it read the song and the key lines, values and blocks that
    // this call fills in.
    song.fromString(text, &reading);
    checkSong(song, reading);
    checkSignposts(text, reading, reading.notes);
}

}  // namespace compiler
