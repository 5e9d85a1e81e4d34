#include "converter/MidiTrack.h"

#include "support/fileio.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace converter {

namespace {

constexpr std::int32_t noMinimum = 900000;
constexpr std::string_view blockOpen = "track {\r\n";
constexpr std::string_view blockClose = "}\r\n";
constexpr std::string_view fieldSeparator = " : ";
constexpr std::string_view lineTail = " : 200 : 6\r\n";
constexpr std::size_t maxDecimal = 11;  // "-2147483648"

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

std::int32_t MidiTrack::length() const {
    std::size_t count = 0;
    for (const auto& list : channels) count += list.size();
    return static_cast<std::int32_t>(count);
}

std::int32_t MidiTrack::addToChannel(std::int32_t chan, const Note& note) {
    if (!validChannel(chan)) return -1;
    auto& list = channels[static_cast<std::size_t>(chan)];
    constexpr std::size_t largeList = (std::size_t{1} << 20) / sizeof(Note);
    if (list.size() == list.capacity() && list.size() >= largeList) support::reserveLarge(list, 2 * list.size());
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

char* MidiTrack::writeText(char* out) const {
    const SymbolTable& symbols = symbolTable();
    auto put = [&out](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    std::string other;  // the name of a value outside the table
    put(blockOpen);
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (!isWritten(note.getLength())) continue;
            put(symbols.has(note) ? symbols.symbolOf(note) : std::string_view(other = note.getSymbol()));
            put(fieldSeparator);
            out = std::to_chars(out, out + maxDecimal, writtenLength(note.getLength())).ptr;
            put(lineTail);
        }
    }
    put(blockClose);
    return out;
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
    return channels[static_cast<std::size_t>(chan)];
}

}  // namespace converter
