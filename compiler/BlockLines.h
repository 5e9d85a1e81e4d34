#pragma once
// The note lines inside a track block as the note rules cut them into fields. Lines end at "\r"
// or "\n" in any mix, letter case does not matter and spaces are dropped.

#include "compiler/ReadingNotes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace compiler {

class HeaderLines;

// c with 'A'..'Z' turned into 'a'..'z'; every other byte unchanged.
constexpr char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Walks through the note and rest lines of a block text. A line is skipped when it is empty once
// its spaces are gone, holds "{" or "track" (spaces breaking the word), has five or more fields
// or none before its first colon. A line holding "}" ends the block. With notes, every skipped
// line that is not blank is noted with the reason. A block of a whole song text shows header
// (when given) each line that starts inside it, before it notes anything about the line; such a
// block must hold its "}" or be followed in the text by it, and the reading finds where it ends
// (closing): BlockTexts gives the text from the block's start to the end of the song text.
class BlockLines {
public:
    static constexpr std::size_t maxFields = 4;  // pitch symbol : length : volume : panning

    // room, when given, holds block.size() + 1 characters for the current line as it is kept (the
    // blocks of a song share it); else the reader takes its own.
    explicit BlockLines(std::string_view block, ReadingNotes* sink = nullptr, HeaderLines* settings = nullptr,
                        char* room = nullptr);

    // A line as the converter writes nearly every one: a plain pitch symbol (a note letter, at
    // most one '#' or 'b', an octave digit) or "r", then fields of one to nine digits alone,
    // joined by " : ", then a line end.
    struct PlainLine {
        const char* start;                            // the line in the block
        char letter;                                  // the note letter or 'r', lower-cased
        std::int32_t semitones;                       // of the '#' (1) or 'b' (-1) after it; 0 for none
        std::int32_t octave;                          // the octave digit's value; not set for "r"
        std::size_t fieldCount;                       // 1 to maxFields
        std::array<std::int32_t, maxFields> numbers;  // field n at n, from 1
    };
    // Reads the plain lines from here on, up to the first other line or the block's end, handing
    // each to use(const PlainLine&) as it is read; the current line stays as it was (see
    // showPlain). Only a closed block has them read so: without its "}" nothing is read. A plain
    // line begins no header key (the keys that begin with a note letter or "r" go on with "n" or
    // "r": "EndingBeat", "Frequency3"), so it is not shown to the header.
    // Compiled apart from the reading that calls it, whose registers it would otherwise share
    // (four more instructions in a plain line's hundred and twenty).
    template <typename Use>
    [[gnu::noinline]] void readPlainLines(Use use) {
        if (!closed) return;
        const char* p = text.data() + begin;
        // The block's "}" (where the text may have been cut) ends the lines: no plain line holds it.
        PlainLine plain{};
        for (;;) {
            plain.start = p;
            const char* const next = plainLineNext(p, plain);
            if (next == nullptr) break;
            p = next;
            use(plain);
        }
        begin = static_cast<std::size_t>(p - text.data());
    }
    // By character: the semitones that a '#' (1) or a 'b' in either case (-1) after a note letter
    // adds; 0 for any other.
    static constexpr std::array<std::int8_t, 256> accidentals = [] {
        std::array<std::int8_t, 256> semitones{};
        semitones['#'] = 1;
        semitones['b'] = -1;
        semitones['B'] = -1;
        return semitones;
    }();
    // Makes a plain line handed by readPlainLines the current line, to be looked at as any other.
    void showPlain(const PlainLine& plain) { showLineAt(plain.start); }
    // Where the block ends, once next has answered false: the first "}" of a block of a whole song
    // text, the end of any other.
    const char* closing() const { return blockEnd; }
    // Moves to the next note or rest line; false when there is none.
    bool next() {
        while (begin < text.size()) {
            const LineRead read = scan();
            if (read == LineRead::blockEnd) return false;
            if (read == LineRead::written || isNoteLine()) return true;
            if (notes != nullptr) noteSkipped();
        }
        return false;
    }
    // Fields of the current line: 1 to maxFields.
    std::size_t fieldCount() const { return colonCount + 1; }
    // The pitch symbol (or "r"), lower-cased, without spaces, never empty.
    std::string_view symbol() const { return field(0); }
    // Field n (1 to fieldCount() - 1) as an integer, as support::toInt reads it.
    std::int32_t number(std::size_t n) const {
        return isQuickNumber(n) ? static_cast<std::int32_t>(digitValue[n]) : slowNumber(n);
    }
    // Field n as read: lower-cased, without spaces.
    std::string_view fieldText(std::size_t n) const { return field(n); }
    // Whether field n holds one to nine digits and nothing else: a plain whole number of 32 bits.
    bool isShortNumber(std::size_t n) const { return numberKinds[n] == shortNumber; }
    // The current line as it stands in the block.
    std::string_view lineText() const { return original; }

private:
    static constexpr std::uint32_t mostQuickDigits = 9;  // such a number cannot leave 32 bits

    enum class LineRead { blockEnd, written, other };
    // showPlain for the plain line at start.
    void showLineAt(const char* start);
    // Reads the line from `begin` on: blockEnd when it holds "}", written when scanWritten read it.
    LineRead scan();
    // By character: the lower-case letter of a note letter or "r" in either case; 0 for any other.
    static constexpr std::array<char, 256> symbolLetters = [] {
        std::array<char, 256> letters{};
        for (const char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'r'}) {
            letters[static_cast<unsigned char>(c)] = c;
            letters[static_cast<unsigned char>(c - ('a' - 'A'))] = c;
        }
        return letters;
    }();
    // By character: true for a line end.
    static constexpr std::array<bool, 256> lineEnds = [] {
        std::array<bool, 256> ends{};
        ends['\r'] = true;
        ends['\n'] = true;
        return ends;
    }();
    static bool isLineEnd(char c) { return lineEnds[static_cast<unsigned char>(c)]; }
    // The value of a digit character; above 9 for any other.
    static std::uint32_t digitOf(char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0'; }
    // Reads the number of one to mostQuickDigits digits at p into value; answers where it ends,
    // or nullptr when p holds no such number.
    static const char* numberAt(const char* p, std::int32_t& value) {
        const char* const from = p;
        std::uint32_t number = digitOf(*p);
        if (number > 9) return nullptr;
        for (std::uint32_t digit; (digit = digitOf(*++p)) <= 9;) number = number * 10 + digit;
        if (static_cast<std::size_t>(p - from) > mostQuickDigits) return nullptr;
        value = static_cast<std::int32_t>(number);
        return p;
    }
    // Reads a plain line at p (see PlainLine) into plain; answers where the next line starts, or
    // nullptr for any other line. p is followed by a "}" at the latest.
    static const char* plainLineNext(const char* p, PlainLine& plain) {
        const char letter = symbolLetters[static_cast<unsigned char>(*p++)];
        if (letter == 0) return nullptr;
        plain.letter = letter;
        if (letter != 'r') {
            const std::int32_t semitones = accidentals[static_cast<unsigned char>(*p)];
            plain.semitones = semitones;
            if (semitones != 0) ++p;
            const std::uint32_t octave = digitOf(*p++);
            if (octave > 9) return nullptr;
            plain.octave = static_cast<std::int32_t>(octave);
        }
        std::size_t count = 1;
        for (; count < maxFields && *p == ' '; ++count) {
            // Byte by byte: each read is of a byte the one before shows to lie before the "}".
            if (p[1] != ':' || p[2] != ' ') return nullptr;
            p = numberAt(p + 3, plain.numbers[count]);
            if (p == nullptr) return nullptr;
        }
        plain.fieldCount = count;
        if (!isLineEnd(*p)) return nullptr;
        // The line end, and the empty lines after it, as between the "\r" and "\n" of every line
        // end of a written song ("\r\r\n", taken at once); the "}" after the block ends the run.
        p = p[0] == '\r' && p[1] == '\r' && p[2] == '\n' ? p + 3 : p + 1;
        while (isLineEnd(*p)) ++p;
        return p;
    }
    // Reads the line at start as scanAny does, when it is as a written song has it: one to
    // maxFields fields joined by " : ", holding no other space, no "{" and no "t", each a number
    // of one to nine digits or holding a character that is none. Answers where the line ends;
    // nullptr for any other line, which scanAny then reads. Only for a closed block.
    const char* scanWritten(const char* start);
    // Reads any line at start; answers where it ends, or nullptr when it holds "}".
    const char* scanAny(const char* start, const char* stop);
    bool isNoteLine() const;
    void noteSkipped() const;
    // Digits only, at most nine of them (none reads as 0, as toInt has it).
    bool isQuickNumber(std::size_t n) const { return numberKinds[n] != slowField; }
    std::int32_t slowNumber(std::size_t n) const;
    // Field n, below maxFields.
    std::string_view field(std::size_t n) const { return fields[n]; }
    // Sets fields from the kept characters and the ends of their fields.
    void viewKeptFields();

    std::string_view text;
    ReadingNotes* notes;
    HeaderLines* header;
    const char* blockEnd;  // see closing
    // The block holds or is followed by its "}", as every block of a song text that is read with
    // its header: a loop over a line's characters stops there without looking for the block's end.
    bool closed;
    std::size_t begin = 0;  // start of the next line
    std::string_view original;  // the current line as it stands in the block
    // It lower-cased without spaces, in line[0, size): room for the longest line, the block.
    std::unique_ptr<char[]> ownRoom;  // when no room was given
    char* line;
    std::size_t size = 0;
    std::size_t colonCount = 0;
    std::array<std::size_t, maxFields + 1> ends{};  // end of each field in line
    // The first maxFields fields, lower-cased, without spaces, in line.
    std::array<std::string_view, maxFields> fields{};
    // What a field holds, for reading it as a number.
    static constexpr std::uint8_t slowField = 0;    // more than digits, or more than mostQuickDigits
    static constexpr std::uint8_t emptyField = 1;   // nothing, which reads as 0
    static constexpr std::uint8_t shortNumber = 2;  // 1 to mostQuickDigits digits
    // Read while scanning, for each field: what it holds, and the value of its characters read as
    // digits (modulo 2^32: exact for a short number). Slot maxFields gathers the fields from the
    // fifth on.
    std::array<std::uint32_t, maxFields + 1> digitValue{};
    std::array<std::uint8_t, maxFields + 1> numberKinds{};
    bool hasOpenBrace = false;
    bool mayMentionTrack = false;
};

}  // namespace compiler
