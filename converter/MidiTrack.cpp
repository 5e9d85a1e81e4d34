#include "converter/MidiTrack.h"

#include "support/SongFormat.h"

#include <algorithm>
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

// The song-text symbols of the MIDI pitches, made once for the whole run.
const std::vector<std::string>& pitchSymbols() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        made.reserve(pitchValues);
        for (std::int32_t pitch = 0; pitch < pitchValues; ++pitch) made.push_back(Note(pitch, 0, 0, false).getSymbol());
        return made;
    }();
    return names;
}

// A note's song-text symbol. The symbols of the MIDI pitches are taken from pitchSymbols();
// others are made into other.
std::string_view symbolOf(const Note& note, std::string& other) {
    if (note.getIsRest()) return support::songformat::restSymbol;
    if (note.getValue() >= 0 && note.getValue() < pitchValues) return pitchSymbols()[static_cast<std::size_t>(note.getValue())];
    other = note.getSymbol();
    return other;
}

// Ends note at time: its length becomes time minus its start, wrapping as two's complement like
// every sum of the listing clock.
void endNote(Note& note, std::int32_t time) {
    note.changeLength(static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                                static_cast<std::uint32_t>(note.getStartBeat())));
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
    endNote(note, time);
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
    // Dividing by 1 changes nothing.
    if (divisor <= 1) return;
    for (auto& list : channels) {
        for (Note& note : list) {
            if (isNormalised(note.getLength())) note.changeLength(note.getLength() / divisor);
        }
    }
}

void MidiTrack::changeNoteLengths() {
    divideLengths(findNoteLengthGcd());
}

void MidiTrack::changeNoteLengthsAgain() {
    divideLengths(getMinNoteLength());
}

void MidiTrack::toText(SongText& song) const {
    std::string other;
    const SongText::NoteEnd end = song.noteEnd(volume, panning);
    song.openBlock();
    for (const auto& list : channels) {
        for (const Note& note : list) {
            if (!isWritten(note.getLength())) continue;
            // A note whose note-off never came lasts one unit.
            const std::int32_t length = note.getLength() == -1 ? 1 : note.getLength();
            song.note(symbolOf(note, other), length, end);
        }
    }
    song.closeBlock();
}

const std::vector<Note>& MidiTrack::getChannel(std::int32_t chan) const {
    static const std::vector<Note> none;
    return validChannel(chan) ? channels[static_cast<std::size_t>(chan)] : none;
}

void TrackBuilder::addToChannel(std::int32_t chan, const Note& note) {
    if (!validChannel(chan)) return;
    // The track's own tables hold indexes in entries until the track is taken.
    track.rememberLatest(chan, note.getValue(), length());
    entries.push_back({note, chan, counts[static_cast<std::size_t>(chan)]++});
}

void TrackBuilder::modifyLastNoteWithPitch(std::int32_t chan, std::int32_t pitch, std::int32_t time) {
    if (!validChannel(chan)) return;
    const std::int32_t index = track.latest(chan, pitch);
    if (index >= 0) endNote(entries[static_cast<std::size_t>(index)].note, time);
}

MidiTrack TrackBuilder::take() {
    MidiTrack made = std::move(track);
    for (std::size_t chan = 0; chan < counts.size(); ++chan) {
        made.channels[chan].reserve(static_cast<std::size_t>(counts[chan]));
    }
    for (const Entry& entry : entries) made.channels[static_cast<std::size_t>(entry.chan)].push_back(entry.note);
    // The latest entries by their places in their channels, as MidiTrack keeps them.
    const auto place = [&](std::int32_t& index) {
        if (index >= 0) index = entries[static_cast<std::size_t>(index)].place;
    };
    for (auto& latestOfChannel : made.latestPitch) std::for_each(latestOfChannel.begin(), latestOfChannel.end(), place);
    for (auto& other : made.latestOther) place(other.second);
    track = MidiTrack();
    entries.clear();
    counts.fill(0);
    return made;
}

}  // namespace converter
