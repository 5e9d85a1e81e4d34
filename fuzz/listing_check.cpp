// Listing -> song text: Midi::fromString on any text, then the blocks of every channel track.
#include "converter/Midi.h"
#include "support/fileio.h"
#include "fuzz/block_format.h"
#include "fuzz/check.h"

namespace fuzz {

std::string check(std::string_view input) {
    converter::Midi midi;
    midi.fromString(input);
    std::string text;
    if (std::string failure = checkSongText(midi.getTracks(), text); !failure.empty()) return failure;

    converter::Midi again;
    again.fromString(input);
    if (converter::songText(std::move(again).getTracks()) != text) {
        return "a second read of the same listing writes another song text";
    }

    // The shortcut for usual note lines acts exactly as the cell-by-cell scan.
    converter::Midi cellByCell;
    cellByCell.fromStringCellByCell(input);
    if (converter::songText(std::move(cellByCell).getTracks()) != text) {
        return "the note line shortcut gives another song text than the cell-by-cell scan";
    }

    // Scorewright reads a listing file's stored bytes without making their text-mode text; both
    // must give the same song text.
    converter::Midi stored;
    stored.fromStoredText(input);
    converter::Midi textMode;
    textMode.fromString(support::textModeText(std::string(input)));
    if (converter::songText(std::move(stored).getTracks()) != converter::songText(std::move(textMode).getTracks())) {
        return "the stored bytes and their text-mode text give other song texts";
    }
    return {};
}

}  // namespace fuzz
