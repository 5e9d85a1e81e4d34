#include "converter/MidiTrack.h"

#include "support/SongFormat.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace converter {

namespace {

constexpr std::int32_t noMinimum = 900000;
constexpr std::int32_t pitchValues = 128;
constexpr std::int32_t volume = support::songformat::defaultVolume;
constexpr std::int32_t panning = support::songformat::defaultPanning;

bool validChannel(std::int32_t chan) {
    return chan >= 0 && chan < MidiTrack::channelCount;
}

// Lengths that take part in normalisation. -1 (note-off never came) keeps its mark; 0 (note-off on
// the note-on's tick) and lengths below -1 (negative delta times) would make the passes divide by
// zero or by a negative number, so they stay as they are and are not written.
bool isNormalised(std::int32_t length) {
    return length > 0;
}

bool isWritten(std::int32_t length) {
    return length > 0 || length == -1;
}

// One key for a channel and a value outside the MIDI pitches.
std::int64_t otherValueKey(std::int32_t chan, std::int32_t value) {
    return std::int64_t{chan} << 32 | std::int64_t{static_cast<std::uint32_t>(value)};
}

// The song-text names of the MIDI pitches, by value, and last of the rest, made once for the
// whole run.
const std::vector<SongText::Name>& noteNames() {
    static const std::vector<SongText::Name> names = [] {
        std::vector<SongText::Name> made;
        made.reserve(pitchValues + 1);
        for (std::int32_t pitch = 0; pitch < pitchValues; ++pitch) {
            made.push_back(SongText::name(Note(pitch, 0, 0, false).getSymbol()));
        }
        made.push_back(SongText::name(support::songformat::restSymbol));
        return made;
    }();
    return names;
}

// A note's name in names, the table of noteNames(); null for a value outside the MIDI pitches,
// whose symbol is longer.
const SongText::Name* nameOf(const Note& note, const std::vector<SongText::Name>& names) {
    if (note.getIsRest()) return &names.back();
    if (note.getValue() >= 0 && note.getValue() < pitchValues) return &names[static_cast<std::size_t>(note.getValue())];
    return nullptr;
}

// The entries of each channel, 0 to 15 in order; null for a channel without entries.
using ChannelLists = std::array<const std::vector<Note>*, MidiTrack::channelCount>;

// Appends the block of the entries in lists to song (see MidiTrack::toText) when every character
// it puts stays before limit, a position in the song's memory; false otherwise, with the song
// left as it was. The limit lets a listing's song text be written where the listing was read
// without reaching the text still to be read.
bool writeBlockOf(const ChannelLists& lists, SongText& song, std::size_t limit) {
    const std::size_t start = song.size();
    std::string other;  // the symbol of a value outside the MIDI pitches
    const std::vector<SongText::Name>& names = noteNames();
    const SongText::NoteEnd end = song.noteEnd(volume, panning);
    if (start + SongText::blockLineRoom() > limit) return false;
    song.openBlock();
    for (const std::vector<Note>* list : lists) {
        if (!list) continue;
        for (const Note& note : *list) {
            if (!isWritten(note.getLength())) continue;
            const SongText::Name* const name = nameOf(note, names);
            if (!name) other = note.getSymbol();
            if (song.size() + SongText::noteRoom(name ? name->size : other.size()) > limit) {
                song.cut(start);
                return false;
            }
            // A note whose note-off never came lasts one unit.
            const std::int32_t length = note.getLength() == -1 ? 1 : note.getLength();
            if (name) {
                song.note(*name, length, end);
            } else {
                song.note(other, length, end);
            }
        }
    }
    if (song.size() + SongText::blockLineRoom() > limit) {
        song.cut(start);
        return false;
    }
    song.closeBlock();
    return true;
}

// Divides every length of list that takes part in normalisation by divisor (positive divisors
// only); dividing by 1 changes nothing.
void divideLengths(std::vector<Note>& list, std::int32_t divisor) {
    if (divisor <= 1) return;
    // The quotients of the few lengths a list repeats are remembered, by the lengths' low bits:
    // a division takes several times as long as the look-up.
    struct Quotient {
        std::int32_t length = 0;  // 0 = none, as no normalised length is 0
        std::int32_t quotient = 0;
    };
    std::array<Quotient, 256> known{};
    for (Note& note : list) {
        const std::int32_t length = note.getLength();
        if (!isNormalised(length)) continue;
        Quotient& entry = known[static_cast<std::uint32_t>(length) % known.size()];
        if (entry.length != length) entry = {length, length / divisor};
        note.changeLength(entry.quotient);
    }
}

}  // namespace

std::int32_t MidiTrack::length() const {
    std::size_t count = 0;
    for (const auto& list : channels) count += list.size();
    return static_cast<std::int32_t>(count);
}

void MidiTrack::rememberLatest(std::int32_t chan, std::int32_t value, std::int32_t index) {
    if (value < 0 || value >= pitchValues) {
        latestOther[otherValueKey(chan, value)] = index;
        return;
    }
    auto& latestOfChannel = latestPitch[static_cast<std::size_t>(chan)];
    const auto slot = static_cast<std::size_t>(value);
    if (slot >= latestOfChannel.size()) latestOfChannel.resize(slot + 1, -1);
    latestOfChannel[slot] = index;
}

std::int32_t MidiTrack::latest(std::int32_t chan, std::int32_t value) const {
    if (value < 0 || value >= pitchValues) {
        const auto found = latestOther.find(otherValueKey(chan, value));
        return found == latestOther.end() ? -1 : found->second;
    }
    const auto& latestOfChannel = latestPitch[static_cast<std::size_t>(chan)];
    const auto slot = static_cast<std::size_t>(value);
    return slot < latestOfChannel.size() ? latestOfChannel[slot] : -1;
}

void MidiTrack::addToChannel(std::int32_t chan, const Note& note) {
    if (!validChannel(chan)) return;
    auto& list = channels[static_cast<std::size_t>(chan)];
    rememberLatest(chan, note.getValue(), static_cast<std::int32_t>(list.size()));
    list.push_back(note);
}

Note MidiTrack::modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time) {
    if (!validChannel(chan)) return Note(-1, -1, -1, false);
    const std::int32_t index = latest(chan, pitch);
    if (index < 0) return Note(-1, -1, -1, false);
    Note& note = channels[static_cast<std::size_t>(chan)][static_cast<std::size_t>(index)];
    note.endAt(time);
    return note;
}

std::int32_t MidiTrack::gcd(std::int32_t a, std::int32_t b) {
    while (b != 0) {
        // a % -1 is 0 but overflows for the most negative a; spell it out.
        const std::int32_t remainder = b == -1 ? 0 : a % b;
        if (remainder == 0) return b;
        a = b;
        b = remainder;
    }
    return a;
}

std::int32_t MidiTrack::g(std::int32_t a, std::int32_t b) {
    if (a == -1) return b;
    if (b == -1) return a;
    return gcd(a, b);
}

std::int32_t MidiTrack::findNoteLengthGcd() const {
    // The list of all lengths folded from the back: the running value starts as "missing" (-1)
    // and every length, from the last of channel 15 back to the first of channel 0, joins it.
    // Once the running value is 1 it stays 1.
    std::int32_t running = -1;
    for (auto list = channels.rbegin(); list != channels.rend() && running != 1; ++list) {
        for (auto note = list->rbegin(); note != list->rend() && running != 1; ++note) {
            if (isNormalised(note->getLength())) running = g(note->getLength(), running);
        }
    }
    return running;
}

std::int32_t MidiTrack::getMinNoteLength() const {
    std::int32_t minimum = noMinimum;
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (isNormalised(note.getLength()) && note.getLength() < minimum) minimum = note.getLength();
        }
    }
    return minimum;
}

void MidiTrack::divideLengths(std::int32_t divisor) {
    for (auto& list : channels) converter::divideLengths(list, divisor);
}

std::int32_t MidiTrack::normalisingDivisor(std::int32_t lengthGcd, std::int32_t shortest) {
    // Every positive length is a multiple of the gcd, so the shortest after the first pass is the
    // shortest divided by it, and dividing by one and then the other is dividing by their product,
    // which is at most the shortest.
    const std::int32_t first = lengthGcd > 1 ? lengthGcd : 1;
    const std::int32_t second = std::min(noMinimum, shortest / first);
    return first * (second > 1 ? second : 1);
}

void MidiTrack::changeNoteLengths() {
    divideLengths(findNoteLengthGcd());
}

void MidiTrack::changeNoteLengthsAgain() {
    divideLengths(getMinNoteLength());
}

void MidiTrack::toText(SongText& song) const {
    ChannelLists lists{};
    for (std::size_t chan = 0; chan < lists.size(); ++chan) lists[chan] = &channels[chan];
    writeBlockOf(lists, song, std::numeric_limits<std::size_t>::max());
}

const std::vector<Note>& MidiTrack::getChannel(std::int32_t chan) const {
    static const std::vector<Note> none;
    return validChannel(chan) ? channels[static_cast<std::size_t>(chan)] : none;
}

void TrackBuilder::rememberOther(std::int32_t chan, std::int32_t value, std::int32_t place) {
    latestOthers[otherValueKey(chan, value)] = place;
}

std::int32_t TrackBuilder::latestOther(std::int32_t chan, std::int32_t value) const {
    const auto found = latestOthers.find(otherValueKey(chan, value));
    return found == latestOthers.end() ? -1 : found->second;
}

MidiTrack TrackBuilder::take() {
    MidiTrack made;
    for (std::size_t chan = 0; chan < lists.size(); ++chan) {
        if (lists[chan]) made.channels[chan] = *lists[chan];
    }
    for (std::size_t slot = 0; slot < latestPitch.size(); ++slot) {
        const std::int32_t place = latestPitch[slot];
        if (place < 0) continue;
        made.rememberLatest(static_cast<std::int32_t>(slot / pitchValues), static_cast<std::int32_t>(slot % pitchValues), place);
    }
    made.latestOther = std::move(latestOthers);
    clear();
    return made;
}

void TrackBuilder::clear() {
    for (std::vector<Note>*& list : lists) {
        if (list) list->clear();
        list = nullptr;
    }
    used = 0;
    count = 0;
    latestPitch.fill(-1);
    latestOthers.clear();
}

bool TrackBuilder::writeBlock(SongText& song, std::size_t limit) const {
    ChannelLists channelLists{};
    std::copy(lists.begin(), lists.end(), channelLists.begin());
    return writeBlockOf(channelLists, song, limit);
}

MidiTrack TrackBuilder::takeNormalised() {
    normalise();
    return take();
}

void TrackBuilder::normalise() {
    // The gcd and the shortest length, and the division by their divisor, while the entries are
    // at hand, instead of four passes over the complete track.
    // A length already folded into the gcd leaves it as it is, so the few lengths a track repeats
    // are remembered, by their low bits, and fold only once: each fold waits for a division.
    std::int32_t lengthGcd = -1;
    std::int32_t shortest = std::numeric_limits<std::int32_t>::max();
    std::array<std::int32_t, 256> folded{};  // 0 = none, as no folded length is 0
    for (std::size_t i = 0; i < used; ++i) {
        for (const Note& note : pool[i]) {
            const std::int32_t length = note.getLength();
            if (!isNormalised(length)) continue;
            shortest = std::min(shortest, length);
            std::int32_t& seen = folded[static_cast<std::uint32_t>(length) % folded.size()];
            if (seen == length) continue;
            seen = length;
            if (lengthGcd != 1) lengthGcd = MidiTrack::g(length, lengthGcd);
        }
    }
    const std::int32_t divisor = MidiTrack::normalisingDivisor(lengthGcd, shortest);
    for (std::size_t i = 0; i < used; ++i) divideLengths(pool[i], divisor);
}

}  // namespace converter
