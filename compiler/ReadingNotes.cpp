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

void ReadingNotes::add(const char* at, std::string message) {
    const auto offset = static_cast<std::size_t>(at - text.data());
    notes.push_back({std::min(offset, text.size()), std::move(message)});
}

void ReadingNotes::add(const char* at, std::initializer_list<std::string_view> words) {
    std::size_t size = 0;
    for (const std::string_view word : words) size += word.size();
    std::string message;
    message.reserve(size);
    for (const std::string_view word : words) message += word;
    add(at, std::move(message));
}

void ReadingNotes::addForText(std::string message) {
    notes.push_back({std::string::npos, std::move(message)});
}

std::vector<ReadingNotes::Finding> ReadingNotes::takeFindings() {
    // The reader adds most findings in text order: an order of indices sorts them without
    // moving any message.
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return notes[a].offset < notes[b].offset; });
    // One pass: the line ends between one finding and the next.
    std::vector<Finding> found;
    found.reserve(order.size());
    std::size_t line = 1;
    std::size_t pos = 0;
    for (const std::size_t index : order) {
        Note& note = notes[index];
        if (note.offset == std::string::npos) {
            found.push_back({0, std::move(note.message)});
            continue;
        }
        line += countLineEnds(text, pos, note.offset);
        pos = note.offset;
        found.push_back({line, std::move(note.message)});
    }
    notes.clear();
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
