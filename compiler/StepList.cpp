#include "compiler/StepList.h"

#include "support/SongFormat.h"
#include "support/StrTools.h"

#include <algorithm>
#include <limits>

namespace compiler {

namespace {

namespace format = support::songformat;

// One entry: `count` steps from `from` to `to` (the same for a value repeated).
struct Entry {
    bool readable = false;
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int64_t count = 1;
};

// A repeat count: decimal digits of a value of at least 1 (counted up to maxListSteps); 0 when
// the text is not one.
std::int64_t countOf(std::string_view s) {
    if (s.empty()) return 0;
    std::int64_t count = 0;
    for (const char c : s) {
        if (!support::isDigit(c)) return 0;
        // Capping after each digit keeps the product within 64 bits however many digits follow.
        count = std::min(count * 10 + (c - '0'), maxListSteps);
    }
    return count;
}

// The value of s, when it is a written number (see isWrittenNumber), in value; false when it is
// not one.
bool readWrittenNumber(std::string_view s, std::int32_t& value) {
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty()) return false;
    std::int64_t magnitude = 0;
    constexpr std::int64_t beyond = std::int64_t{1} << 32;
    for (const char c : s) {
        if (!support::isDigit(c)) return false;
        magnitude = std::min(magnitude * 10 + (c - '0'), beyond);
    }
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0)) return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// The entry, whose first repeat mark stands at `repeat` and whose first ramp mark before it at
// `ramp` (npos for none).
Entry readEntry(std::string_view entry, std::size_t repeat, std::size_t ramp) {
    Entry e;
    const std::string_view body = entry.substr(0, repeat);
    if (repeat != std::string_view::npos) {
        e.count = countOf(entry.substr(repeat + 1));
        if (e.count == 0) return {};
    }
    if (body.size() == 1 && body[0] == format::unchangedMark) {
        e.from = e.to = format::unchangedValue;
        e.readable = true;
        return e;
    }
    if (ramp == std::string_view::npos) {
        e.readable = readWrittenNumber(body, e.from);
        e.to = e.from;
        return e;
    }
    // A ramp says how many steps it takes.
    if (repeat == std::string_view::npos || !readWrittenNumber(body.substr(0, ramp), e.from) ||
        !readWrittenNumber(body.substr(ramp + 1), e.to)) {
        return {};
    }
    e.readable = true;
    return e;
}

// Adds the values of the entry's steps that are kept.
void keepSteps(const Entry& entry, std::size_t keep, StepList& list) {
    if (entry.count == 1) {
        if (list.values.size() < keep) list.values.push_back(entry.from);
        return;
    }
    const auto kept = static_cast<std::int64_t>(keep - std::min(keep, list.values.size()));
    const std::int64_t taken = std::min(entry.count, kept);
    if (entry.from == entry.to) {
        list.values.insert(list.values.end(), static_cast<std::size_t>(taken), entry.from);
    } else {
        for (std::int64_t i = 0; i < taken; ++i) {
            list.values.push_back(format::rampValue(entry.from, entry.to, entry.count, i));
        }
    }
}

// The entry of field that starts at from; end receives where it ends. An entry of none of the
// forms counts one step, read as toInt reads it, and goes to unreadable when given.
Entry entryAt(std::string_view field, std::size_t from, std::size_t& end, std::vector<std::string_view>* unreadable) {
    // Most entries are a short number or '.' alone: read as they are passed.
    constexpr std::size_t shortDigits = 9;  // such a number cannot leave 32 bits
    std::uint32_t digits = 0;
    for (end = from; end < field.size() && end - from < shortDigits && support::isDigit(field[end]); ++end) {
        digits = digits * 10 + static_cast<std::uint32_t>(field[end] - '0');
    }
    const bool entryEnds = end == field.size() || field[end] == format::listMark;
    if (end > from && entryEnds) return {true, static_cast<std::int32_t>(digits), static_cast<std::int32_t>(digits), 1};
    if (end == from && from < field.size() && field[from] == format::unchangedMark &&
        (from + 1 == field.size() || field[from + 1] == format::listMark)) {
        end = from + 1;
        return {true, format::unchangedValue, format::unchangedValue, 1};
    }
    // One pass finds the entry's end and its marks.
    constexpr auto none = std::string_view::npos;
    std::size_t repeat = none;
    std::size_t ramp = none;
    for (end = from; end < field.size() && field[end] != format::listMark; ++end) {
        if (field[end] == format::repeatMark && repeat == none) repeat = end - from;
        if (field[end] == format::rampMark && ramp == none && repeat == none) ramp = end - from;
    }
    const std::string_view text = field.substr(from, end - from);
    const Entry entry = readEntry(text, repeat, ramp);
    if (entry.readable) return entry;
    if (unreadable != nullptr) unreadable->push_back(text);
    return {true, support::toInt(text), support::toInt(text), 1};
}

}  // namespace

bool isWrittenNumber(std::string_view s) {
    std::int32_t value = 0;
    return readWrittenNumber(s, value);
}

void readStepList(std::string_view field, std::size_t keep, StepList& list, std::vector<std::string_view>* unreadable) {
    list.values.clear();
    list.steps = 0;
    keep = std::max<std::size_t>(keep, 1);
    for (std::size_t from = 0;; ++from) {
        std::size_t end = from;
        const Entry entry = entryAt(field, from, end, unreadable);
        keepSteps(entry, keep, list);
        list.steps = std::min(list.steps + entry.count, maxListSteps);
        if (end == field.size()) return;
        from = end;
    }
}

}  // namespace compiler
