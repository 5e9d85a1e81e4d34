#pragma once
// What reading a song text skipped, or read otherwise than its words plainly say. The reader adds
// a finding at each such place when it is handed a ReadingNotes; without one it judges nothing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

class ReadingNotes {
public:
    struct Finding {
        std::size_t line;  // from 1; 0 for a finding about the whole text
        std::string_view message;  // held by the ReadingNotes that gave it, or a literal
    };

    // Findings about text, which must outlive this object.
    explicit ReadingNotes(std::string_view read);

    // A finding about the line holding the character at `at`, a position inside the text (its
    // end included). A line end belongs to the line it ends.
    void add(const char* at, std::string_view message);
    // The same, the message being the words joined.
    void add(const char* at, std::initializer_list<std::string_view> words);
    // A finding about the whole text.
    void addForText(std::string_view message);

    // The line (from 1) that holds the character at offset in text; lines end as in a song text.
    static std::size_t lineOf(std::string_view text, std::size_t offset);

    bool empty() const { return notes.empty(); }
    // Calls use(message, aboutText) for every finding in the order they were added, aboutText
    // true for one about the whole text: for a count, which needs no line numbers.
    template <typename Use>
    void forEachMessage(Use use) const {
        for (const Note& note : notes)
            use(std::string_view(words).substr(note.from, note.size), note.offset == std::string::npos);
    }
    // The findings in text order (those of one line in the order they were added), those about
    // the whole text last. Their messages stay valid while this object lives.
    std::vector<Finding> findings() const;

private:
    struct Note {
        std::size_t offset;  // in the text; npos for the whole text
        std::size_t from;    // the message: words[from, from + size)
        std::size_t size;
    };

    void addNote(std::size_t offset, std::size_t from);

    std::string_view text;
    std::string words;  // every message, one after the other
    std::vector<Note> notes;
    std::vector<std::size_t> runStarts;  // notes[i] for each i here lies before notes[i - 1]
};

// The text between single quotes, as findings quote what a line says.
std::string quoted(std::string_view text);

// A number as decimal text, held in place: a word of a finding that costs no memory.
class Decimal {
public:
    explicit Decimal(std::int64_t n);
    operator std::string_view() const { return {digits, size}; }

private:
    char digits[20];
    std::size_t size;
};

}  // namespace compiler
