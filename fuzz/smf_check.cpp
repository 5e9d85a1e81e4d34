// Standard MIDI File -> listing -> song text: readSmf on any bytes; for accepted files the
// listing is well formed, goes through the listing reader without losing a note-on, and the
// song text written from it holds (see block_format.h).
#include "converter/Midi.h"
#include "converter/MidiFile.h"
#include "converter/SmfListing.h"
#include "fuzz/block_format.h"
#include "fuzz/check.h"

#include <cstdint>

namespace fuzz {

namespace {

// The exact first line of a listing: seven column names parted by tabs and ended by a bare '\n'.
// checkListing compares it byte for byte, so a change to the columns in toListing must be made
// here too.
constexpr std::string_view listingHeader = "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue\n";

// Takes digits only, with no sign or blank. The limit of ten digits keeps the sum far from
// overflowing 64 bits; the last test then holds the value to 31 bits, so "2147483647" passes and
// "2147483648" does not. After a false return, value may hold a partial number.
bool decimalCell(std::string_view cell, std::uint64_t& value) {
    if (cell.empty() || cell.size() > 10) return false;
    value = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= 0x7FFFFFFF;
}

// Every line has the seven cells; within a track the cumulative time is the sum of the delta
// times (the listing reader only adds delta times); "end" lines close the tracks.
std::string checkListing(std::string_view listing, std::size_t trackCount, std::int64_t& noteOns) {
    if (listing.substr(0, listingHeader.size()) != listingHeader) return "listing without its header line";
    listing.remove_prefix(listingHeader.size());
    std::size_t ends = 0;
    std::uint64_t clock = 0;
    noteOns = 0;
    while (!listing.empty()) {
        const auto lineEnd = listing.find('\n');
        if (lineEnd == std::string_view::npos) return "listing line without a line end";
        std::string_view line = listing.substr(0, lineEnd);
        listing.remove_prefix(lineEnd + 1);
        std::string_view cells[7];
        for (int i = 0; i < 7; ++i) {
            const auto tab = line.find('\t');
            // A tab must follow each of the first six cells and none the seventh. A line with five
            // tabs fails at i == 5, one with seven at i == 6.
            if ((tab == std::string_view::npos) != (i == 6)) return "listing line without seven cells";
            cells[i] = line.substr(0, tab);
            line.remove_prefix(i == 6 ? line.size() : tab + 1);
        }
        std::uint64_t cumTime = 0;
        std::uint64_t delTime = 0;
        if (!decimalCell(cells[0], cumTime) || !decimalCell(cells[1], delTime)) return "bad time cell";
        // With the clock at 480 and a delta of 240, the cumulative cell must read 720.
        if (cumTime != clock + delTime) return "cumTime is not the sum of the delta times";
        clock = cumTime;
        if (cells[6] != "na") return "value cell is not na";
        if (cells[2] == "end") {
            if (cells[3] != "na" || cells[4] != "na" || cells[5] != "na") return "end line with note cells";
            ++ends;
            // The next track counts from zero again, so its first line must have equal cumulative
            // and delta times.
            clock = 0;
            continue;
        }
        if (cells[2] != "non" && cells[2] != "noff") return "unknown event word";
        std::uint64_t pitch = 0;
        std::uint64_t velocity = 0;
        std::uint64_t channel = 0;
        if (!decimalCell(cells[3], pitch) || !decimalCell(cells[4], velocity) || !decimalCell(cells[5], channel) ||
            pitch > 127 || velocity > 127 || channel > 15) {
            return "note cell out of range";
        }
        // Counted whatever the velocity, zero included; check() expects one non-rest entry in the
        // tracks for each.
        if (cells[2] == "non") ++noteOns;
    }
    if (ends != trackCount) return "not one end line per track";
    return {};
}

// Sums over every channel of every track. Rests are left out because they stand for no note-on.
std::int64_t noteEntries(const std::vector<converter::MidiTrack>& tracks) {
    std::int64_t count = 0;
    for (const converter::MidiTrack& track : tracks) {
        for (std::int32_t chan = 0; chan < converter::MidiTrack::channelCount; ++chan) {
            for (const converter::Note& note : track.getChannel(chan)) count += note.getIsRest() ? 0 : 1;
        }
    }
    return count;
}

}  // namespace

std::string check(std::string_view input) {
    converter::SmfFile smf;
    std::string reason;
    const bool accepted = converter::readSmf(input, smf, reason);
    converter::SmfFile again;
    std::string reasonAgain;
    // Both results are kept, as their listings are compared below.
    if (converter::readSmf(input, again, reasonAgain) != accepted || reasonAgain != reason) {
        return "a second read of the same bytes decides otherwise";
    }
    // A refusal is a valid outcome as long as it gives a reason; nothing further is tested then.
    if (!accepted) return reason.empty() ? "refused without a reason" : std::string();
    // This holds one way only: input that passes looksLikeSmf may still be refused by readSmf.
    if (!converter::looksLikeSmf(input)) return "accepted bytes that do not begin with MThd";

    const std::string listing = converter::toListing(smf);
    if (converter::toListing(again) != listing) return "the listing of a second read differs";
    std::int64_t noteOns = 0;
    if (std::string failure = checkListing(listing, smf.tracks.size(), noteOns); !failure.empty()) return failure;

    converter::Midi midi;
    midi.fromString(listing);
    // getTracks is called on an rvalue, so midi is not used again and the second reading below
    // starts from a fresh object.
    const std::vector<converter::MidiTrack> tracks = std::move(midi).getTracks();
    if (noteEntries(tracks) != noteOns) return "the listing reader lost or invented note-ons";
    std::string text;
    if (std::string failure = checkSongText(tracks, text); !failure.empty()) return failure;
    // The song text is written from the tracks alone: the same tracks write the same text.
    converter::Midi midiAgain;
    midiAgain.fromString(listing);
    if (!sameTracks(std::move(midiAgain).getTracks(), tracks)) {
        return "a second read of the listing writes another song text";
    }
    return {};
}

}  // namespace fuzz
