// Deterministic benchmark inputs, built in memory. The same arguments always give the same text.
//
// makeListing: a MIDI event listing for Scorewright. A header line, a conductor track of meta
// events, then `tracks` MIDI tracks (each but the last ended by an "end" line: the listing's end
// ends the last) sharing `pairs` note-on/note-off pairs, two channels per track, with chords,
// rests, control changes and the "na" cells of real listings. The song text has `tracks` blocks.
// makeSong: a song text for Tonepress. The converter's 55 header lines with some keys in other
// letter cases, then `blocks` "track {" blocks of `lines` note and rest lines in mixed case and in
// the short and long notations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

std::string makeListing(std::uint64_t pairs, std::uint64_t tracks, std::string_view eol);
std::string makeSong(std::uint64_t blocks, std::uint64_t lines, std::string_view eol);

}  // namespace bench
