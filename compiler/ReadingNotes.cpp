#include "compiler/ReadingNotes.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace compiler {

namespace {

// Line ends in text[from, to): "\n", "\r\n" or a lone "\r" each count once.
std::size_t countLineEnds(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t pos = from; pos < to; ++pos) {
        const char c = text[pos];
        if (c == '\n' || (c == '\r' && (pos + 1 == text.size() || text[pos + 1] != '\n'))) ++count;
    }
    return count;
}

}  // namespace

std::size_t ReadingNotes::lineOf(std::string_view text, std::size_t offset) {
    return 1 + countLineEnds(text, 0, std::min(offset, text.size()));
}

ReadingNotes::ReadingNotes(std::string_view read) : text(read) {
    // Room for the findings of a usual song text at once: growing costs more than the room.
    constexpr std::size_t usualWords = 4096;
    constexpr std::size_t usualNotes = 64;
    words.reserve(usualWords);
    notes.reserve(usualNotes);
}

void ReadingNotes::addNote(std::size_t offset, std::size_t from) {
    if (!notes.empty() && offset < notes.back().offset) runStarts.push_back(notes.size());
    notes.push_back({offset, from, words.size() - from});
}

void ReadingNotes::add(const char* at, std::string_view message) {
    const std::size_t from = words.size();
    words += message;
    addNote(std::min(static_cast<std::size_t>(at - text.data()), text.size()), from);
}

void ReadingNotes::add(const char* at, std::initializer_list<std::string_view> pieces) {
    const std::size_t from = words.size();
    for (const std::string_view piece : pieces) words += piece;
    addNote(std::min(static_cast<std::size_t>(at - text.data()), text.size()), from);
}

void ReadingNotes::addForText(std::string_view message) {
    const std::size_t from = words.size();
    words += message;
    addNote(std::string::npos, from);
}

std::vector<ReadingNotes::Finding> ReadingNotes::findings() const {
    // The reader adds its findings in a few runs in text order (the settings, the text around
    // the blocks, each block's lines, the song as a whole): merging the runs puts them in order.
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto before = [this](std::size_t a, std::size_t b) { return notes[a].offset < notes[b].offset; };
    for (std::size_t r = 0; r < runStarts.size(); ++r) {
        const auto next = r + 1 < runStarts.size() ? order.begin() + static_cast<std::ptrdiff_t>(runStarts[r + 1]) : order.end();
        std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(runStarts[r]), next, before);
    }
    // One pass: the line ends between one finding and the next.
    std::vector<Finding> found;
    found.reserve(order.size());
    std::size_t line = 1;
    std::size_t pos = 0;
    for (const std::size_t index : order) {
        const Note& note = notes[index];
        const std::string_view message = std::string_view(words).substr(note.from, note.size);
        if (note.offset == std::string::npos) {
            found.push_back({0, message});
            continue;
        }
        line += countLineEnds(text, pos, note.offset);
        pos = note.offset;
        found.push_back({line, message});
    }
    return found;
}

std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    result += text;
    result += '\'';
    return result;
}

Decimal::Decimal(std::int64_t n) : size(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits)) {}

}  // namespace compiler
