/*
 * Tests the song text that the converter writes against the tracks it was written from.
 * checkSongText takes the text, strips the header and cuts one block per track; checkBlock walks a
 * block's lines in step with the track's entries, and checkLine compares a single line with its
 * entry. The counts gathered on the way are then held against what countBlocks reads from the
 * whole text. A failure travels up as a non-empty string and ends the check at once, so an empty
 * string means success at each level. sameTracks stands apart and compares two sets of tracks
 * directly.
 */
#include "fuzz/block_format.h"

#include "converter/Midi.h"
#include "fuzz/song_blocks.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace fuzz {

namespace {

// The pitch that the song compiler reads from a lower-cased pitch symbol: first character the
// note letter, last character the octave digit, "#" and "b" between them one up or down.
std::int64_t compilerPitch(std::string_view symbol) {
    // -1 lies outside the 0 to 119 that checkLine compares, so an empty symbol can match no note.
    if (symbol.empty()) return -1;
    static constexpr std::string_view letters = "cdefgab";
    static constexpr int offsets[] = {0, 2, 4, 5, 7, 9, 11};
    const auto letter = letters.find(symbol.front());
    std::int64_t pitch = letter == std::string_view::npos ? 0 : offsets[letter];
    // The cast to signed char gives bytes above 0x7F the same value whether plain char is signed
    // or not. "c#4" gives 0 + 48 + 1 = 49.
    pitch += (static_cast<std::int64_t>(static_cast<signed char>(symbol.back())) - '0') * 12;
    // The first and last characters are left out, so the note letter b is not taken for a flat:
    // "bb3" is 11 + 36 - 1 = 46.
    for (std::size_t i = 1; i + 1 < symbol.size(); ++i) {
        if (symbol[i] == '#') ++pitch;
        if (symbol[i] == 'b') --pitch;
    }
    return pitch;
}

std::string lowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

// Takes an optional minus and one to ten digits without a leading zero, though "0" alone passes.
// The cap of ten digits keeps decimalValue far from overflow.
bool isDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return text.size() == 1 || text.front() != '0';
}

// Checks nothing itself: the text must have passed isDecimal first.
std::int64_t decimalValue(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::int64_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// One written line against the entry it stands for.
std::string checkLine(std::string_view line, const converter::Note& note) {
    constexpr std::string_view tail = " : 200 : 6";
    const auto firstSeparator = line.find(" : ");
    if (firstSeparator == std::string_view::npos || line.size() < tail.size() ||
        line.substr(line.size() - tail.size()) != tail) {
        return "malformed note line '" + std::string(line) + "'";
    }
    // In "c4 : 24 : 200 : 6" the symbol is "c4" and the length "24". If the length is absent, as
    // in "c4 : 200 : 6", the unsigned count wraps to a huge number, substr stops at the line's
    // end, and isDecimal refuses the resulting "200 : 6".
    const std::string_view symbol = line.substr(0, firstSeparator);
    const std::string_view lengthText =
        line.substr(firstSeparator + 3, line.size() - tail.size() - firstSeparator - 3);
    if (!isDecimal(lengthText)) return "length field not a decimal number in '" + std::string(line) + "'";
    // An entry of length -1 is written with length 1; other lengths stand as they are.
    const std::int64_t expectedLength = note.getLength() == -1 ? 1 : note.getLength();
    if (decimalValue(lengthText) != expectedLength || expectedLength < 1) {
        return "line '" + std::string(line) + "' for an entry of length " + std::to_string(note.getLength());
    }
    if (note.getIsRest()) {
        if (symbol != "R") return "rest written as '" + std::string(line) + "'";
        return {};
    }
    // A note written "R" would be read back as a rest, and a colon inside the symbol would shift
    // the fields after it.
    if (symbol.empty() || symbol == "R" || symbol.find(':') != std::string_view::npos) {
        return "note of value " + std::to_string(note.getValue()) + " written as '" + std::string(line) + "'";
    }
    // The octave is a single digit, so 119 (9 * 12 + 11) is the highest pitch a symbol can spell.
    // Values outside the range get only the symbol test above.
    if (note.getValue() >= 0 && note.getValue() <= 119 && compilerPitch(lowerCopy(symbol)) != note.getValue()) {
        return "symbol '" + std::string(symbol) + "' does not read back as " + std::to_string(note.getValue());
    }
    return {};
}

// The block of one channel track, line by line against its written entries.
std::string checkBlock(std::string_view block, const converter::MidiTrack& track, BlockCounts& counts) {
    constexpr std::string_view open = "track {\r\n";
    constexpr std::string_view close = "}\r\n";
    // The size test comes first so that the frame's two ends cannot overlap and the subtraction
    // below cannot wrap.
    if (block.size() < open.size() + close.size() || !block.starts_with(open) || !block.ends_with(close)) {
        return "block not framed by 'track {' and '}'";
    }
    std::string_view body = block.substr(open.size(), block.size() - open.size() - close.size());
    // Lines carry no channel number, so only their order ties them to entries: channel by channel,
    // and in entry order within each.
    for (std::int32_t chan = 0; chan < converter::MidiTrack::channelCount; ++chan) {
        for (const converter::Note& note : track.getChannel(chan)) {
            const std::int32_t length = note.getLength();
            if (length <= 0 && length != -1) continue;  // zero and negative lengths are not written
            const auto end = body.find("\r\n");
            if (end == std::string_view::npos) return "block has fewer lines than written entries";
            const std::string_view line = body.substr(0, end);
            // The line was cut at the first CR LF pair, so a lone CR or LF may still be inside.
            // countBlocks would split the line there, and a brace would move the block's bounds.
            const auto stray = [](char c) { return c == '\r' || c == '\n' || c == '{' || c == '}'; };
            if (std::any_of(line.begin(), line.end(), stray)) return "stray line end or brace in a line";
            if (std::string failure = checkLine(line, note); !failure.empty()) return failure;
            ++(note.getIsRest() ? counts.rests : counts.notes);
            if (!note.getIsRest()) ++counts.events;  // the listing's song text holds no step lists
            body.remove_prefix(end + 2);
        }
    }
    if (!body.empty()) return "block has more lines than written entries";
    return {};
}

}  // namespace

std::string checkSongText(const std::vector<converter::MidiTrack>& tracks, std::string& songText) {
    if (tracks.empty()) return "no channel track at all";
    // Built on the first call and kept for all later inputs.
    static const std::string header = converter::songHeader();
    songText = converter::songText(tracks);
    if (!songText.starts_with(header)) return "the song text does not begin with the fixed header";
    // Note lines hold no brace, so each block ends at the first "}" line after its start.
    std::string_view rest = std::string_view(songText).substr(header.size());
    std::vector<BlockCounts> expected;
    for (const converter::MidiTrack& track : tracks) {
        const auto close = rest.find("}\r\n");
        // The 3 takes in the closing "}\r\n". Without a closing line the block is all that
        // remains, and checkBlock refuses it as unframed.
        const std::string_view block = rest.substr(0, close == std::string_view::npos ? rest.size() : close + 3);
        BlockCounts counts;
        if (std::string failure = checkBlock(block, track, counts); !failure.empty()) {
            // One entry is pushed per block that passed, so the size is the index of the failing
            // block, from 0.
            return "block " + std::to_string(expected.size()) + ": " + failure;
        }
        expected.push_back(counts);
        rest.remove_prefix(block.size());
    }
    if (!rest.empty()) return "the song text holds more than the header and one block per channel track";
    // Reads the whole text, header included, so a brace pair in the header would show up as an
    // extra block.
    if (countBlocks(songText) != expected) return "the compiler's line rules read other note or rest counts back";
    return {};
}

bool sameTracks(const std::vector<converter::MidiTrack>& a, const std::vector<converter::MidiTrack>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t t = 0; t < a.size(); ++t) {
        for (std::int32_t chan = 0; chan < converter::MidiTrack::channelCount; ++chan) {
            const std::vector<converter::Note>& x = a[t].getChannel(chan);
            const std::vector<converter::Note>& y = b[t].getChannel(chan);
            // Equal sizes must be settled before the loop, which indexes y by x's size.
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!x[i].equals(y[i]) || x[i].getIsRest() != y[i].getIsRest()) return false;
            }
        }
    }
    return true;
}

}  // namespace fuzz
