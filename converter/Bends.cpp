#include "converter/Bends.h"

#include <algorithm>
#include <cmath>

namespace converter {

namespace {

constexpr std::int32_t centsPerSemitone = 100;

// The semitones the bend moves note by on each of its steps, nearest first, into semitones.
void bentSemitones(const Placed& note, const ChannelControls& controls, double stepMicros,
                   std::vector<std::int32_t>& semitones) {
    semitones.clear();
    ControlWalk bend(controls.bend, (note.start + 0.5) * stepMicros, 0);
    const double last = (note.start + note.length - 1 + 0.5) * stepMicros;
    for (std::int32_t s = 0; s < note.length; ++s) {
        const std::int32_t cents = bend.at((note.start + s + 0.5) * stepMicros);
        semitones.push_back(static_cast<std::int32_t>(std::lround(double(cents) / centsPerSemitone)));
        // The bend holds from here to the note's end: so do the semitones.
        if (bend.holdsUntil(last)) break;
    }
    semitones.resize(note.length, semitones.empty() ? 0 : semitones.back());
}

// Appends the notes that play note as bent: one per run of steps at one semitone, at the key the
// bend takes it to (the unbent key where that lies outside the keys). False when the bend never
// reaches half a semitone: note alone is appended.
bool appendBent(std::vector<Placed>& out, const Placed& note, const std::vector<std::int32_t>& semitones) {
    const bool bent = std::any_of(semitones.begin(), semitones.end(), [](std::int32_t s) { return s != 0; });
    if (!bent) {
        out.push_back(note);
        return false;
    }
    std::size_t first = 0;
    for (std::size_t s = 1; s <= semitones.size(); ++s) {
        if (s < semitones.size() && semitones[s] == semitones[first]) continue;
        Placed piece = note;
        const std::int32_t key = note.key + semitones[first];
        piece.key = static_cast<std::uint8_t>(key >= 0 && key < keyCount ? key : note.key);
        piece.start = note.start + static_cast<std::int32_t>(first);
        piece.length = static_cast<std::uint8_t>(s - first);
        // A carried-on note is already as far from its start as the byte holds.
        piece.sinceStart = static_cast<std::uint8_t>(std::min<std::size_t>(note.sinceStart + first, 255));
        out.push_back(piece);
        first = s;
    }
    return true;
}

}  // namespace

void followBends(MelodyTracks& tracks, const Performance& song, double stepMicros, std::int32_t maxNotes,
                 ArrangeReport& report) {
    std::vector<Placed> notes;
    std::vector<std::int32_t> semitones;
    for (TrackState& track : tracks) {
        // A placed note keeps its channel: the song's notes, read here out of order, are not looked up.
        const auto bends = [&song](const Placed& note) { return !song.controls.channel(note.channel).bend.empty(); };
        if (std::none_of(track.notes.begin(), track.notes.end(), bends)) continue;
        notes.clear();
        std::int32_t bent = 0;
        for (const Placed& note : track.notes) {
            const ChannelControls& controls = song.controls.channel(note.channel);
            if (controls.bend.empty()) {
                notes.push_back(note);
                continue;
            }
            bentSemitones(note, controls, stepMicros, semitones);
            if (appendBent(notes, note, semitones)) ++bent;
        }
        if (bent == 0) continue;
        if (notes.size() > static_cast<std::size_t>(maxNotes)) {
            report.bendsLeftOut += bent;
            continue;
        }
        report.bentNotes += bent;
        report.bendNotes += static_cast<std::int32_t>(notes.size() - track.notes.size());
        track.notes.swap(notes);
    }
}

}  // namespace converter
