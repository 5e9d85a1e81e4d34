#include "converter/MidiTrack.h"

#include "support/fileio.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

namespace converter {

namespace {

constexpr std::int32_t noMinimum = 900000;
constexpr std::string_view blockOpen = "track {\r\n";
constexpr std::string_view blockClose = "}\r\n";
constexpr std::string_view fieldSeparator = " : ";
constexpr std::string_view lineTail = " : 200 : 6\r\n";
constexpr std::size_t maxDecimal = 11;  // "-2147483648"
// The longest line: a symbol of at most 12 characters ("C#-178956971"), the separator, a length,
// the tail and the line end of a stored file.
constexpr std::size_t maxLine = 12 + 3 + maxDecimal + 13;

bool validChannel(std::int32_t chan) {
    return chan >= 0 && chan < MidiTrack::channelCount;
}

// Lengths that take part in normalisation. -1 (note-off never came) keeps its mark; 0 (note-off on
// the note-on's tick) and lengths below -1 (negative delta times) would make the passes divide by
// zero or by a negative number, so they stay as they are and are not written.
bool isNormalised(std::int32_t length) {
    return length > 0;
}

bool isWritten(std::int32_t length) {
    return length > 0 || length == -1;
}

// The length field of a written line: a note whose note-off never came lasts one unit.
std::int32_t writtenLength(std::int32_t length) {
    return length == -1 ? 1 : length;
}

// Symbols of the MIDI pitches 0..127, built once; other values are named by getSymbol itself.
class SymbolTable {
public:
    SymbolTable() {
        for (std::int32_t v = 0; v < size; ++v) symbols[static_cast<std::size_t>(v)] = Note(v, 0, 0, false).getSymbol();
    }
    // Appends the symbol of note to out.
    void append(std::string& out, const Note& note) const {
        const std::int32_t v = note.getValue();
        if (note.getIsRest()) {
            out.push_back('R');
        } else if (v >= 0 && v < size) {
            out.append(symbols[static_cast<std::size_t>(v)]);
        } else {
            out.append(note.getSymbol());
        }
    }
    // The symbol of a rest or of a value in the table; other values are named by getSymbol.
    bool has(const Note& note) const {
        return note.getIsRest() || (note.getValue() >= 0 && note.getValue() < size);
    }
    std::string_view symbolOf(const Note& note) const {
        return note.getIsRest() ? std::string_view("R") : symbols[static_cast<std::size_t>(note.getValue())];
    }
    std::size_t symbolSize(const Note& note) const {
        const std::int32_t v = note.getValue();
        if (note.getIsRest()) return 1;
        if (v >= 0 && v < size) return symbols[static_cast<std::size_t>(v)].size();
        return note.getSymbol().size();
    }

private:
    static constexpr std::int32_t size = 128;
    std::array<std::string, size> symbols;
};

const SymbolTable& symbolTable() {
    static const SymbolTable table;
    return table;
}

std::size_t decimalSize(std::int32_t num) {
    char digits[12];
    return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, num).ptr - digits);
}

}  // namespace

namespace {

// Hands out chunks of channel lists from blocks of 4 MiB and takes them back for reuse. The
// programs read on one thread, but the lock keeps the pool sound for any caller.
class ChunkPool {
public:
    static ChunkPool& instance() {
        static ChunkPool pool;
        return pool;
    }
    Note* take() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!freeChunks.empty()) {
            Note* chunk = freeChunks.back();
            freeChunks.pop_back();
            return chunk;
        }
        if (blockUsed == chunksPerBlock || blocks.empty()) {
            // Aligned to a huge page, so the whole block can be backed by two of them.
            blocks.emplace_back(static_cast<std::byte*>(::operator new(blockBytes, blockAlignment)));
            support::adviseHugePages(blocks.back().get(), blockBytes);
            blockUsed = 0;
        }
        return reinterpret_cast<Note*>(blocks.back().get() + chunkBytes * blockUsed++);
    }
    void give(Note* chunk) {
        const std::lock_guard<std::mutex> lock(mutex);
        freeChunks.push_back(chunk);
    }

private:
    static constexpr std::size_t chunkBytes = ChannelList::chunkNotes * sizeof(Note);
    static constexpr std::size_t blockBytes = std::size_t{4} << 20;
    static constexpr std::size_t chunksPerBlock = blockBytes / chunkBytes;
    static constexpr std::align_val_t blockAlignment{std::size_t{2} << 20};
    struct FreeBlock {
        void operator()(std::byte* block) const { ::operator delete(block, blockAlignment); }
    };
    std::mutex mutex;
    std::vector<std::unique_ptr<std::byte, FreeBlock>> blocks;
    std::size_t blockUsed = 0;
    std::vector<Note*> freeChunks;
};

}  // namespace

static_assert(std::is_trivially_copyable_v<Note> && std::is_trivially_destructible_v<Note>);

ChannelList::ChannelList(const ChannelList& other) {
    for (const Note& note : other) push_back(note);
}

ChannelList& ChannelList::operator=(const ChannelList& other) {
    if (this != &other) {
        ChannelList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ChannelList::ChannelList(ChannelList&& other) noexcept : chunks(std::move(other.chunks)), count(other.count) {
    other.chunks.clear();
    other.count = 0;
}

ChannelList& ChannelList::operator=(ChannelList&& other) noexcept {
    if (this != &other) {
        release();
        chunks = std::move(other.chunks);
        count = other.count;
        other.chunks.clear();
        other.count = 0;
    }
    return *this;
}

ChannelList::~ChannelList() { release(); }

void ChannelList::release() {
    for (Note* chunk : chunks) ChunkPool::instance().give(chunk);
    chunks.clear();
    count = 0;
}

void ChannelList::push_back(const Note& note) {
    if (count == chunks.size() * chunkNotes) chunks.push_back(ChunkPool::instance().take());
    new (chunks.back() + count % chunkNotes) Note(note);
    ++count;
}

std::int32_t MidiTrack::length() const {
    std::size_t count = 0;
    for (const auto& list : channels) count += list.size();
    return static_cast<std::int32_t>(count);
}

std::int32_t MidiTrack::addToChannel(std::int32_t chan, const Note& note) {
    if (!validChannel(chan)) return -1;
    auto& list = channels[static_cast<std::size_t>(chan)];
    list.push_back(note);
    return static_cast<std::int32_t>(list.size() - 1);
}

Note MidiTrack::modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time) {
    if (validChannel(chan)) {
        const auto& list = channels[static_cast<std::size_t>(chan)];
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->getValue() == pitch) return endEntry(chan, static_cast<std::int32_t>(list.rend() - it - 1), time);
        }
    }
    return Note(-1, -1, -1, false);
}

Note MidiTrack::endEntry(std::int32_t chan, std::int32_t index, std::int32_t time) {
    if (!validChannel(chan) || index < 0) return Note(-1, -1, -1, false);
    auto& list = channels[static_cast<std::size_t>(chan)];
    if (static_cast<std::size_t>(index) >= list.size()) return Note(-1, -1, -1, false);
    Note& note = list[static_cast<std::size_t>(index)];
    // Times wrap as two's complement, like every sum of the listing clock.
    note.changeLength(static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                                static_cast<std::uint32_t>(note.getStartBeat())));
    return note;
}

std::int32_t MidiTrack::gcd(std::int32_t a, std::int32_t b) {
    while (b != 0) {
        // a % -1 is 0 but overflows for the most negative a; spell it out.
        const std::int32_t remainder = b == -1 ? 0 : a % b;
        if (remainder == 0) return b;
        a = b;
        b = remainder;
    }
    return a;
}

std::int32_t MidiTrack::g(std::int32_t a, std::int32_t b) {
    if (a == -1) return b;
    if (b == -1) return a;
    return gcd(a, b);
}

std::int32_t MidiTrack::findNoteLengthGcd() const {
    // An iterative fold over the lengths in place of a list of them: the running value starts
    // as "missing" (-1) and every length, from the last of channel 15 back to the first of
    // channel 0, is folded in with g.
    std::int32_t running = -1;
    for (auto list = channels.rbegin(); list != channels.rend(); ++list) {
        for (auto note = list->rbegin(); note != list->rend(); ++note) {
            if (isNormalised(note->getLength())) running = g(note->getLength(), running);
        }
    }
    return running;
}

std::int32_t MidiTrack::getMinNoteLength() const {
    std::int32_t minimum = noMinimum;
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (isNormalised(note.getLength()) && note.getLength() < minimum) minimum = note.getLength();
        }
    }
    return minimum;
}

void MidiTrack::divideLengths(std::int32_t divisor) {
    if (divisor <= 0) return;
    for (auto& list : channels) {
        for (Note& note : list) {
            if (isNormalised(note.getLength())) note.changeLength(note.getLength() / divisor);
        }
    }
}

void MidiTrack::changeNoteLengths() {
    divideLengths(findNoteLengthGcd());
}

void MidiTrack::changeNoteLengthsAgain() {
    divideLengths(getMinNoteLength());
}

std::size_t MidiTrack::textSize() const {
    const SymbolTable& symbols = symbolTable();
    std::size_t size = blockOpen.size() + blockClose.size();
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (!isWritten(note.getLength())) continue;
            size += symbols.symbolSize(note) + fieldSeparator.size() + decimalSize(writtenLength(note.getLength())) +
                    lineTail.size();
        }
    }
    return size;
}

template <class Out>
void MidiTrack::emitText(Out& out, bool stored) const {
    const SymbolTable& symbols = symbolTable();
    // A file stores each "\n" of the text as "\r\n", so there every line ends "\r\r\n".
    const std::string_view lineEnd = stored ? "\r\r\n" : "\r\n";
    const auto withoutEnd = [](std::string_view piece) { return piece.substr(0, piece.size() - 2); };
    std::string other;  // the name of a value outside the table
    out.put(withoutEnd(blockOpen));
    out.put(lineEnd);
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (!isWritten(note.getLength())) continue;
            char* line = out.room(maxLine);
            const auto put = [&line](std::string_view piece) {
                std::memcpy(line, piece.data(), piece.size());
                line += piece.size();
            };
            const std::string_view symbol =
                symbols.has(note) ? symbols.symbolOf(note) : std::string_view(other = note.getSymbol());
            put(symbol);
            put(fieldSeparator);
            line = std::to_chars(line, line + maxDecimal, writtenLength(note.getLength())).ptr;
            put(withoutEnd(lineTail));
            put(lineEnd);
            out.advance(line);
        }
    }
    out.put(withoutEnd(blockClose));
    out.put(lineEnd);
}

namespace {

// Text written straight into a buffer that has room for all of it.
struct DirectText {
    char* at;
    void put(std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    char* room(std::size_t) { return at; }
    void advance(char* to) { at = to; }
};

// Text gathered in a small buffer and written to a file piece by piece.
class FileText {
public:
    explicit FileText(support::OutputFile& f) : file(f) {}
    ~FileText() { flush(); }
    void put(std::string_view piece) {
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        used += piece.size();
    }
    char* room(std::size_t n) {
        if (size - used < n) flush();
        return buffer.data() + used;
    }
    void advance(char* to) { used = static_cast<std::size_t>(to - buffer.data()); }

private:
    void flush() {
        file.write(std::string_view(buffer.data(), used));
        used = 0;
    }
    static constexpr std::size_t size = 1 << 16;
    support::OutputFile& file;
    std::array<char, size> buffer{};
    std::size_t used = 0;
};

}  // namespace

char* MidiTrack::writeText(char* out) const {
    DirectText text{out};
    emitText(text, false);
    return text.at;
}

void MidiTrack::writeStoredText(support::OutputFile& file) const {
    FileText text(file);
    emitText(text, true);
}

void MidiTrack::appendText(std::string& out) const {
    const std::size_t start = out.size();
    out.resize(start + textSize());
    writeText(out.data() + start);
}

std::string MidiTrack::toText() const {
    std::string text;
    text.reserve(textSize());
    appendText(text);
    return text;
}

std::vector<Note> MidiTrack::getChannel(std::int32_t chan) const {
    if (!validChannel(chan)) return {};
    const ChannelList& list = channels[static_cast<std::size_t>(chan)];
    return std::vector<Note>(list.begin(), list.end());
}

}  // namespace converter
