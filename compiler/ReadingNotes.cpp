#include "compiler/ReadingNotes.h"

#include <algorithm>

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

void ReadingNotes::addForText(std::string message) {
    notes.push_back({std::string::npos, std::move(message)});
}

std::vector<ReadingNotes::Finding> ReadingNotes::findings() const {
    std::vector<Note> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Note& a, const Note& b) { return a.offset < b.offset; });
    // One pass: the line ends between one finding and the next.
    std::vector<Finding> found;
    found.reserve(sorted.size());
    std::size_t line = 1;
    std::size_t pos = 0;
    for (Note& note : sorted) {
        if (note.offset == std::string::npos) {
            found.push_back({0, std::move(note.message)});
            continue;
        }
        line += countLineEnds(text, pos, note.offset);
        pos = note.offset;
        found.push_back({line, std::move(note.message)});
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

}  // namespace compiler
