#include "converter/Midi.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace converter {

namespace {

constexpr char endOfText = 0x1A;  // text-mode reading ends a file here

// What the event scan needs to know of a cell, decided once when the cell is read.
enum class Cell : std::uint8_t { removable, other, noteOn, noteOff, end };

// Cells that the reader drops before it looks for events are the column names, the "na"
// placeholder and empty cells; only exact matches count ("na\r" stays a token). Of the others,
// only the event words matter to the scan.
Cell classify(std::string_view cell) {
    auto is = [cell](std::string_view word) { return std::memcmp(cell.data(), word.data(), word.size()) == 0; };
    switch (cell.size()) {
    case 0: return Cell::removable;
    case 2: return is("na") ? Cell::removable : Cell::other;
    case 3: return is("non") ? Cell::noteOn : is("end") ? Cell::end : is("vel") ? Cell::removable : Cell::other;
    case 4: return is("noff") ? Cell::noteOff : is("chan") ? Cell::removable : Cell::other;
    case 5: return is("pitch") || is("event") || is("value") ? Cell::removable : Cell::other;
    case 7: return is("cumTime") || is("delTime") ? Cell::removable : Cell::other;
    default: return Cell::other;
    }
}

// support::toInt, with a short way for the plain numbers that fill a listing.
std::int32_t cellToInt(std::string_view cell) {
    constexpr std::size_t safeDigits = 9;  // cannot leave the 32-bit range
    if (cell.empty() || cell.size() > safeDigits || cell[0] < '0' || cell[0] > '9') return support::toInt(cell);
    std::int32_t value = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool validChannel(std::int32_t chan) {
    return chan >= 0 && chan < MidiTrack::channelCount;
}

// Where the latest entry of each value lies in each channel of the current channel track, so a
// note-off finds the entry it ends at once instead of walking back through the channel.
class LatestEntries {
public:
    // Forgets everything: a new channel track has begun.
    void clear() {
        ++generation;
        others.clear();
    }

    void remember(std::int32_t chan, std::int32_t value, std::int32_t index) {
        if (index < 0) return;
        if (value >= 0 && value < smallValues) {
            small[slot(chan, value)] = {generation, index};
        } else {
            others[key(chan, value)] = index;
        }
    }

    // Index of the latest entry of value in channel chan, or -1.
    std::int32_t find(std::int32_t chan, std::int32_t value) const {
        if (value >= 0 && value < smallValues) {
            const Slot& s = small[slot(chan, value)];
            return s.generation == generation ? s.index : -1;
        }
        const auto found = others.find(key(chan, value));
        return found == others.end() ? -1 : found->second;
    }

private:
    static constexpr std::int32_t smallValues = 128;  // MIDI pitches; other values are rare
    struct Slot {
        std::uint32_t generation = 0;
        std::int32_t index = -1;
    };
    static std::size_t slot(std::int32_t chan, std::int32_t value) {
        return static_cast<std::size_t>(chan) * smallValues + static_cast<std::size_t>(value);
    }
    static std::uint64_t key(std::int32_t chan, std::int32_t value) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(chan)) << 32) | static_cast<std::uint32_t>(value);
    }

    std::uint32_t generation = 1;
    std::array<Slot, MidiTrack::channelCount * smallValues> small{};
    std::unordered_map<std::uint64_t, std::int32_t> others;
};

// The event scan over the token sequence. An event word reads the token before it and the
// first and third tokens after it, so the scan keeps only a small window of recent tokens:
// token i is looked at once token i + 3 has arrived, and the last three at the end.
class EventScan {
public:
    // Each channel track is handed to finished(MidiTrack&&) once the listing has moved past it.
    using Finished = std::function<void(MidiTrack&&)>;
    explicit EventScan(Finished f) : finished(std::move(f)) {}

    void push(std::string_view token, Cell kind) {
        if (kind != Cell::other) lastEventWord = count;
        window[count & mask] = token;
        kinds[count & mask] = kind;
        ++count;
        if (count > lookAhead) examine(count - 1 - lookAhead, true);
    }

    // True while an event word among the latest tokens still waits for the tokens after it.
    bool eventPending() const { return lastEventWord != none && lastEventWord + lookAhead >= count; }

    // A whole note line of the usual form "cum, delta, non or noff, pitch, velocity, channel, na"
    // whose six tokens (the "na" is dropped) arrive while no event waits: the event acts at once,
    // exactly as the scan of those tokens would make it act.
    void pushNoteLine(const std::array<std::string_view, 6>& tokens, bool on, std::int32_t delta,
                      std::int32_t pitch, std::int32_t channel) {
        for (const std::string_view token : tokens) {
            window[count & mask] = token;
            kinds[count & mask] = Cell::other;  // the event word is done with here
            ++count;
        }
        if (on) {
            noteOn(delta, pitch, channel);
        } else {
            noteOff(delta, pitch, channel);
        }
    }

    // Copies the texts of the tokens in the window into storage of the scan's own, so the text
    // they were read from may change.
    void pin() {
        for (std::size_t k = 0; k <= mask; ++k) {
            std::string copy(window[k]);
            pinned[k] = std::move(copy);
            window[k] = pinned[k];
        }
    }

    // The last tokens have fewer than three after them: only "end" can still act there. Then the
    // last channel track is finished too.
    void finish() {
        const std::size_t first = count > lookAhead ? count - lookAhead : 0;
        for (std::size_t i = first; i < count; ++i) examine(i, false);
        finished(std::move(current));
    }

private:
    static constexpr std::size_t lookAhead = 3;
    static constexpr std::size_t mask = 7;  // window of 8 holds tokens i - 1 .. i + 3
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::string_view at(std::size_t i) const { return window[i & mask]; }

    void examine(std::size_t i, bool hasThreeAfter) {
        const Cell kind = kinds[i & mask];
        if (kind == Cell::other) return;
        if (hasThreeAfter && kind == Cell::noteOn) {
            noteOn(deltaBefore(i), cellToInt(at(i + 1)), cellToInt(at(i + 3)));
        } else if (hasThreeAfter && kind == Cell::noteOff) {
            noteOff(deltaBefore(i), cellToInt(at(i + 1)), cellToInt(at(i + 3)));
        } else if (kind == Cell::end && current.length() > 5) {
            finished(std::move(current));
            current = MidiTrack();
            latest.clear();
        }
    }

    // A "non" or "noff" that is the very first token has no delta time before it: it takes 0.
    std::int32_t deltaBefore(std::size_t i) const {
        return i == 0 ? 0 : cellToInt(at(i - 1));
    }

    void noteOn(std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        time = wrappingAdd(time, delta);
        // An event on a channel outside 0..15 only moves the clock.
        if (!validChannel(channel)) return;
        const std::int32_t rest = wrappingSub(time, lastNoteOffTime);
        if (rest > 0) latest.remember(channel, 0, current.addToChannel(channel, Note(0, rest, -1, true)));
        latest.remember(channel, pitch, current.addToChannel(channel, Note(pitch, -1, time, false)));
    }

    void noteOff(std::int32_t delta, std::int32_t pitch, std::int32_t channel) {
        time = wrappingAdd(time, delta);
        if (!validChannel(channel)) return;
        lastNoteOffTime = time;
        // The latest entry of that value in the channel, rests (value 0) included.
        current.endEntry(channel, latest.find(channel, pitch), time);
    }

    Finished finished;
    MidiTrack current;  // the channel track being read
    LatestEntries latest;
    std::array<std::string_view, mask + 1> window{};
    std::array<std::string, mask + 1> pinned;  // texts of window tokens kept by pin()
    std::array<Cell, mask + 1> kinds{};
    std::size_t count = 0;  // tokens pushed so far
    std::size_t lastEventWord = none;  // index of the latest "non", "noff" or "end" token
    std::int32_t time = 0;
    std::int32_t lastNoteOffTime = 0;
};

}  // namespace

namespace {

// The end of the line that starts at p: its line feed, or end. A stored text also ends at its
// first 0x1A: then that is the line's end and end moves there. Sixteen bytes are looked at a time.
template <bool stored>
const char* lineEnd(const char* p, const char*& end) {
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i endMark = _mm_set1_epi8(endOfText);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i found = _mm_cmpeq_epi8(bytes, lineFeed);
        if (stored) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, endMark));
        if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found)); bits != 0) {
            p += std::countr_zero(bits);
            break;
        }
    }
#endif
    while (p < end && *p != '\n' && !(stored && *p == endOfText)) ++p;
    if (stored && p < end && *p == endOfText) end = p;
    return p;
}

// A cell of one to nine digits followed by a tab, read at p (moved past the tab); false otherwise.
bool plainNumberCell(const char*& p, const char* end, std::int32_t& value, std::string_view& cell) {
    constexpr std::ptrdiff_t safeDigits = 9;
    const char* const start = p;
    std::uint32_t v = 0;  // wraps harmlessly for longer cells, which are refused below
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) v = v * 10 + static_cast<std::uint32_t>(*p++ - '0');
    if (p == start || p - start > safeDigits || p == end || *p != '\t') return false;
    cell = std::string_view(start, static_cast<std::size_t>(p - start));
    value = static_cast<std::int32_t>(v);
    ++p;
    return true;
}

// Reads a line of the usual note form "cum, delta, non or noff, pitch, velocity, channel, na" at
// once; false (nothing read) for any other line.
bool readNoteLine(const char* p, const char* end, EventScan& scan) {
    std::array<std::string_view, 6> tokens;
    std::array<std::int32_t, 6> values{};
    if (!plainNumberCell(p, end, values[0], tokens[0]) || !plainNumberCell(p, end, values[1], tokens[1])) return false;
    bool on = false;
    if (end - p >= 4 && std::memcmp(p, "non\t", 4) == 0) {
        on = true;
        tokens[2] = std::string_view(p, 3);
        p += 4;
    } else if (end - p >= 5 && std::memcmp(p, "noff\t", 5) == 0) {
        tokens[2] = std::string_view(p, 4);
        p += 5;
    } else {
        return false;
    }
    for (std::size_t k = 3; k < 6; ++k) {
        if (!plainNumberCell(p, end, values[k], tokens[k])) return false;
    }
    if (end - p != 2 || p[0] != 'n' || p[1] != 'a') return false;
    scan.pushNoteLine(tokens, on, values[1], values[3], values[5]);
    return true;
}

#ifdef __SSE2__
// Bits of the 32 characters at p that equal c (bit k for p[k]).
inline std::uint32_t maskOf(__m128i low, __m128i high, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted))) << 16;
}

// readNoteLine for a line that ends within the 32 bytes at p (all inside the text, with eight
// more before p), done on bit masks of its characters. Returns the line's line feed, or nullptr
// (nothing read) when the line is not of the usual form or not that short.
template <bool stored>
const char* readShortNoteLine(const char* p, EventScan& scan) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const std::uint32_t feeds = maskOf(low, high, '\n');
    if (feeds == 0) return nullptr;
    auto length = static_cast<unsigned>(std::countr_zero(feeds));
    if (stored && length > 0 && p[length - 1] == '\r') --length;  // part of the line end
    const std::uint32_t inLine = length == 32 ? ~0u : (1u << length) - 1;
    std::uint32_t tabs = maskOf(low, high, '\t') & inLine;
    const __m128i below = _mm_set1_epi8('0' - 1);
    const __m128i above = _mm_set1_epi8('9' + 1);
    const auto digitMask = [&](__m128i v) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above))));
    };
    const std::uint32_t digits = digitMask(low) | digitMask(high) << 16;
    // Exactly six tabs: seven cells.
    std::array<unsigned, 6> tab{};
    for (unsigned& t : tab) {
        if (tabs == 0) return nullptr;
        t = static_cast<unsigned>(std::countr_zero(tabs));
        tabs &= tabs - 1;
    }
    if (tabs != 0) return nullptr;
    // Cells from..to-1 of one or more digits only.
    const auto allDigits = [digits](unsigned from, unsigned to) {
        if (to <= from) return false;
        const std::uint32_t cell = to - from == 32 ? ~0u : ((1u << (to - from)) - 1) << from;
        return (digits & cell) == cell;
    };
    if (!allDigits(0, tab[0]) || !allDigits(tab[0] + 1, tab[1]) || !allDigits(tab[2] + 1, tab[3]) ||
        !allDigits(tab[3] + 1, tab[4]) || !allDigits(tab[4] + 1, tab[5])) {
        return nullptr;
    }
    const unsigned wordLength = tab[2] - tab[1] - 1;
    const char* const word = p + tab[1] + 1;
    bool on = false;
    if (wordLength == 3 && std::memcmp(word, "non", 3) == 0) {
        on = true;
    } else if (wordLength != 4 || std::memcmp(word, "noff", 4) != 0) {
        return nullptr;
    }
    if (length - tab[5] - 1 != 2 || p[tab[5] + 1] != 'n' || p[tab[5] + 2] != 'a') return nullptr;
    constexpr unsigned safeDigits = 9;  // the values read must stay inside 32 bits
    const unsigned deltaDigits = tab[1] - tab[0] - 1;
    const unsigned pitchDigits = tab[3] - tab[2] - 1;
    const unsigned channelDigits = tab[5] - tab[4] - 1;
    if (deltaDigits > safeDigits || pitchDigits > safeDigits || channelDigits > safeDigits) return nullptr;
    const auto cell = [p](unsigned from, unsigned to) { return std::string_view(p + from, to - from); };
    const std::array<std::string_view, 6> tokens = {cell(0, tab[0]),          cell(tab[0] + 1, tab[1]),
                                                    cell(tab[1] + 1, tab[2]), cell(tab[2] + 1, tab[3]),
                                                    cell(tab[3] + 1, tab[4]), cell(tab[4] + 1, tab[5])};
    scan.pushNoteLine(tokens, on, support::digitsBefore(p + tab[1], deltaDigits), support::digitsBefore(p + tab[3], pitchDigits),
                      support::digitsBefore(p + tab[5], channelDigits));
    return p + std::countr_zero(feeds);
}
#endif

// The bytes of a listing, all at once or read from a file in pieces: begin()..end() holds whole
// lines and perhaps the start of one more, which more() completes.
class ListingPieces {
public:
    // A whole text in memory.
    explicit ListingPieces(std::string_view text)
        : first(text.data()), last(text.data() + text.size()), readableFrom(text.data() + 8), complete(true) {}
    // The file open as fd, read in pieces into a buffer that is used again and again.
    explicit ListingPieces(int fd) : file(fd), buffer(slack + pieceSize) {
        first = last = readableFrom = buffer.data() + slack;
    }

    const char* begin() const { return first; }
    const char* end() const { return last; }
    // True once end() is the end of the listing.
    bool isComplete() const { return complete; }
    // Whether the eight bytes before p may be read (they may hold anything).
    bool readableBefore(const char* p) const { return p >= readableFrom; }
    // Keeps the bytes from p on (an unfinished line), moved to the front, and reads what follows;
    // p moves with them. False when the file cannot be read.
    bool more(const char*& p) {
        const auto kept = static_cast<std::size_t>(last - p);
        char* const front = buffer.data() + slack;
        std::memmove(front, p, kept);
        // A line longer than the buffer makes it grow, so it can always take a whole piece more.
        if (buffer.size() - slack - kept < pieceSize) buffer.resize(2 * buffer.size());
        char* const data = buffer.data() + slack;
        const ssize_t got = readSome(data + kept, buffer.size() - slack - kept);
        if (got < 0) return false;
        complete = got == 0;
        first = readableFrom = data;
        p = data;
        last = data + kept + got;
        return true;
    }
    // Reads the rest of the file after the bytes in hand; false when it cannot be read.
    bool readAll() {
        const char* p = first;
        while (!complete) {
            if (!more(p)) return false;
        }
        first = p;
        return true;
    }

private:
    static constexpr std::size_t slack = 8;              // readable bytes before the first line
    static constexpr std::size_t pieceSize = 256 << 10;  // small enough to stay in the cache
    ssize_t readSome(char* to, std::size_t room) const {
        for (;;) {
            const ssize_t got = ::read(file, to, room);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    int file = -1;
    std::vector<char> buffer;
    const char* first = nullptr;
    const char* last = nullptr;
    const char* readableFrom = nullptr;
    bool complete = false;
};

// Reads a listing line by line. Line feeds separate cells just as tabs do, so the lines run
// together into one sequence of cells, and each cell that is not dropped is a token of the event
// scan. A stored listing (the bytes of a file) is read as text-mode reading would give it: it ends
// at its first 0x1A, and a carriage return right before a line feed is part of the line end.
// Each channel track goes to finished once read; its lengths are not normalised yet. False when
// the file of the pieces cannot be read to its end.
template <bool stored>
bool readListing(ListingPieces& pieces, const EventScan::Finished& finished, bool shortcuts = true) {
    EventScan scan(finished);
    const auto push = [&scan](const char* from, const char* to) {
        const std::string_view cell(from, static_cast<std::size_t>(to - from));
        const Cell kind = classify(cell);
        if (kind != Cell::removable) scan.push(cell, kind);
    };
    const char* p = pieces.begin();
    bool readable = true;
    for (;;) {
        const char* end = pieces.end();
        bool endMark = false;  // an 0x1A ended the text
        while (p < end) {
#ifdef __SSE2__
            // The usual short note line, read from character masks while no event waits.
            if (shortcuts && end - p >= 32 && pieces.readableBefore(p) && !scan.eventPending()) {
                if (const char* feed = readShortNoteLine<stored>(p, scan)) {
                    p = feed + 1;
                    continue;
                }
            }
#endif
            const char* const textEnd = end;
            const char* const feed = lineEnd<stored>(p, end);
            endMark = end != textEnd;
            // A line without its line feed yet is finished by the next piece.
            if (feed == end && !endMark && !pieces.isComplete()) break;
            const char* last = feed;
            if (stored && feed < end && last > p && last[-1] == '\r') --last;
            if (!shortcuts || scan.eventPending() || !readNoteLine(p, last, scan)) {
                for (const char* tab = p; tab < last; ++tab) {
                    if (*tab != '\t') continue;
                    push(p, tab);
                    p = tab + 1;
                }
                push(p, last);
            }
            p = feed + 1;
        }
        if (endMark || pieces.isComplete()) break;
        scan.pin();  // the tokens in the window are about to be overwritten
        if (!pieces.more(p)) {
            readable = false;
            break;
        }
    }
    scan.finish();
    return readable;
}

template <bool stored>
void readListing(std::string_view text, const EventScan::Finished& finished, bool shortcuts = true) {
    ListingPieces pieces(text);
    readListing<stored>(pieces, finished, shortcuts);
}

}  // namespace

void Midi::fromString(std::string_view text) {
    readListing<false>(text, [this](MidiTrack&& t) { tracks.push_back(std::move(t)); });
    normalise();
}

void Midi::fromStoredText(std::string_view bytes) {
    readListing<true>(bytes, [this](MidiTrack&& t) { tracks.push_back(std::move(t)); });
    normalise();
}

void Midi::fromStringCellByCell(std::string_view text) {
    readListing<false>(text, [this](MidiTrack&& t) { tracks.push_back(std::move(t)); }, false);
    normalise();
}

void Midi::normalise() {
    for (MidiTrack& track : tracks) track.changeNoteLengths();
    for (MidiTrack& track : tracks) track.changeNoteLengthsAgain();
}

std::string songHeader() {
    std::string header =
        "OrgVersion = 2\r\n"
        "Tempo = 128\r\n"
        "TimeSignature = 4/4\r\n"
        "StartingMeasure = 0\r\n"
        "EndingMeasure = 255\r\n"
        "StartingBeat = 0\r\n"
        "EndingBeat = 4080\r\n";
    struct PerTrack {
        const char* key;
        const char* value;
    };
    for (const auto& [key, value] : {PerTrack{"Frequency", "1000"}, PerTrack{"Instrument", "0"}, PerTrack{"Pi", "false"}}) {
        for (std::int32_t n = 1; n <= 16; ++n) {
            header += key;
            header += support::toString(n);
            header += " = ";
            header += value;
            header += "\r\n";
        }
    }
    return header;
}

std::string songText(const std::vector<MidiTrack>& tracks) {
    const std::string header = songHeader();
    std::size_t size = header.size();
    for (const MidiTrack& track : tracks) size += track.textSize();
    std::string text;
    text.reserve(size);
    support::adviseHugePages(text.data(), text.capacity());
    text.resize(size);
    char* out = std::copy(header.begin(), header.end(), text.data());
    for (const MidiTrack& track : tracks) out = track.writeText(out);
    return text;
}

namespace {

// The song header as a file stores it: each line end "\r\n" written as "\r\r\n".
std::string storedSongHeader() {
    std::string header;
    for (const char c : songHeader()) {
        if (c == '\n') header += '\r';
        header += c;
    }
    return header;
}

// A channel track's lengths normalised and its block written, as the whole song's would be.
void writeStoredBlock(MidiTrack& track, support::OutputFile& file) {
    track.changeNoteLengths();
    track.changeNoteLengthsAgain();
    track.writeStoredText(file);
}

}  // namespace

void writeSongFile(const std::vector<MidiTrack>& tracks, const std::string& fileName) {
    support::OutputFile file(fileName);
    file.write(storedSongHeader());
    for (const MidiTrack& track : tracks) track.writeStoredText(file);
    if (!file.commit()) support::error("Cannot write to file: " + fileName, true);
}

namespace {

// Reads the listing in pieces and writes its song text to fileName, each channel track as soon
// as the listing moves past it. Each track is normalised on its own, so one can be written while
// the next is read: when twoThreads, a second thread does that, taking the finished tracks from
// a queue. False (nothing written) when the listing cannot be read to its end.
bool convertPieces(ListingPieces& pieces, const std::string& fileName, bool twoThreads) {
    support::OutputFile file(fileName);
    file.write(storedSongHeader());
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<MidiTrack> queue;
    bool allRead = false;
    std::jthread writer;
    if (twoThreads) {
        try {
            writer = std::jthread([&] {
                for (;;) {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !queue.empty() || allRead; });
                    if (queue.empty()) return;
                    MidiTrack track = std::move(queue.front());
                    queue.pop_front();
                    lock.unlock();
                    writeStoredBlock(track, file);
                }
            });
        } catch (const std::system_error&) {
            // No second thread to be had: every track is written here.
        }
    }
    const bool readable = readListing<true>(pieces, [&](MidiTrack&& track) {
        if (!writer.joinable()) {
            writeStoredBlock(track, file);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(track));
        }
        changed.notify_one();
    });
    if (writer.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            allRead = true;
        }
        changed.notify_one();
        writer.join();
    }
    if (!readable) {
        file.discard();
        return false;
    }
    if (!file.commit()) support::error("Cannot write to file: " + fileName, true);
    return true;
}

constexpr std::size_t twoThreadsFrom = std::size_t{1} << 20;  // listing bytes

}  // namespace

void convertStoredListing(std::string_view bytes, const std::string& fileName) {
    ListingPieces pieces(bytes);
    convertPieces(pieces, fileName, bytes.size() >= twoThreadsFrom);
}

bool convertListingFile(const std::string& listingName, const std::string& fileName, std::string& midiBytes) {
    const auto cannotRead = [&listingName] { support::error("Cannot read file: " + listingName, true); };
    const int fd = ::open(listingName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannotRead();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        cannotRead();
    }
    // A listing of a few megabytes is mapped whole, which costs less than a buffer of its own.
    constexpr std::uintmax_t mappedBelow = std::uintmax_t{4} << 20;
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) < mappedBelow) {
        support::FileBytes file;
        const bool loaded = file.load(fd, listingName);
        ::close(fd);
        if (!loaded) cannotRead();
        if (file.view().starts_with("MThd")) {
            midiBytes.assign(file.view());
            return false;
        }
        convertStoredListing(file.view(), fileName);
        return true;
    }
    ListingPieces pieces(fd);
    const char* p = pieces.begin();
    bool readable = pieces.more(p);
    // Enough of the start to tell a MIDI file: a whole piece, or the whole of a shorter file.
    if (readable && std::string_view(pieces.begin(), static_cast<std::size_t>(pieces.end() - pieces.begin())).starts_with("MThd")) {
        readable = pieces.readAll();
        if (readable) midiBytes.assign(pieces.begin(), pieces.end());
        ::close(fd);
        if (!readable) cannotRead();
        return false;
    }
    // The size a regular file announces decides about the second thread; a pipe gets it.
    const bool large = !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) >= twoThreadsFrom;
    readable = readable && convertPieces(pieces, fileName, large);
    ::close(fd);
    if (!readable) cannotRead();
    return true;
}

}  // namespace converter
