#include "compiler/BlockLines.h"

#include "compiler/SongText.h"

#include "support/StrTools.h"

namespace compiler {

namespace {

// What the reading looks for in each character, as bits: a digit is none of them. Every
// character but spaces and line ends is kept.
constexpr std::uint8_t digitKind = 0;
constexpr std::uint8_t otherBit = 1;      // neither a digit nor one below: the field is no plain number
constexpr std::uint8_t openBraceBit = 2;  // with otherBit
constexpr std::uint8_t letterTBit = 4;    // with otherBit
constexpr std::uint8_t lineEndKind = 8;
constexpr std::uint8_t colonKind = 16;
constexpr std::uint8_t closeBraceKind = 32;
constexpr std::uint8_t stopKinds = lineEndKind | colonKind | closeBraceKind;

constexpr std::array<std::uint8_t, 256> charKinds = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(otherBit);
    for (char digit = '0'; digit <= '9'; ++digit) table[static_cast<unsigned char>(digit)] = digitKind;
    table['\n'] = lineEndKind;
    table['\r'] = lineEndKind;
    table[':'] = colonKind;
    table['}'] = closeBraceKind;
    table['{'] = otherBit | openBraceBit;
    table['t'] = otherBit | letterTBit;
    table['T'] = otherBit | letterTBit;
    return table;
}();

constexpr std::array<char, 256> lowerCase = [] {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) table[c] = lowerChar(static_cast<char>(c));
    return table;
}();

// True when the line holds "track" in any letter case.
bool mentionsTrack(std::string_view line) {
    static constexpr std::string_view word = "track";
    std::size_t matched = 0;
    for (const char c : line) {
        const char lowered = lowerChar(c);
        // No proper start of "track" recurs inside it, so a mismatch restarts at "t" or nothing.
        matched = lowered == word[matched] ? matched + 1 : (lowered == word[0] ? 1 : 0);
        if (matched == word.size()) return true;
    }
    return false;
}

}  // namespace

BlockLines::BlockLines(std::string_view block, ReadingNotes* sink, HeaderLines* settings, char* room)
    : text(block),
      notes(sink),
      header(settings),
      blockEnd(block.data() + block.size()),
      closed(settings != nullptr),
      ownRoom(room != nullptr ? nullptr : std::make_unique_for_overwrite<char[]>(block.size() + 1)),
      line(room != nullptr ? room : ownRoom.get()) {}

void BlockLines::showLineAt(const char* start) {
    // scanWritten reads every plain line.
    const char* const end = scanWritten(start);
    original = std::string_view(start, static_cast<std::size_t>(end - start));
}

void BlockLines::noteSkipped() const {
    if (size == 0) return;  // blank
    if (hasOpenBrace) {
        notes->add(original.data(), "a '{' inside a track block (the block before it has no '}', so both are read as "
                                    "one track): line skipped");
    } else if (colonCount >= maxFields) {
        notes->add(original.data(), {Decimal(static_cast<std::int64_t>(fieldCount())),
                                     " fields: a note line has at most 4 (pitch : length : volume : pan): line skipped"});
    } else if (field(0).empty()) {
        notes->add(original.data(), "no pitch before the first ':': line skipped");
    } else {
        notes->add(original.data(), "holds the word 'track': line skipped");
    }
}

BlockLines::LineRead BlockLines::scan() {
    const char* const start = text.data() + begin;
    // The block's first line starts after its "{"; every other one starts a line of the song.
    if (header != nullptr && begin > 0) header->lineAt(start);
    const char* const stop = text.data() + text.size();
    const char* end = closed ? scanWritten(start) : nullptr;
    const LineRead read = end != nullptr ? LineRead::written : LineRead::other;
    if (end == nullptr) end = scanAny(start, stop);
    if (end == nullptr) return LineRead::blockEnd;
    original = std::string_view(start, static_cast<std::size_t>(end - start));
    // The line end, and the empty lines after it, as between the "\r" and "\n" of every line
    // end of a written song.
    const char* next = end;
    if (read == LineRead::written) {
        // Such a line ends at a line end, and the "}" after the block ends the run of them.
        for (++next; charKinds[static_cast<unsigned char>(*next)] == lineEndKind;) ++next;
    } else {
        // scanAny may have cut the text at the block's "}".
        const char* const textEnd = text.data() + text.size();
        if (next != textEnd) ++next;
        while (next != textEnd && charKinds[static_cast<unsigned char>(*next)] == lineEndKind) ++next;
    }
    begin = static_cast<std::size_t>(next - text.data());
    return read;
}

const char* BlockLines::scanWritten(const char* start) {
    // The "}" after the block stops every loop below at the block's end.
    char* const kept = line;
    const char* p = start;
    std::size_t n = 0;
    std::size_t slot = 0;
    // Characters kept but "{" and "t", until a space or the line end; false at any other.
    const auto takeOthers = [&]() {
        std::uint32_t value = digitValue[slot];
        for (; *p != ' '; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            const std::uint8_t kind = charKinds[c];
            if (kind == lineEndKind) break;
            if (kind != otherBit && kind != digitKind) return false;
            kept[n++] = lowerCase[c];
            value = value * 10 + (static_cast<std::uint32_t>(c) - '0');
        }
        digitValue[slot] = value;
        numberKinds[slot] = slowField;
        return true;
    };
    for (;; ++slot) {
        // A field: the digits that most fields are; the symbol, a list, anything else after them.
        const std::size_t from = n;
        std::uint32_t value = 0;
        for (; support::isDigit(*p); ++p) {
            kept[n++] = *p;
            value = value * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(*p)) - '0');
        }
        digitValue[slot] = value;
        if (*p != ' ' && charKinds[static_cast<unsigned char>(*p)] != lineEndKind) {
            if (!takeOthers()) return nullptr;
        } else {
            if (n == from || n - from > mostQuickDigits) return nullptr;
            numberKinds[slot] = shortNumber;
        }
        if (*p != ' ') break;
        if (slot + 1 == maxFields || p[1] != ':' || p[2] != ' ') return nullptr;
        ends[slot] = n;
        kept[n++] = ':';
        p += 3;
    }
    size = n;
    colonCount = slot;
    hasOpenBrace = false;
    mayMentionTrack = false;
    viewKeptFields();
    return p;
}

const char* BlockLines::scanAny(const char* const start, const char* const stop) {
    // One pass over the line's characters keeps them and finds its end. What the line holds is
    // followed in locals: every store into the kept characters could otherwise change any
    // member, as far as the compiler knows, and make it read them again.
    char* const kept = line;
    const char* p = start;
    std::size_t n = 0;
    std::size_t colons = 0;
    std::size_t slot = 0;        // the field being read; slot maxFields gathers those from the fifth on
    std::size_t fieldStart = 0;  // in kept
    std::uint32_t value = 0;
    std::uint8_t fieldKinds = 0;
    std::uint8_t lineKinds = 0;
    const auto closeField = [&](std::size_t end) {
        const std::size_t count = end - fieldStart;
        const bool quick = fieldKinds == 0 && count <= mostQuickDigits;
        digitValue[slot] = value;
        numberKinds[slot] = quick ? (count == 0 ? emptyField : shortNumber) : slowField;
        lineKinds |= fieldKinds;
    };
    const auto takeColon = [&] {
        const std::size_t end = n;
        ends[slot] = end;
        kept[n++] = ':';
        ++colons;
        if (slot == maxFields) return;  // the fifth field on share the last slot
        closeField(end);
        ++slot;
        fieldStart = n;
        value = 0;
        fieldKinds = 0;
    };
    for (; p != stop; ++p) {
        const char c = *p;
        if (c == ' ') {
            // Written songs join the fields with " : ", taken at once, and the digits after it.
            if (stop - p > 2 && p[1] == ':' && p[2] == ' ') {
                takeColon();
                for (p += 2; p + 1 != stop && support::isDigit(p[1]); ++p) {
                    kept[n++] = p[1];
                    value = value * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) - '0');
                }
            }
            continue;
        }
        const std::uint8_t kind = charKinds[static_cast<unsigned char>(c)];
        if ((kind & stopKinds) == 0) {
            // The value means something only for a field of digits alone.
            kept[n++] = lowerCase[static_cast<unsigned char>(c)];
            value = value * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0');
            fieldKinds |= kind;
            continue;
        }
        if (kind == lineEndKind) break;
        if (kind == closeBraceKind) {
            blockEnd = p;
            if (!closed) return nullptr;
            // The block of a song text ends here: the line before the "}" is its last.
            text = text.substr(0, static_cast<std::size_t>(p - text.data()));
            break;
        }
        takeColon();
    }
    closeField(n);
    size = n;
    colonCount = colons;
    hasOpenBrace = (lineKinds & openBraceBit) != 0;
    mayMentionTrack = (lineKinds & letterTBit) != 0;
    viewKeptFields();
    return p;
}

void BlockLines::viewKeptFields() {
    const std::size_t count = colonCount < maxFields ? colonCount + 1 : maxFields;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t from = n == 0 ? 0 : ends[n - 1] + 1;
        const std::size_t to = n < colonCount ? ends[n] : size;
        fields[n] = std::string_view(line + from, to - from);
    }
}

bool BlockLines::isNoteLine() const {
    return size > 0 && !hasOpenBrace && colonCount < maxFields && !field(0).empty() &&
           !(mayMentionTrack && mentionsTrack(original));
}

std::int32_t BlockLines::slowNumber(std::size_t n) const {
    return support::toInt(field(n));
}

}  // namespace compiler
