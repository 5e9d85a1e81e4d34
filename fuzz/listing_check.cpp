// Listing -> song text: Midi::fromString on any text, then the blocks of every channel track, and
// the same text from listingSongText.
#include "converter/Midi.h"
#include "fuzz/block_format.h"
#include "fuzz/check.h"

namespace fuzz {

std::string check(std::string_view input) {
    converter::Midi midi;
    midi.fromString(input);
    const std::vector<converter::MidiTrack> tracks = std::move(midi).getTracks();
    std::string text;
    if (std::string failure = checkSongText(tracks, text); !failure.empty()) return failure;
    // The program writes the song text where it reads the listing, track by track: the same text.
    if (converter::listingSongText(std::string(input), converter::LineEnds::text) != text) {
        return "the song text written behind the reading differs from the text of the tracks";
    }

    // The song text is written from the tracks alone: a second read that gives the same tracks
    // writes the same text, without writing it again.
    converter::Midi again;
    again.fromString(input);
    if (!sameTracks(std::move(again).getTracks(), tracks)) {
        return "a second read of the same listing writes another song text";
    }
    return {};
}

}  // namespace fuzz
