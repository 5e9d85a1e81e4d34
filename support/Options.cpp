/*
 * Walks the argument words from left to right, splitting each into a name and perhaps a value, and
 * looks the name up in the caller's table until an operand, "--" or a problem ends the walk. The
 * split consults the table too, since only a short option that takes a value can have it attached.
 * A failed lookup leads to another pass over the table for a suggestion. Option names in the
 * result are views of the table's text, which must outlive it.
 */
#include "support/Options.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace support {

namespace {

// Edits (insertions, deletions, replacements) that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row is enough: after pass i, row[j] is the distance from the first i characters of a to
    // the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Keeps the previous pass's row[j] before the next line overwrites it; the next column
            // needs it as its diagonal.
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, replaced});
        }
    }
    return row[b.size()];
}

std::string_view nearestOption(std::span<const OptionSpec> table, std::string_view word) {
    const bool letter = word.size() == 2 && word[0] == '-' && word[1] != '-';
    for (const OptionSpec& option : table) {
        const std::string_view name = option.name;
        if (!name.starts_with("--") || name.size() < 3) continue;
        // A word such as "-v" gets only the letter test. Table order decides, not the smallest
        // distance: the first name that qualifies is returned.
        if (letter ? name[2] == word[1] : editDistance(word, name) <= 2 || name.starts_with(word)) return name;
    }
    return {};
}

// An option word split into its name and a value written into the same word.
struct OptionWord {
    std::string_view name;
    std::optional<std::string> value;
};

OptionWord splitWord(std::span<const OptionSpec> table, std::string_view word) {
    const std::size_t equals = word.find('=');
    if (word.starts_with("--") && equals != std::string_view::npos)
        return {word.substr(0, equals), std::string(word.substr(equals + 1))};
    // With a value-taking "-o", "-oout" splits into "-o" and "out", while "-o=out" gives the value
    // "=out".
    if (!word.starts_with("--") && word.size() > 2) {
        const OptionSpec* const shortOption = findOption(table, word.substr(0, 2));
        if (shortOption != nullptr && shortOption->takesValue) return {word.substr(0, 2), std::string(word.substr(2))};
    }
    return {word, std::nullopt};
}

}  // namespace

const OptionSpec* findOption(std::span<const OptionSpec> table, std::string_view word) {
    const std::string_view name = word.starts_with("--") ? word.substr(0, word.find('=')) : word;
    for (const OptionSpec& option : table)
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
    return nullptr;
}

std::string unknownOptionText(std::span<const OptionSpec> table, std::string_view word) {
    const std::string_view nearest = nearestOption(table, word);
    std::string text = "unknown option " + std::string(word);
    if (!nearest.empty()) text += " (did you mean " + std::string(nearest) + "?)";
    return text;
}

OptionReading readOptions(std::span<const OptionSpec> table, const std::vector<std::string>& args) {
    OptionReading reading;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            reading.endedByDashes = true;
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        OptionWord word = splitWord(table, arg);
        const OptionSpec* const option = findOption(table, word.name);
        if (option == nullptr) {
            // Options read before the problem stay in the result; operands stays empty.
            reading.problem = unknownOptionText(table, word.name);
            return reading;
        }
        if (word.value && !option->takesValue) {
            reading.problem = std::string(word.name) + " takes no value";
            return reading;
        }
        if (!word.value && option->takesValue) {
            if (i + 1 == args.size()) {
                reading.problem = std::string(word.name) + " needs a value";
                return reading;
            }
            // The next word is taken whatever it looks like, even "--" or another option's name.
            word.value = args[++i];
        }
        reading.options.push_back({option->name, word.value.value_or("")});
    }
    reading.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return reading;
}

}  // namespace support
