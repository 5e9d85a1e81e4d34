#include "converter/Midi.h"

#include "support/StrTools.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace converter {

namespace {

// What the event scan needs to know of a cell.
enum class Cell : std::uint8_t { dropped, other, noteOn, noteOff, end };

// The column names, the "na" placeholder and empty cells are dropped before the scan looks for
// events; only exact matches count ("na\r" stays a token). Of the others, only the event words
// matter to the scan.
Cell classify(std::string_view cell) {
    switch (cell.size()) {
    case 0: return Cell::dropped;
    case 2: return cell == "na" ? Cell::dropped : Cell::other;
    case 3: return cell == "non" ? Cell::noteOn : cell == "end" ? Cell::end : cell == "vel" ? Cell::dropped : Cell::other;
    case 4: return cell == "noff" ? Cell::noteOff : cell == "chan" ? Cell::dropped : Cell::other;
    case 5: return cell == "event" || cell == "pitch" || cell == "value" ? Cell::dropped : Cell::other;
    case 7: return cell == "cumTime" || cell == "delTime" ? Cell::dropped : Cell::other;
    default: return Cell::other;
    }
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The event scan over the tokens, the cells that are not dropped. An event word reads the token
// before it and the first and third tokens after it, so token i is examined once token i + 3 has
// arrived, and the last three tokens, which have fewer after them, at the end. Each channel track
// goes to the sink's complete(track, readFrom) as soon as it is complete; the listing is not read
// again before position readFrom of its text.
template <class Sink>
class EventScan {
public:

    // text: the listing, whose cells the scan is given in order.
    EventScan(Sink& t, std::string_view text) : tracks(t), textStart(text.data()), textSize(text.size()) {}

    // The next cell of the listing; a dropped cell is no token.
    void push(std::string_view text) {
        const Cell kind = classify(text);
        if (kind == Cell::dropped) return;
        if (kind != Cell::other) idleFrom = count + lookAhead + 1;
        texts[count % windowSize] = text;
        kinds[count % windowSize] = kind;
        ++count;
        if (count > lookAhead) examine(count - 1 - lookAhead, true);
    }

    // True when no event word waits for tokens after it.
    bool idle() const { return count >= idleFrom; }

    // The tokens of a usual note line, taken while idle. Its event word finds the tokens it reads
    // inside the line, and no other token of the line is an event word: the event acts at once,
    // as the scan of these tokens would make it act. Of the line's six tokens (cumTime, delTime,
    // event word, pitch, vel, chan), later ones only see the last three: they are examined as no
    // event words, and the last, chan, may be the delta time of an event word right after it.
    void noteLine(std::string_view chan, bool on, std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        // The positions are taken from a copy of count, which the compiler would otherwise read
        // back after each store, stalling on every line.
        const std::size_t end = count + 6;
        count = end;
        kinds[(end - 3) % windowSize] = Cell::other;
        kinds[(end - 2) % windowSize] = Cell::other;
        kinds[(end - 1) % windowSize] = Cell::other;
        texts[(end - 1) % windowSize] = chan;
        event(on, delta, pitch, channel);
    }

    // The last tokens have fewer than three after them: only "end" can still act there.
    // The current track is then complete.
    void finish() {
        for (std::size_t i = count > lookAhead ? count - lookAhead : 0; i < count; ++i) examine(i, false);
        tracks.complete(current, textSize);
    }

private:
    static constexpr std::size_t lookAhead = 3;
    static constexpr std::size_t windowSize = 8;  // holds tokens i - 1 to i + 3

    std::int32_t number(std::size_t i) const { return support::toInt(texts[i % windowSize]); }

    void examine(std::size_t i, bool hasThreeAfter) {
        const Cell kind = kinds[i % windowSize];
        if (hasThreeAfter && (kind == Cell::noteOn || kind == Cell::noteOff)) {
            // A "non" or "noff" that is the very first token has no delta time before it: 0.
            const std::int32_t delta = i == 0 ? 0 : number(i - 1);
            event(kind == Cell::noteOn, delta, number(i + 1), number(i + 3));
        } else if (kind == Cell::end && current.length() > 5) {
            // Later events read this "end" token and those after it, never the text before it.
            // The "end" was pushed as a cell, and texts holds it.
            const char* const token = texts[i % windowSize].data();
            tracks.complete(current, hasThreeAfter ? static_cast<std::size_t>(token - textStart) : textSize);
        }
    }

    void event(bool on, std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        time = wrappingAdd(time, delta);
        // An event on a channel outside 0..15 only moves the clock.
        if (channel < 0 || channel >= MidiTrack::channelCount) return;
        if (!on) {
            lastNoteOffTime = time;
            current.modifyLastNoteWithPitch(channel, pitch, time);
            return;
        }
        // The rest runs from the latest note-off of any channel.
        const std::int32_t rest = wrappingSub(time, lastNoteOffTime);
        if (rest > 0) current.addToChannel(channel, Note(0, rest, -1, true));
        current.addToChannel(channel, Note(pitch, -1, time, false));
    }

    Sink& tracks;           // takes the complete channel tracks
    const char* textStart;  // the listing text
    std::size_t textSize;   // its size
    TrackBuilder current;  // the channel track being read
    // The latest tokens, token i at i % windowSize, their kinds apart: a note line stores kinds
    // alone, as single bytes.
    std::array<std::string_view, windowSize> texts{};
    std::array<Cell, windowSize> kinds{};
    std::size_t count = 0;             // tokens pushed so far
    std::size_t idleFrom = 0;          // count from which the latest "non", "noff" or "end" has its tokens
    std::int32_t time = 0;
    std::int32_t lastNoteOffTime = 0;
};

// The longest usual note line (see usualNoteLine): five cells of nine digits, "noff", "na", their
// tabs and the line feed. With this much text left, its cells are read without looking for the end.
constexpr std::ptrdiff_t longestUsualLine = 5 * 10 + 5 + 3;

// The end of a cell of one to nine digits ended by a tab, at p, with at least ten bytes from p:
// the position of the tab, or null for any other cell; value takes the number, which nine digits
// always let fit 32 bits.
const char* plainNumberEnd(const char* p, std::int32_t& value) {
    constexpr std::ptrdiff_t maxDigits = 9;
    const char* const stop = p + maxDigits;
    const char* q = p;
    std::int32_t number = 0;
    for (std::uint8_t digit = 0; q != stop && (digit = static_cast<std::uint8_t>(*q - '0')) <= 9; ++q) {
        number = number * 10 + digit;
    }
    value = number;
    return q != p && *q == '\t' ? q : nullptr;
}

// Almost every line of a listing is a note line of plain numbers ending in the "na" value cell.
// Taking such a line whole, while no event waits for tokens after it, acts exactly as reading its
// cells one by one would, and saves most of the reading time of a large listing. At p, with at
// least longestUsualLine bytes from p; true with p moved past the line.
template <class Scan>
bool usualNoteLine(const char*& p, Scan& scan) {
    // The six cells: cumTime, delTime, event word, pitch, vel, chan.
    std::array<std::int32_t, 6> values{};
    const char* const timeEnd = plainNumberEnd(p, values[0]);
    const char* const deltaEnd = timeEnd ? plainNumberEnd(timeEnd + 1, values[1]) : nullptr;
    if (!deltaEnd || deltaEnd[1] != 'n' || deltaEnd[2] != 'o') return false;
    const bool on = deltaEnd[3] == 'n' && deltaEnd[4] == '\t';
    if (!on && !(deltaEnd[3] == 'f' && deltaEnd[4] == 'f' && deltaEnd[5] == '\t')) return false;
    const char* const pitchEnd = plainNumberEnd(deltaEnd + (on ? 5 : 6), values[3]);
    const char* const velEnd = pitchEnd ? plainNumberEnd(pitchEnd + 1, values[4]) : nullptr;
    const char* const chanEnd = velEnd ? plainNumberEnd(velEnd + 1, values[5]) : nullptr;
    if (!chanEnd || chanEnd[1] != 'n' || chanEnd[2] != 'a' || chanEnd[3] != '\n') return false;
    const std::string_view chan(velEnd + 1, static_cast<std::size_t>(chanEnd - velEnd - 1));
    scan.noteLine(chan, on, values[1], values[3], values[5]);
    p = chanEnd + 4;
    return true;
}

// Line feeds separate cells just as tabs do: the lines run together into one sequence of cells.
template <class Scan>
void readCells(std::string_view text, Scan& scan) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (end - p >= longestUsualLine && scan.idle() && usualNoteLine(p, scan)) continue;
        const std::string_view line(p, static_cast<std::size_t>(end - p));
        const std::string_view cells = line.substr(0, line.find('\n'));
        for (std::size_t from = 0;;) {
            const std::size_t tab = cells.find('\t', from);
            scan.push(cells.substr(from, tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        p += cells.size() < line.size() ? cells.size() + 1 : cells.size();
    }
}

// Reads the whole listing text, giving its channel tracks to tracks.
template <class Sink>
void scanListing(std::string_view text, Sink& tracks) {
    EventScan<Sink> scan(tracks, text);
    readCells(text, scan);
    scan.finish();
}

// Keeps the tracks, each normalised as it is taken (changeNoteLengths, changeNoteLengthsAgain).
class KeptTracks {
public:
    explicit KeptTracks(std::vector<MidiTrack>& t) : tracks(t) {}
    void complete(TrackBuilder& track, std::size_t) { tracks.push_back(track.takeNormalised()); }

private:
    std::vector<MidiTrack>& tracks;
};

// Writes the song text of a listing into the listing's own memory, behind the reading: each
// track's block as soon as the track is complete, in the text already read, so that the tracks
// need no memory of their own. A block (or the header before the first) that would reach the
// text still to be read is not written then; that track and every one after it are kept and
// written, in order, once the reading is done.
class BlocksBehindReading {
public:
    explicit BlocksBehindReading(SongText& s) : song(s) {}

    void complete(TrackBuilder& track, std::size_t readFrom) {
        track.normalise();
        if (kept.empty() && writeBehind(track, readFrom)) {
            track.clear();
        } else {
            kept.push_back(track.take());
        }
    }

    // The kept tracks, after the header if it is not written yet.
    void finish() {
        if (song.size() == 0) song.header(SongSettings{});
        for (const MidiTrack& track : kept) track.toText(song);
    }

private:
    // Room the header of the listing's song text always fits in.
    static constexpr std::size_t headerRoom = 4096;

    bool writeBehind(const TrackBuilder& track, std::size_t readFrom) {
        if (song.size() == 0) {
            if (readFrom < headerRoom) return false;
            song.header(SongSettings{});
        }
        return track.writeBlock(song, readFrom);
    }

    SongText& song;
    std::vector<MidiTrack> kept;  // the tracks not written yet
};

}  // namespace

void Midi::fromString(std::string_view text) {
    KeptTracks kept(tracks);
    scanListing(text, kept);
}

std::string listingSongText(std::string listing, LineEnds ends) {
    SongText song(std::move(listing), ends);
    // The listing, as the writer keeps it until its lines are written over it.
    const std::string_view text = song.leftover();
    BlocksBehindReading blocks(song);
    scanListing(text, blocks);
    blocks.finish();
    return std::move(song).text();
}

std::string songHeader() {
    return SongText(SongSettings{}).text();
}

std::string songText(const std::vector<MidiTrack>& tracks, std::string storage, LineEnds ends) {
    SongText song(SongSettings{}, std::move(storage), ends);
    for (const MidiTrack& track : tracks) track.toText(song);
    return std::move(song).text();
}

}  // namespace converter
