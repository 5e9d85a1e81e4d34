#include "compiler/SongText.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <algorithm>
#include <cstring>

namespace compiler {

namespace {

constexpr std::string_view missingValue = "ERROR";

// Position of the first c in text at or after from; text.size() when there is none.
std::size_t nextOf(std::string_view text, std::size_t from, char c) {
    const void* const found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

// True when the line, lower-cased, starts with key (lower case).
bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    // The keys of a first letter differ mostly at their ends ("frequency1", "frequency2"): the
    // last letter is compared first.
    if (lowerChar(line[key.size() - 1]) != key.back()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (lowerChar(line[i]) != key[i]) return false;
    }
    return true;
}

// A setting's value: what follows the first "=" of its line (the whole line without one),
// lower-cased, with every space removed.
std::string settingValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    const std::string_view raw = equals == std::string_view::npos ? line : line.substr(equals + 1);
    std::string value;
    for (const char c : raw) {
        if (c != ' ') value.push_back(lowerChar(c));
    }
    return value;
}

bool isWordChar(char c) {
    const char lowered = lowerChar(c);
    return (lowered >= 'a' && lowered <= 'z') || (lowered >= '0' && lowered <= '9');
}

// The letters and digits the line begins with, as written.
std::string_view leadingWord(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && isWordChar(line[end])) ++end;
    return line.substr(0, end);
}

// A line that starts with key k, which already has its value.
void noteSetAgain(std::string_view line, std::size_t k, ReadingNotes& notes) {
    // A longer key ("Frequency12" for "Frequency1") sets its own value, noted where it is read.
    if (leadingWord(line).size() != headerKeys.names[k].size) return;
    notes.add(line.data(), {headerKeyName(k), " set again: only its first line counts"});
}

// The line that key k is read from.
void noteKeyLine(std::string_view line, std::size_t k, ReadingNotes& notes, KeyLines* lines) {
    if (lines != nullptr) (*lines)[k] = line;
    const std::string_view word = leadingWord(line);
    if (word.size() == headerKeys.names[k].size) return;
    notes.add(line.data(), {"'", word, "' is read as ", headerKeyName(k),
                            " (a setting is read from the first line that begins with its name)"});
}

// The index of a header key that the text begins with; headerKeyCount when none.
std::size_t keyAtStart(std::string_view text) {
    if (text.empty()) return headerKeyCount;
    for (const std::size_t k : headerKeys.keysOf(static_cast<unsigned char>(lowerChar(text[0])))) {
        if (startsWithKey(text, headerKeys.names[k].view())) return k;
    }
    return headerKeyCount;
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// True when the text holds only spaces and tabs, or begins with the word "track" once they are
// dropped.
bool isBlankOrTrackWord(std::string_view part) {
    static constexpr std::string_view word = "track";
    std::size_t matched = 0;
    for (const char c : part) {
        if (c == ' ' || c == '\t') continue;
        if (lowerChar(c) != word[matched]) return false;
        if (++matched == word.size()) return true;
    }
    return matched == 0;
}

// One line, or the part of it, that stands outside every track block.
void noteOutsideLine(std::string_view text, std::size_t begin, std::size_t end, ReadingNotes& notes) {
    const std::string_view part = text.substr(begin, end - begin);
    if (isBlankOrTrackWord(part)) return;
    const bool atLineStart = begin == 0 || isLineEnd(text[begin - 1]);
    if (atLineStart && keyAtStart(part) < headerKeyCount) return;
    if (atLineStart && part.starts_with(support::songformat::commentMark)) return;
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (part.starts_with(byteOrderMark) && keyAtStart(part.substr(byteOrderMark.size())) < headerKeyCount) {
        notes.add(part.data(), "a byte order mark (bytes EF BB BF) stands before " +
                                   headerKeyName(keyAtStart(part.substr(byteOrderMark.size()))) +
                                   ": not read as a setting (save the file without one)");
        return;
    }
    const std::size_t first = part.find_first_not_of(" \t");
    const std::size_t k = keyAtStart(part.substr(first));
    if (k < headerKeyCount) {
        notes.add(part.data(), {headerKeyName(k), " does not stand at the line start: not read as a setting"});
    } else {
        notes.add(part.data(), "neither a setting nor inside a track block: not read");
    }
}

// The lines of text[from, to), which lies outside every track block.
void noteOutside(std::string_view text, std::size_t from, std::size_t to, ReadingNotes& notes) {
    for (std::size_t begin = from; begin < to;) {
        std::size_t end = begin;
        while (end < to && !isLineEnd(text[end])) ++end;
        noteOutsideLine(text, begin, end, notes);
        begin = end + 1;
    }
}

std::string trackNumber(std::size_t index) {
    return support::toString(static_cast<std::int32_t>(index + 1));
}

void noteStrayClose(std::string_view text, std::size_t close, std::string_view effect, std::string_view track,
                    ReadingNotes& notes) {
    notes.add(text.data() + close, {"a '}' with no '{' before it: ", effect, track});
}

// The text from pos on, which holds no block: stray "}" and an unclosed "{".
void noteBlocksEnd(std::string_view text, std::size_t pos, std::size_t open, ReadingNotes& notes) {
    const std::size_t end = std::min(open, text.size());
    for (std::size_t close = text.find('}', pos); close < end; close = text.find('}', pos)) {
        noteOutside(text, pos, close, notes);
        noteStrayClose(text, close, "ignored", "", notes);
        pos = close + 1;
    }
    noteOutside(text, pos, end, notes);
    if (open != std::string_view::npos) {
        notes.add(text.data() + open,
                  "a '{' with no '}' after it: the text from here on is not read as notes (settings still are)");
    }
}

// The blocks of the text from pos on, as BlockTexts finds them.
std::size_t countBlocks(std::string_view text, std::size_t pos) {
    std::size_t count = 0;
    for (;;) {
        const std::size_t open = text.find('{', pos);
        const std::size_t close = text.find('}', pos);
        if (open == std::string_view::npos || close == std::string_view::npos) return count;
        ++count;
        pos = close + 1;
    }
}

// The seventeenth block, at `at`, the first of `count` that are not written.
void noteDroppedBlocks(const char* at, std::size_t count, ReadingNotes& notes) {
    const std::string dropped =
        count == 1 ? std::string("this block is") : "blocks 17 to " + trackNumber(trackSlots + count - 1) + " are";
    notes.add(at, "track block " + trackNumber(trackSlots) + ": an Organya file holds 16 tracks, so " + dropped +
                      " not written");
}

}  // namespace

std::size_t LineEnds::from(std::size_t pos) {
    if (pos < last) lineFeed = carriageReturn = std::string_view::npos;
    last = pos;
    if (lineFeed < pos || lineFeed == std::string_view::npos) lineFeed = nextOf(text, pos, '\n');
    if (carriageReturn < pos || carriageReturn == std::string_view::npos) carriageReturn = nextOf(text, pos, '\r');
    return std::min(lineFeed, carriageReturn);
}

HeaderLines::HeaderLines(std::string_view read, ReadingNotes* sink, KeyLines* keyLines)
    : text(read), notes(sink), lines(keyLines), lineEnds(read) {
    for (std::size_t i = 0; i < missingByInitial.size(); ++i) {
        missingByInitial[i] = headerKeys.keysOf(static_cast<unsigned char>(i)).size();
    }
    for (std::size_t c = 0; c < comparedSeconds.size(); ++c) {
        comparedSeconds[c] = headerKeys.seconds[static_cast<unsigned char>(lowerChar(static_cast<char>(c)))];
    }
}

void HeaderLines::readLine(const char* at) {
    // A line is compared only with the keys that begin with its first letter and have no value
    // yet (with notes, with those that have one as well).
    const HeaderKeys& keys = headerKeys;
    // lineAt has seen that the line's first two letters begin a key.
    const auto begin = static_cast<std::size_t>(at - text.data());
    const auto initial = static_cast<unsigned char>(lowerChar(at[0]));
    if (missingByInitial[initial] == 0 && (notes == nullptr || keys.keysOf(initial).empty())) return;
    const std::string_view rest = text.substr(begin);
    // A key that has its value matters again only to a line that names exactly it.
    const std::size_t wordSize = notes != nullptr ? leadingWord(rest).size() : 0;
    if (missingByInitial[initial] == 0 && wordSize < keys.shortest[initial]) return;
    // Keys hold no line end: comparing them with the rest of the text compares them with the line.
    std::string_view line;
    for (const std::size_t k : keys.keysOf(initial)) {
        if (found[k] && (notes == nullptr || wordSize != keys.names[k].size)) continue;
        if (!startsWithKey(rest, keys.names[k].view())) continue;
        if (line.data() == nullptr) line = rest.substr(0, lineEnds.from(begin) - begin);
        if (found[k]) {
            noteSetAgain(line, k, *notes);
            continue;
        }
        values[k] = settingValue(line);
        found[k] = true;
        --missing;
        // Without notes, a line with this first letter matters no more once its keys have values.
        if (--missingByInitial[initial] == 0 && notes == nullptr) {
            comparedSeconds[initial] = comparedSeconds[static_cast<unsigned char>(initial - ('a' - 'A'))] = 0;
        }
        if (notes != nullptr) noteKeyLine(line, k, *notes, lines);
    }
}

void HeaderLines::linesIn(std::size_t from, std::size_t to) {
    if (missing == 0 && notes == nullptr) return;
    std::size_t begin = from;
    if (begin > 0 && begin < to && !isLineEnd(text[begin - 1])) begin = lineEnds.from(begin) + 1;
    while (begin < to) {
        lineAt(text.data() + begin);
        begin = lineEnds.from(begin) + 1;
    }
}

std::array<std::string, headerKeyCount> HeaderLines::takeValues() {
    for (std::size_t k = 0; k < headerKeyCount; ++k) {
        if (!found[k]) values[k] = missingValue;
    }
    return std::move(values);
}

std::string stepListsValue(std::string_view text) {
    const std::string_view key = headerKeys.names[stepListsKey].view();
    std::size_t first = std::string_view::npos;
    // A written song capitalizes the key near the text's start: the first search then ends there,
    // and it bounds the second.
    for (const char initial : {static_cast<char>(key[0] - ('a' - 'A')), key[0]}) {
        for (std::size_t at = text.find(initial); at < first; at = text.find(initial, at + 1)) {
            const bool atLineStart = at == 0 || isLineEnd(text[at - 1]);
            if (atLineStart && startsWithKey(text.substr(at), key)) first = at;
        }
    }
    if (first == std::string_view::npos) return std::string(missingValue);
    const std::string_view rest = text.substr(first);
    return settingValue(rest.substr(0, rest.find_first_of("\r\n")));
}

std::string headerKeyName(std::size_t k) {
    return std::string(writtenKeys[k].view());
}

BlockTexts::BlockTexts(std::string_view read, ReadingNotes* sink)
    : text(read), notes(sink), lastClose(read.rfind('}')) {
    blocks.reserve(trackSlots);
}

bool BlockTexts::next(std::string_view& from) {
    constexpr auto none = std::string_view::npos;
    const std::size_t open = text.find('{', pos);
    // Only the text before the "{" is searched for a "}": the block's own is found by its reading.
    const std::size_t close = std::string_view(text.data(), open == none ? text.size() : open).find('}', pos);
    if (open == none || (close == none && (lastClose == none || lastClose < open))) {
        if (notes != nullptr) noteBlocksEnd(text, pos, open, *notes);
        return false;
    }
    if (notes != nullptr) noteOutside(text, pos, std::min(open, close), *notes);
    if (close == none) {
        from = text.substr(open + 1);
    } else {
        if (notes != nullptr) {
            noteStrayClose(text, close, "read as an empty track ", trackNumber(blocks.size()), *notes);
        }
        from = text.substr(close, 0);
    }
    if (notes != nullptr && blocks.size() == trackSlots) noteDroppedBlocks(from.data(), countBlocks(text, pos), *notes);
    start = from.data();
    return true;
}

void BlockTexts::ended(const char* close) {
    blocks.emplace_back(start, static_cast<std::size_t>(close - start));
    pos = static_cast<std::size_t>(close - text.data()) + 1;
}

}  // namespace compiler
