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
// arrived, and the last three tokens, which have fewer after them, at the end.
class EventScan {
public:
    // The six tokens of the usual note line: cumTime, delTime, event word, pitch, vel, chan.
    using NoteLine = std::array<std::string_view, 6>;

    explicit EventScan(std::vector<MidiTrack>& t) : tracks(t) { tracks.emplace_back(); }

    // The next cell of the listing; a dropped cell is no token.
    void push(std::string_view text) {
        const Cell kind = classify(text);
        if (kind == Cell::dropped) return;
        if (kind != Cell::other) lastEventWord = count;
        window[count % windowSize] = {text, kind};
        ++count;
        if (count > lookAhead) examine(count - 1 - lookAhead, true);
    }

    // True when no event word waits for tokens after it.
    bool idle() const { return lastEventWord == none || lastEventWord + lookAhead < count; }

    // The tokens of a usual note line, taken while idle. Its event word finds the tokens it reads
    // inside the line, and no other token of the line is an event word: the event acts at once,
    // as the scan of these tokens would make it act.
    void noteLine(const NoteLine& tokens, bool on, std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        for (const std::string_view text : tokens) window[count++ % windowSize] = {text, Cell::other};
        event(on, delta, pitch, channel);
    }

    // The last tokens have fewer than three after them: only "end" can still act there.
    void finish() {
        for (std::size_t i = count > lookAhead ? count - lookAhead : 0; i < count; ++i) examine(i, false);
    }

private:
    struct Token {
        std::string_view text;
        Cell kind = Cell::other;
    };
    static constexpr std::size_t lookAhead = 3;
    static constexpr std::size_t windowSize = 8;  // holds tokens i - 1 to i + 3
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::int32_t number(std::size_t i) const { return support::toInt(window[i % windowSize].text); }

    void examine(std::size_t i, bool hasThreeAfter) {
        const Cell kind = window[i % windowSize].kind;
        if (hasThreeAfter && (kind == Cell::noteOn || kind == Cell::noteOff)) {
            // A "non" or "noff" that is the very first token has no delta time before it: 0.
            const std::int32_t delta = i == 0 ? 0 : number(i - 1);
            event(kind == Cell::noteOn, delta, number(i + 1), number(i + 3));
        } else if (kind == Cell::end && tracks.back().length() > 5) {
            tracks.emplace_back();
        }
    }

    void event(bool on, std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        time = wrappingAdd(time, delta);
        // An event on a channel outside 0..15 only moves the clock.
        if (channel < 0 || channel >= MidiTrack::channelCount) return;
        MidiTrack& current = tracks.back();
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

    std::vector<MidiTrack>& tracks;  // the last one is the current channel track
    std::array<Token, windowSize> window{};
    std::size_t count = 0;             // tokens pushed so far
    std::size_t lastEventWord = none;  // position of the latest "non", "noff" or "end"
    std::int32_t time = 0;
    std::int32_t lastNoteOffTime = 0;
};

// A cell of one to nine digits ended by a tab, at p: its text and value, and p moved past the
// tab. False for any other cell. Nine digits always fit 32 bits.
bool plainNumberCell(const char*& p, const char* end, std::string_view& text, std::int32_t& value) {
    constexpr std::ptrdiff_t maxDigits = 9;
    const char* const start = p;
    const char* const stop = end - p > maxDigits ? p + maxDigits : end;
    std::int32_t v = 0;
    for (unsigned digit = 0; p < stop && (digit = static_cast<unsigned>(*p - '0')) <= 9; ++p) {
        v = v * 10 + static_cast<std::int32_t>(digit);
    }
    if (p == start || p == end || *p != '\t') return false;
    text = std::string_view(start, static_cast<std::size_t>(p - start));
    value = v;
    ++p;
    return true;
}

// The event word of a note line and its tab, at p; false for any other cell.
bool noteWordCell(const char*& p, const char* end, std::string_view& text, bool& on) {
    const auto rest = static_cast<std::size_t>(end - p);
    on = std::string_view(p, rest < 4 ? rest : 4) == "non\t";
    if (!on && std::string_view(p, rest < 5 ? rest : 5) != "noff\t") return false;
    text = std::string_view(p, on ? 3 : 4);
    p += text.size() + 1;
    return true;
}

// Almost every line of a listing is a note line of plain numbers ending in the "na" value cell.
// Taking such a line whole, while no event waits for tokens after it, acts exactly as reading its
// cells one by one would, and saves about a third of the reading time of a large listing. At p;
// true with p moved past the line.
bool usualNoteLine(const char*& p, const char* end, EventScan& scan) {
    const char* q = p;
    EventScan::NoteLine tokens;
    std::array<std::int32_t, 6> values{};
    bool on = false;
    if (!plainNumberCell(q, end, tokens[0], values[0]) || !plainNumberCell(q, end, tokens[1], values[1]) ||
        !noteWordCell(q, end, tokens[2], on)) {
        return false;
    }
    for (std::size_t k = 3; k < tokens.size(); ++k) {
        if (!plainNumberCell(q, end, tokens[k], values[k])) return false;
    }
    if (end - q < 2 || q[0] != 'n' || q[1] != 'a' || (end - q > 2 && q[2] != '\n')) return false;
    scan.noteLine(tokens, on, values[1], values[3], values[5]);
    p = end - q > 2 ? q + 3 : end;
    return true;
}

// Line feeds separate cells just as tabs do: the lines run together into one sequence of cells.
void readCells(std::string_view text, EventScan& scan) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (scan.idle() && usualNoteLine(p, end, scan)) continue;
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

}  // namespace

void Midi::fromString(std::string_view text) {
    EventScan scan(tracks);
    readCells(text, scan);
    scan.finish();
    for (MidiTrack& track : tracks) track.changeNoteLengths();
    for (MidiTrack& track : tracks) track.changeNoteLengthsAgain();
}

std::string songHeader() {
    return SongText(SongSettings{}).text();
}

std::string songText(const std::vector<MidiTrack>& tracks, std::string storage) {
    SongText song(SongSettings{}, std::move(storage));
    for (const MidiTrack& track : tracks) track.toText(song);
    return std::move(song).text();
}

}  // namespace converter
