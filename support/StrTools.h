#pragma once
// Text tools shared by both programs. Texts are 8-bit characters with no encoding;
// indices are 32-bit signed character positions and -1 means "not found".

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

// Length of a text as a 32-bit index (texts beyond 2 GiB are clamped).
std::int32_t length32(std::string_view str);

// Copy of str with 'A'..'Z' turned into 'a'..'z'; every other byte unchanged.
std::string lower(std::string_view str);

// Decimal form of num: "-" for negatives, no "+", no leading zeros.
std::string toString(std::int32_t num);

// Smallest index >= start where target occurs in str, or -1. Empty target is found at start
// when 0 <= start <= length; a negative start finds nothing.
std::int32_t search(std::string_view str, std::string_view target, std::int32_t start);

// True when target occurs in str (an empty target is in every text).
bool containsStr(std::string_view str, std::string_view target);

// Every non-overlapping occurrence of target replaced, left to right, never rescanning
// inserted text. An empty target matches nothing: str comes back unchanged.
std::string replaceAll(std::string_view str, std::string_view target, std::string_view replacement);

// Characters from begin up to (not including) end. Ends beyond the text are clamped first,
// then negative indices count back from the end; anything still out of range gives "".
std::string slice(std::string_view str, std::int32_t begin, std::int32_t end);

// Characters from begin (negative counts back from the end) to the end of the text.
std::string slice(std::string_view str, std::int32_t begin);

// Leading white space, optional sign, then decimal digits up to the first other character.
// No digits gives 0; values beyond the 32-bit range saturate at INT32_MIN / INT32_MAX.
std::int32_t toInt(std::string_view str);

// One line from standard input (standard output is flushed first); the line feed is consumed
// and not returned, a carriage return stays. At the end of input: what was read, maybe "".
std::string getStr();

// True for '0'..'9' only.
constexpr bool isDigit(char character) { return character >= '0' && character <= '9'; }

// True when every character is a digit or '-', in any order; "" , "-" and "1-2" pass.
bool isInteger(std::string_view str);

// Text from begin up to (not including) the next substr found from begin, or to the end of the
// text when there is none (a negative begin finds none and counts back from the end, as slice).
std::string copyUntilSubstr(std::string_view str, std::string_view substr, std::int32_t begin);

// As above, and stores the index of the occurrence (or -1) in end.
std::string copyUntilSubstr(std::string_view str, std::string_view substr, std::int32_t begin,
                            std::int32_t& end);

// True when str begins with target ("" starts every text). Comparison stops early, with true,
// at a position where both texts hold the byte 0.
bool startsWith(std::string_view str, std::string_view target);

// True when str ends with target; every text, the empty one included, ends with "".
bool endsWith(std::string_view str, std::string_view target);

// str without its leading and trailing spaces (only ' ' counts; tabs and line ends stay).
std::string removeLeadingTrailingSpaces(std::string_view str);

// str with every run of spaces cut to one space; leading and trailing runs stay as one space.
std::string consolidateSpaces(std::string_view str);

// Index of the first (forward) or last (backward) character that is not ' ', or -1.
std::int32_t findNonWhiteSpaceChar(std::string_view str, bool isSearchingForward);

// Number of non-overlapping occurrences of target, scanning left to right; 0 for an empty target.
std::int32_t countOccurrences(std::string_view str, std::string_view target);

// True for 'A'..'Z' only.
bool isCapitalLetter(char character);

}  // namespace support
