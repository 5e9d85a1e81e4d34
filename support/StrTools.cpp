/*
 * Searches, cuts, rewrites and converts byte strings, with 32-bit signed positions at the
 * interface and size_t inside. The length clamp and the search that reports -1 are the base for
 * the cutting functions, which copy their result, so it stays valid after the source text is gone.
 * Letters, digits and white space are tested by character ranges, so the locale has no influence.
 * Apart from the line read from standard input, results depend on the arguments alone.
 */
#include "support/StrTools.h"

#include <iostream>
#include <limits>

namespace support {

std::int32_t length32(std::string_view str) {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(str.size() < most ? str.size() : most);
}

std::string lower(std::string_view str) {
    std::string result(str);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return result;
}

std::string toString(std::int32_t num) {
    return std::to_string(num);
}

// A start equal to the length is allowed, so an empty target is found at the very end:
// search("ab", "", 2) gives 2.
std::int32_t search(std::string_view str, std::string_view target, std::int32_t start) {
    const std::int32_t strLength = length32(str);
    if (start < 0 || start > strLength) return -1;
    const auto pos = str.find(target, static_cast<std::size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<std::int32_t>(pos);
}

bool containsStr(std::string_view str, std::string_view target) {
    return search(str, target, 0) != -1;
}

// from marks the end of the last match in str, and the search resumes there: "aaa" with "aa"
// replaced by "b" gives "ba".
std::string replaceAll(std::string_view str, std::string_view target, std::string_view replacement) {
    if (target.empty()) return std::string(str);
    std::string result;
    result.reserve(str.size());
    std::size_t from = 0;
    for (auto pos = str.find(target); pos != std::string_view::npos; pos = str.find(target, from)) {
        result.append(str, from, pos - from);
        result.append(replacement);
        from = pos + target.size();
    }
    result.append(str, from);
    return result;
}

// The order of the steps matters: slice("hello", -3, 10) first clamps end to 5, then turns begin
// into 2, giving "llo". A begin of -9 becomes -4, which is still negative, so the result is empty.
std::string slice(std::string_view str, std::int32_t begin, std::int32_t end) {
    const std::int32_t strLength = length32(str);
    if (end > strLength) end = strLength;
    if (begin > strLength) begin = strLength;
    if (end < 0) end += strLength;
    if (begin < 0) begin += strLength;
    if (begin >= end || begin < 0 || end < 0) return {};
    return std::string(str.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string slice(std::string_view str, std::int32_t begin) {
    const std::int32_t strLength = length32(str);
    if (begin < 0) begin += strLength;
    // substr throws when begin lies past the end, so that case returns early; begin equal to the
    // length passes and gives "".
    if (begin < 0 || begin > strLength) return {};
    return std::string(str.substr(static_cast<std::size_t>(begin)));
}

std::int32_t toInt(std::string_view str) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < str.size() && isSpace(str[i])) ++i;
    bool negative = false;
    if (i < str.size() && (str[i] == '+' || str[i] == '-')) {
        negative = str[i] == '-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing once it is past the 32-bit range.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < str.size() && str[i] >= '0' && str[i] <= '9'; ++i) {
        // The largest magnitude that still grows is 2147483648, and one more digit makes it at
        // most 21474836489, far inside 64 bits. Later digits are read but ignored.
        if (magnitude <= limit) magnitude = magnitude * 10 + (str[i] - '0');
    }
    // limit is 2147483648, one more than the largest positive value, so a magnitude equal to it is
    // exact for a negative number and saturates for a positive one.
    if (negative) return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                                            : static_cast<std::int32_t>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

std::string getStr() {
    // Shows a prompt that was printed without a line end before the program waits for input.
    std::cout.flush();
    std::string line;
    std::getline(std::cin, line);
    return line;
}

bool isInteger(std::string_view str) {
    for (const char c : str) {
        if (!isDigit(c) && c != '-') return false;
    }
    return true;
}

std::string copyUntilSubstr(std::string_view str, std::string_view substr, std::int32_t begin) {
    std::int32_t end = -1;
    return copyUntilSubstr(str, substr, begin, end);
}

// When substr stands right at begin the result is empty and end equals begin. With begin -3,
// "key=val" gives "val" and end is -1, whatever substr is.
std::string copyUntilSubstr(std::string_view str, std::string_view substr, std::int32_t begin,
                            std::int32_t& end) {
    end = search(str, substr, begin);
    return end == -1 ? slice(str, begin) : slice(str, begin, end);
}

bool startsWith(std::string_view str, std::string_view target) {
    if (str.size() < target.size()) return false;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (str[i] != target[i]) return false;
        // The two bytes are already known to be equal here, so testing one of them is enough.
        if (str[i] == '\0') return true;
    }
    return true;
}

bool endsWith(std::string_view str, std::string_view target) {
    return str.ends_with(target);
}

std::string removeLeadingTrailingSpaces(std::string_view str) {
    const std::int32_t begin = findNonWhiteSpaceChar(str, true);
    if (begin == -1) return {};
    // The backward search gives the index of the last kept character and slice needs the one after
    // it: "  ab " is cut from 2 to 4. Text of spaces alone has already returned, as there is no
    // such index.
    return slice(str, begin, findNonWhiteSpaceChar(str, false) + 1);
}

std::string consolidateSpaces(std::string_view str) {
    std::string result;
    result.reserve(str.size());
    bool isInsideWhiteSpace = false;
    for (const char c : str) {
        if (c == ' ') {
            if (!isInsideWhiteSpace) result.push_back(' ');
            isInsideWhiteSpace = true;
        } else {
            result.push_back(c);
            isInsideWhiteSpace = false;
        }
    }
    return result;
}

std::int32_t findNonWhiteSpaceChar(std::string_view str, bool isSearchingForward) {
    const auto pos = isSearchingForward ? str.find_first_not_of(' ') : str.find_last_not_of(' ');
    constexpr auto largestIndex = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (pos == std::string_view::npos || pos > largestIndex) return -1;
    return static_cast<std::int32_t>(pos);
}

std::int32_t countOccurrences(std::string_view str, std::string_view target) {
    // An empty target would be found at every offset without the offset ever moving on.
    if (target.empty()) return 0;
    std::int32_t occurrences = 0;
    // Moving on by the whole target keeps matches from overlapping: "aa" is counted twice in
    // "aaaa", not three times.
    for (auto pos = str.find(target); pos != std::string_view::npos; pos = str.find(target, pos + target.size())) {
        if (occurrences == std::numeric_limits<std::int32_t>::max()) break;
        ++occurrences;
    }
    return occurrences;
}

bool isCapitalLetter(char character) {
    return character >= 'A' && character <= 'Z';
}

}  // namespace support
