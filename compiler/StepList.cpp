/*
 * Turns a comma-separated field into one value per step. readStepList cuts the field at each list
 * mark and hands every piece to readEntry, which sorts it into a repeated value, an unchanged mark
 * or a ramp and says how many steps it covers. Pieces that fit no form still count as one step, so
 * reading never fails. The total step count goes on past the number of values kept.
 */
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

Entry readEntry(std::string_view entry) {
    Entry e;
    const std::size_t repeat = entry.find(format::repeatMark);
    const std::string_view body = entry.substr(0, repeat);
    if (repeat != std::string_view::npos) {
        e.count = countOf(entry.substr(repeat + 1));
        // A count of zero, as in "200*0", makes the whole entry unreadable, not empty.
        if (e.count == 0) return {};
    }
    if (body.size() == 1 && body[0] == format::unchangedMark) {
        e.from = e.to = format::unchangedValue;
        e.readable = true;
        return e;
    }
    const std::size_t ramp = body.find(format::rampMark);
    if (ramp == std::string_view::npos) {
        e.readable = isWrittenNumber(body);
        e.from = e.to = support::toInt(body);
        return e;
    }
    // A ramp says how many steps it takes.
    const std::string_view from = body.substr(0, ramp);
    const std::string_view to = body.substr(ramp + 1);
    if (repeat == std::string_view::npos || !isWrittenNumber(from) || !isWrittenNumber(to)) return {};
    e.from = support::toInt(from);
    e.to = support::toInt(to);
    e.readable = true;
    return e;
}

}  // namespace

bool isWrittenNumber(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty()) return false;
    std::int64_t magnitude = 0;
    // Above both 32-bit limits, so a capped value is still refused below.
    constexpr std::int64_t beyond = std::int64_t{1} << 32;
    for (const char c : s) {
        if (!support::isDigit(c)) return false;
        magnitude = std::min(magnitude * 10 + (c - '0'), beyond);
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    return magnitude <= std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
}

void readStepList(std::string_view field, std::size_t keep, StepList& list, std::vector<std::string_view>* unreadable) {
    list.values.clear();
    list.steps = 0;
    keep = std::max<std::size_t>(keep, 1);
    std::size_t from = 0;
    for (;;) {
        const std::size_t mark = field.find(format::listMark, from);
        const std::string_view text = field.substr(from, mark == std::string_view::npos ? std::string_view::npos : mark - from);
        Entry entry = readEntry(text);
        if (!entry.readable) {
            if (unreadable != nullptr) unreadable->push_back(text);
            entry = {true, support::toInt(text), support::toInt(text), 1};
        }
        // Room left, never below zero. With keep 6, "200*4,100*4" stores four values, then two,
        // while steps reaches 8.
        const auto kept = static_cast<std::int64_t>(keep - std::min(keep, list.values.size()));
        const std::int64_t taken = std::min(entry.count, kept);
        if (entry.from == entry.to) {
            list.values.insert(list.values.end(), static_cast<std::size_t>(taken), entry.from);
        } else {
            for (std::int64_t i = 0; i < taken; ++i) {
                // The ramp gets its full count, not taken, so cutting it short does not change its
                // slope.
                list.values.push_back(format::rampValue(entry.from, entry.to, entry.count, i));
            }
        }
        list.steps = std::min(list.steps + entry.count, maxListSteps);
        // Tested after reading, so an empty field or a trailing mark still yields a one-step
        // entry.
        if (mark == std::string_view::npos) return;
        from = mark + 1;
    }
}

}  // namespace compiler
