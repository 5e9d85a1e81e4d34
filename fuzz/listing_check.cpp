// Listing -> song text: Midi::fromString on any text, then the blocks of every channel track.
#include "converter/Midi.h"
#include "fuzz/block_format.h"
#include "fuzz/check.h"

namespace fuzz {

std::string check(std::string_view input) {
    converter::Midi midi;
    midi.fromString(input);
    std::string text;
    if (std::string failure = checkSongText(std::move(midi).getTracks(), text); !failure.empty()) return failure;

    converter::Midi again;
    again.fromString(input);
    if (converter::songText(std::move(again).getTracks()) != text) {
        return "a second read of the same listing writes another song text";
    }
    return {};
}

}  // namespace fuzz
