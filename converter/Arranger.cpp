#include "converter/Arranger.h"

#include "support/StrTools.h"
#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace converter {

namespace {

constexpr std::int32_t melodyTrackCount = 8;
constexpr std::int32_t drumTrackCount = 8;
constexpr std::int32_t trackCount = melodyTrackCount + drumTrackCount;
constexpr std::int32_t channelCount = 16;
constexpr std::int32_t midiKeyCount = 128;
constexpr std::int32_t drumChannel = 9;  // MIDI channel 10
constexpr std::int32_t maxLength = 255;  // the longest note the file's length byte holds
constexpr std::int32_t keyCount = 96;    // melody keys 0..95: octaves 0..7 of the song text
constexpr std::int32_t keyBelowMidi = 24;  // key k sounds like MIDI note k + 24
constexpr std::int32_t maxStep = 1 << 30;  // far beyond any song; keeps step sums in range
constexpr double defaultQuarterMicros = 500000.0;  // 120 beats per minute
constexpr std::int32_t defaultBarBeats = 4;
constexpr std::int32_t fullController = 127;
constexpr std::int32_t centreController = 64;
constexpr std::int32_t panSteps = 12;  // Organya panning 0..12, 6 in the centre
constexpr std::int32_t maxVolume = 254;  // 255 means "unchanged" in the file
constexpr std::int32_t frequency = 1000;

constexpr std::uint8_t metaStatus = 0xFF;
constexpr std::uint8_t tempoType = 0x51;
constexpr std::uint8_t timeSignatureType = 0x58;
constexpr std::uint8_t noteOff = 0x80;
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t programChange = 0xC0;
constexpr std::uint8_t volumeController = 7;
constexpr std::uint8_t panController = 10;
constexpr std::uint8_t expressionController = 11;
constexpr std::uint8_t resetControllers = 121;

// ---- reading the file into timed notes ----

struct SourceNote {
    double startMicros = 0;
    double endMicros = 0;
    std::uint64_t startTick = 0;
    std::uint8_t channel = 0;
    std::uint8_t midiKey = 0;
    std::uint8_t volume = 0;  // Organya volume 0..254
    std::uint8_t pan = 0;     // Organya panning 0..12
    std::uint8_t program = 0;
    bool ended = false;
};

struct TempoSpan {
    double startMicros = 0;
    double quarterMicros = defaultQuarterMicros;
};

struct Performance {
    std::vector<SourceNote> notes;
    std::vector<TempoSpan> tempos;  // in time order; the first starts at 0
    std::int32_t barBeats = defaultBarBeats;
    std::int32_t beatUnit = 4;  // the time signature's denominator
    bool timed = true;          // ticks per quarter note (false: SMPTE frames, no tempo)
    std::int32_t zeroLength = 0;
    std::int32_t neverEnded = 0;
};

struct TimedEvent {
    std::uint64_t tick;
    const SmfEvent* event;
};

bool earlier(const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; }

// All events of all tracks in the order they sound; at one tick, in track order and then file
// order. Format 2 tracks are independent sequences, so they play one after another. Each track
// is already in time order, so its run is merged with the others rather than sorted again.
std::vector<TimedEvent> mergedEvents(const SmfFile& smf) {
    std::size_t total = 0;
    for (const auto& track : smf.tracks) total += track.events.size();
    std::vector<TimedEvent> all;
    all.reserve(total);
    std::vector<std::size_t> runs{0};  // boundaries of the tracks' runs in all
    std::uint64_t offset = 0;
    for (const auto& track : smf.tracks) {
        std::uint64_t last = 0;
        for (const auto& event : track.events) {
            all.push_back({offset + event.tick, &event});
            last = std::max<std::uint64_t>(last, event.tick);
        }
        if (!std::is_sorted(all.begin() + static_cast<std::ptrdiff_t>(runs.back()), all.end(), earlier))
            std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(runs.back()), all.end(), earlier);
        runs.push_back(all.size());
        if (smf.format == 2) offset += last;
    }
    while (runs.size() > 2) {
        std::vector<std::size_t> merged{0};
        std::size_t i = 0;
        for (; i + 2 < runs.size(); i += 2) {
            const auto at = [&](std::size_t k) { return all.begin() + static_cast<std::ptrdiff_t>(runs[k]); };
            std::inplace_merge(at(i), at(i + 1), at(i + 2), earlier);
            merged.push_back(runs[i + 2]);
        }
        if (i + 1 < runs.size()) merged.push_back(runs[i + 1]);
        runs = std::move(merged);
    }
    return all;
}

// Ticks to microseconds through the tempo map; ticks must be asked in increasing order.
class Clock {
public:
    explicit Clock(std::uint16_t division) {
        if ((division & 0x8000U) == 0) {
            ticksPerQuarter_ = std::max<double>(1.0, division);
            return;
        }
        timed_ = false;
        const double frames = 256 - (division >> 8);  // the high byte is minus the frame rate
        const double perSecond = frames == 29 ? 29.97 : frames;
        microsPerTick_ = 1e6 / (perSecond * std::max(1, division & 0xFF));
    }

    bool timed() const { return timed_; }

    double micros(std::uint64_t tick) const {
        if (!timed_) return static_cast<double>(tick) * microsPerTick_;
        return spanMicros_ + static_cast<double>(tick - spanTick_) * quarterMicros_ / ticksPerQuarter_;
    }

    void setTempo(std::uint64_t tick, double quarterMicros) {
        spanMicros_ = micros(tick);
        spanTick_ = tick;
        quarterMicros_ = quarterMicros;
    }

private:
    bool timed_ = true;
    double ticksPerQuarter_ = 1;
    double microsPerTick_ = 0;
    double quarterMicros_ = defaultQuarterMicros;
    double spanMicros_ = 0;
    std::uint64_t spanTick_ = 0;
};

// Organya volume of a note. General MIDI gives velocity, channel volume and expression each
// 40 log10(value / 127) decibels; one Organya volume step is 0.08 dB below 255.
std::int32_t noteVolume(std::int32_t velocity, std::int32_t channelVolume, std::int32_t expression) {
    const double share = (velocity / 127.0) * (channelVolume / 127.0) * (expression / 127.0);
    if (share <= 0) return 0;
    const double decibels = 40.0 * std::log10(share);
    const double volume = std::floor(255.0 + decibels / 0.08 + 0.5);
    return static_cast<std::int32_t>(std::clamp(volume, 0.0, static_cast<double>(maxVolume)));
}

std::int32_t notePan(std::int32_t controller) {
    return (controller * panSteps + fullController / 2) / fullController;
}

struct ChannelState {
    std::int32_t volume = fullController;  // absent controllers scale nothing
    std::int32_t expression = fullController;
    std::int32_t pan = centreController;
    std::int32_t program = 0;
};

Performance perform(const SmfFile& smf) {
    Performance song;
    Clock clock(smf.division);
    song.timed = clock.timed();
    song.tempos.push_back({});
    std::array<ChannelState, channelCount> channels{};
    std::vector<std::int32_t> sounding(channelCount * midiKeyCount, -1);
    bool sawSignature = false;
    double lastMicros = 0;

    // A note-off at the tick of its note-on makes a zero-length note; a second note-on of the
    // key at that tick only repeats the note (it is dropped later as a doubling).
    auto endNote = [&](std::int32_t index, std::uint64_t tick, double micros, bool byNoteOff) {
        SourceNote& note = song.notes[static_cast<std::size_t>(index)];
        note.endMicros = micros;
        note.ended = true;
        if (byNoteOff && tick == note.startTick) ++song.zeroLength;
    };

    const std::vector<TimedEvent> events = mergedEvents(smf);
    std::size_t noteOns = 0;
    for (const TimedEvent& timed : events)
        noteOns += (timed.event->status & 0xF0) == noteOn && timed.event->data2 > 0 ? 1 : 0;
    song.notes.reserve(noteOns);
    for (const TimedEvent& timed : events) {
        const SmfEvent& event = *timed.event;
        const double now = clock.micros(timed.tick);
        lastMicros = std::max(lastMicros, now);
        if (event.status == metaStatus) {
            if (event.metaType == tempoType && event.payload.size() >= 3 && song.timed) {
                const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(event.payload[i]); };
                const std::uint32_t quarter = (std::uint32_t{byte(0)} << 16) | (std::uint32_t{byte(1)} << 8) | byte(2);
                if (quarter == 0) continue;
                clock.setTempo(timed.tick, quarter);
                if (song.tempos.back().startMicros >= now) song.tempos.back().quarterMicros = quarter;
                else song.tempos.push_back({now, static_cast<double>(quarter)});
            } else if (event.metaType == timeSignatureType && event.payload.size() >= 2 && !sawSignature) {
                sawSignature = true;
                const std::int32_t beats = static_cast<std::uint8_t>(event.payload[0]);
                const std::int32_t unitPower = static_cast<std::uint8_t>(event.payload[1]);
                if (beats > 0 && unitPower <= 6) {
                    song.barBeats = beats;
                    song.beatUnit = 1 << unitPower;
                }
            }
            continue;
        }
        const std::int32_t kind = event.status & 0xF0;
        const std::int32_t channel = event.status & 0x0F;
        const std::int32_t data1 = event.data1 & 0x7F;
        const std::int32_t data2 = event.data2 & 0x7F;
        ChannelState& state = channels[static_cast<std::size_t>(channel)];
        std::int32_t& playing = sounding[static_cast<std::size_t>(channel * midiKeyCount + data1)];
        if (kind == noteOn && data2 > 0) {
            if (playing >= 0) endNote(playing, timed.tick, now, false);
            SourceNote note;
            note.startMicros = now;
            note.startTick = timed.tick;
            note.channel = static_cast<std::uint8_t>(channel);
            note.midiKey = static_cast<std::uint8_t>(data1);
            note.volume = static_cast<std::uint8_t>(noteVolume(data2, state.volume, state.expression));
            note.pan = static_cast<std::uint8_t>(notePan(state.pan));
            note.program = static_cast<std::uint8_t>(state.program);
            playing = static_cast<std::int32_t>(song.notes.size());
            song.notes.push_back(note);
        } else if (kind == noteOff || kind == noteOn) {
            if (playing >= 0) endNote(playing, timed.tick, now, true);
            playing = -1;
        } else if (kind == controlChange) {
            if (data1 == volumeController) state.volume = data2;
            if (data1 == expressionController) state.expression = data2;
            if (data1 == panController) state.pan = data2;
            if (data1 == resetControllers) state.expression = fullController;
        } else if (kind == programChange) {
            state.program = data1;
        }
    }
    for (SourceNote& note : song.notes) {
        if (note.ended) continue;
        note.endMicros = lastMicros;
        ++song.neverEnded;
    }
    return song;
}

// The tempo in force for the longest time before the last note ends (of equals, the one heard
// first), and its share of that time in thousandths.
std::pair<double, std::int32_t> mainTempo(const Performance& song) {
    double songEnd = 0;
    for (const SourceNote& note : song.notes) songEnd = std::max(songEnd, note.endMicros);
    struct Use {
        double quarterMicros;
        std::size_t first;
        double time;
    };
    std::vector<Use> uses;
    uses.reserve(song.tempos.size());
    for (std::size_t i = 0; i < song.tempos.size(); ++i) {
        const double begin = song.tempos[i].startMicros;
        const double end = i + 1 < song.tempos.size() ? song.tempos[i + 1].startMicros : songEnd;
        uses.push_back({song.tempos[i].quarterMicros, i, std::max(0.0, std::min(end, songEnd) - begin)});
    }
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
        return a.quarterMicros != b.quarterMicros ? a.quarterMicros < b.quarterMicros : a.first < b.first;
    });
    Use best{song.tempos.front().quarterMicros, 0, -1.0};
    for (std::size_t i = 0; i < uses.size();) {
        Use total{uses[i].quarterMicros, uses[i].first, 0.0};
        for (; i < uses.size() && uses[i].quarterMicros == total.quarterMicros; ++i) total.time += uses[i].time;
        if (total.time > best.time || (total.time == best.time && total.first < best.first)) best = total;
    }
    const double share = songEnd > 0 ? best.time / songEnd : 1.0;
    return {best.quarterMicros, static_cast<std::int32_t>(std::floor(share * 1000.0 + 0.5))};
}

// ---- the grid ----

// Small fields keep the copies made per grid tried compact.
struct GridNote {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t index = 0;  // order in the file, the last tie-break
    std::uint8_t key = 0;    // Organya key
    std::uint8_t volume = 0;
    std::uint8_t pan = 0;
    std::uint8_t channel = 0;
    std::uint8_t program = 0;
    std::uint8_t group = 0;  // drums: percussion track 0..7
    std::uint8_t midiKey = 0;
    bool moved = false;
};

struct Placed {
    std::int32_t start;
    std::int32_t length;
    std::uint8_t key;
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t program;
};

struct DrumGroup {
    std::int32_t instrument;      // Organya percussion sample
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // MIDI drum key -> Organya key
};

// The eight percussion tracks. Key 27 plays a sample at about its recorded rate (27 x 800 + 100
// samples per second against 22,050); drums of one group differ by a few keys around it.
const std::array<DrumGroup, drumTrackCount>& drumGroups() {
    static const std::array<DrumGroup, drumTrackCount> groups = {{
        {0, {{35, 24}, {36, 27}}},                                    // bass drums: bass drum 1
        {2, {{38, 27}, {40, 30}, {37, 33}, {39, 31}}},                // snares, side stick, clap: snare 1
        {5, {{42, 27}, {44, 25}}},                                    // closed and pedal hi-hat
        {6, {{46, 27}}},                                              // open hi-hat
        {11, {{41, 23}, {43, 26}, {45, 29}}},                         // low toms: tom 2
        {4, {{47, 25}, {48, 28}, {50, 31}}},                          // high toms: tom 1
        {7, {{49, 27}, {57, 30}, {52, 24}, {55, 34}, {51, 36}, {59, 36}, {53, 40}}},  // cymbals: crash
        {8, {}},                                                      // everything else: percussion 1
    }};
    return groups;
}

constexpr std::int32_t otherPercussion = 7;

std::pair<std::int32_t, std::int32_t> drumSound(std::int32_t midiKey) {
    const auto& groups = drumGroups();
    for (std::int32_t g = 0; g < drumTrackCount; ++g)
        for (const auto& [from, to] : groups[static_cast<std::size_t>(g)].keys)
            if (from == midiKey) return {g, to};
    // Other percussion keeps its order of pitch, half a key per MIDI key around key 27.
    return {otherPercussion, std::clamp(27 + (midiKey - 60) / 2, 0, keyCount - 1)};
}

std::int32_t stepOf(double micros, double stepMicros) {
    const double step = std::floor(micros / stepMicros + 0.5);
    return static_cast<std::int32_t>(std::clamp(step, 0.0, static_cast<double>(maxStep)));
}

// ---- voices ----

// Of notes starting at one step: the louder, then the longer, then the one earlier in the file.
bool moreImportant(const GridNote* a, const GridNote* b) {
    if (a->volume != b->volume) return a->volume > b->volume;
    if (a->length != b->length) return a->length > b->length;
    return a->index < b->index;
}

struct TrackState {
    std::int32_t owner = -1;      // the channel whose instrument the track is meant for
    std::int32_t lastStart = -1;  // step of the last note placed
    std::int32_t lastEnd = 0;     // step where it stops sounding
    std::vector<Placed> notes;
};

// How many melody tracks each channel is meant to own: one each for the busiest channels,
// then one more at a time to the channel whose most simultaneous notes are least covered.
void planOwners(const std::vector<GridNote>& melody, std::array<TrackState, melodyTrackCount>& tracks) {
    std::array<std::int32_t, channelCount> count{};
    std::array<std::int32_t, channelCount> demand{};
    std::array<std::int32_t, channelCount> sounding{};
    // Notes come in order of their start; the heap holds the ends of those still sounding.
    std::priority_queue<std::pair<std::int32_t, std::int32_t>, std::vector<std::pair<std::int32_t, std::int32_t>>,
                        std::greater<>>
        ends;
    for (const GridNote& note : melody) {
        const auto channel = static_cast<std::size_t>(note.channel);
        for (; !ends.empty() && ends.top().first <= note.start; ends.pop())
            --sounding[static_cast<std::size_t>(ends.top().second)];
        ends.emplace(note.start + note.length, note.channel);
        ++count[channel];
        demand[channel] = std::max(demand[channel], ++sounding[channel]);
    }
    std::vector<std::int32_t> busiest;
    for (std::int32_t c = 0; c < channelCount; ++c)
        if (count[static_cast<std::size_t>(c)] > 0) busiest.push_back(c);
    std::stable_sort(busiest.begin(), busiest.end(), [&](std::int32_t a, std::int32_t b) {
        return count[static_cast<std::size_t>(a)] > count[static_cast<std::size_t>(b)];
    });
    if (busiest.size() > static_cast<std::size_t>(melodyTrackCount)) busiest.resize(melodyTrackCount);
    std::array<std::int32_t, channelCount> share{};
    std::int32_t left = melodyTrackCount;
    for (std::int32_t c : busiest) {
        share[static_cast<std::size_t>(c)] = 1;
        --left;
    }
    while (left > 0) {
        std::int32_t pick = -1;
        std::int32_t want = 0;
        for (std::int32_t c : busiest) {
            const auto i = static_cast<std::size_t>(c);
            if (demand[i] - share[i] > want) {
                want = demand[i] - share[i];
                pick = c;
            }
        }
        if (pick < 0) break;
        ++share[static_cast<std::size_t>(pick)];
        --left;
    }
    std::size_t t = 0;
    for (std::int32_t c = 0; c < channelCount; ++c)
        for (std::int32_t k = 0; k < share[static_cast<std::size_t>(c)]; ++k) tracks[t++].owner = c;
}

void place(TrackState& track, const GridNote& note) {
    track.notes.push_back({note.start, note.length, note.key, note.volume, note.pan, note.program});
    track.lastStart = note.start;
    track.lastEnd = note.start + note.length;
}

// Shortens the note sounding on track so that it ends at step; false when nothing was cut.
bool cutAt(TrackState& track, std::int32_t step) {
    if (track.notes.empty() || track.lastEnd <= step) return false;
    Placed& last = track.notes.back();
    last.length = step - last.start;
    track.lastEnd = step;
    return true;
}

// The track a note starting at step takes, trying in turn: a free track of its channel, a free
// track of no channel, a free track last played with the note's wave, any free track, then the
// track of its channel, and then any track, whose note began longest ago (that note is cut
// short). -1 when this pass finds none.
std::int32_t chooseTrack(const std::array<TrackState, melodyTrackCount>& tracks, const GridNote& note,
                         std::int32_t step, std::int32_t pass) {
    const std::int32_t channel = note.channel;
    std::int32_t best = -1;
    for (std::int32_t t = 0; t < melodyTrackCount; ++t) {
        const TrackState& track = tracks[static_cast<std::size_t>(t)];
        if (track.lastStart >= step) continue;
        const bool free = track.lastEnd <= step;
        const bool own = track.owner == channel;
        const bool sameWave =
            !track.notes.empty() && waveForProgram(track.notes.back().program) == waveForProgram(note.program);
        const bool fits = pass == 0 ? free && own
                        : pass == 1 ? free && track.owner < 0
                        : pass == 2 ? free && sameWave
                        : pass == 3 ? free
                        : pass == 4 ? own
                                    : true;
        if (!fits) continue;
        if (pass < 4) return t;
        if (best < 0 || track.lastStart < tracks[static_cast<std::size_t>(best)].lastStart) best = t;
    }
    return best;
}

constexpr std::int32_t trackPasses = 6;

// Places the melody notes (in order of their start) on the tracks; with onlyCount, counts what
// would be placed and dropped without placing anything.
void arrangeMelody(const std::vector<GridNote>& melody, std::array<TrackState, melodyTrackCount>& tracks,
                   ArrangeReport& report, bool onlyCount) {
    if (!onlyCount) planOwners(melody, tracks);
    std::vector<std::int32_t> sameChannelKey(channelCount * midiKeyCount, -1);  // last group seen
    std::array<std::int32_t, keyCount> keyUses{};
    std::vector<const GridNote*> group;
    std::vector<std::int32_t> trackOf;
    std::int32_t groupNumber = 0;
    for (std::size_t first = 0; first < melody.size(); ++groupNumber) {
        const std::int32_t step = melody[first].start;
        std::size_t end = first;
        while (end < melody.size() && melody[end].start == step) ++end;
        group.clear();
        for (std::size_t i = first; i < end; ++i) group.push_back(&melody[i]);
        first = end;
        std::sort(group.begin(), group.end(), moreImportant);
        // The same key twice on one channel at one step is one sound: keep the most important.
        std::size_t kept = 0;
        for (const GridNote* note : group) {
            auto& seen = sameChannelKey[static_cast<std::size_t>(note->channel * midiKeyCount + note->key)];
            if (seen == groupNumber) {
                ++report.droppedDoublings;
                continue;
            }
            seen = groupNumber;
            group[kept++] = note;
        }
        group.resize(kept);
        if (group.size() > static_cast<std::size_t>(melodyTrackCount)) {
            // More notes begin than there are tracks: first drop keys doubled by another channel,
            // least important first, then the quietest and shortest.
            for (const GridNote* note : group) ++keyUses[static_cast<std::size_t>(note->key)];
            for (std::size_t i = group.size(); i-- > 0 && kept > static_cast<std::size_t>(melodyTrackCount);) {
                auto& uses = keyUses[static_cast<std::size_t>(group[i]->key)];
                if (uses < 2) continue;
                --uses;
                group[i] = nullptr;
                --kept;
                ++report.droppedDoublings;
            }
            for (const GridNote* note : group)
                if (note != nullptr) keyUses[static_cast<std::size_t>(note->key)] = 0;
            group.erase(std::remove(group.begin(), group.end(), nullptr), group.end());
            if (group.size() > static_cast<std::size_t>(melodyTrackCount)) {
                report.droppedCrowded += static_cast<std::int32_t>(group.size()) - melodyTrackCount;
                group.resize(melodyTrackCount);
            }
        }
        if (onlyCount) {
            report.melodyPlaced += static_cast<std::int32_t>(group.size());
            for (const GridNote* note : group) report.faithful += note->moved ? 0 : 1;
            continue;
        }
        trackOf.assign(group.size(), -1);
        for (std::int32_t pass = 0; pass < trackPasses; ++pass) {
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (trackOf[i] >= 0) continue;
                const std::int32_t t = chooseTrack(tracks, *group[i], step, pass);
                if (t < 0) continue;
                TrackState& track = tracks[static_cast<std::size_t>(t)];
                if (cutAt(track, step)) ++report.cutShort;
                place(track, *group[i]);
                trackOf[i] = t;
                ++report.melodyPlaced;
                if (!group[i]->moved) ++report.faithful;
            }
        }
    }
}

// Which percussion track each drum key takes. Every key starts on its group's track; while a
// track stays empty, the key most often struck at the same step as another key of its track
// moves there, with the same instrument.
void planDrumTracks(std::vector<GridNote>& drums, std::array<std::int32_t, drumTrackCount>& instruments) {
    std::array<std::int32_t, midiKeyCount> trackOfKey{};
    for (std::int32_t k = 0; k < midiKeyCount; ++k) trackOfKey[static_cast<std::size_t>(k)] = drumSound(k).first;
    for (std::size_t t = 0; t < drumGroups().size(); ++t) instruments[t] = drumGroups()[t].instrument;
    std::vector<std::int32_t> keySeen(midiKeyCount, -1);
    for (std::int32_t round = 0; round < drumTrackCount; ++round) {
        std::array<std::int32_t, drumTrackCount> used{};
        for (const GridNote& note : drums) ++used[static_cast<std::size_t>(trackOfKey[static_cast<std::size_t>(note.midiKey)])];
        const auto spare = std::find(used.begin(), used.end(), 0) - used.begin();
        if (spare == drumTrackCount) break;
        std::array<std::int32_t, midiKeyCount> clashes{};
        std::array<std::int32_t, drumTrackCount> keysAtStep{};
        std::fill(keySeen.begin(), keySeen.end(), -1);
        for (std::size_t first = 0; first < drums.size();) {
            const std::int32_t step = drums[first].start;
            std::size_t end = first;
            for (; end < drums.size() && drums[end].start == step; ++end) {
                const auto key = static_cast<std::size_t>(drums[end].midiKey);
                if (keySeen[key] == step) continue;
                keySeen[key] = step;
                ++keysAtStep[static_cast<std::size_t>(trackOfKey[key])];
            }
            for (std::size_t i = first; i < end; ++i) {
                const auto key = static_cast<std::size_t>(drums[i].midiKey);
                if (keysAtStep[static_cast<std::size_t>(trackOfKey[key])] > 1) ++clashes[key];
            }
            for (std::size_t i = first; i < end; ++i)
                keysAtStep[static_cast<std::size_t>(trackOfKey[static_cast<std::size_t>(drums[i].midiKey)])] = 0;
            first = end;
        }
        const auto worst = std::max_element(clashes.begin(), clashes.end()) - clashes.begin();
        if (clashes[static_cast<std::size_t>(worst)] == 0) break;
        auto& track = trackOfKey[static_cast<std::size_t>(worst)];
        instruments[static_cast<std::size_t>(spare)] = instruments[static_cast<std::size_t>(track)];
        track = static_cast<std::int32_t>(spare);
    }
    for (GridNote& note : drums) note.group = static_cast<std::uint8_t>(trackOfKey[static_cast<std::size_t>(note.midiKey)]);
}

// Drum notes come in order of their start. Of the hits of one track at one step the most
// important is kept; a new hit ends the last one of its track.
void arrangeDrums(const std::vector<GridNote>& drums, std::array<TrackState, drumTrackCount>& tracks,
                  ArrangeReport& report, bool onlyCount) {
    std::vector<const GridNote*> group;
    for (std::size_t first = 0; first < drums.size();) {
        const std::int32_t step = drums[first].start;
        group.clear();
        for (; first < drums.size() && drums[first].start == step; ++first) group.push_back(&drums[first]);
        std::sort(group.begin(), group.end(), [](const GridNote* a, const GridNote* b) {
            return a->group != b->group ? a->group < b->group : moreImportant(a, b);
        });
        for (const GridNote* note : group) {
            TrackState& track = tracks[static_cast<std::size_t>(note->group)];
            if (track.lastStart >= note->start) {
                ++report.droppedDrums;
                continue;
            }
            track.lastStart = note->start;
            if (!onlyCount) {
                cutAt(track, note->start);
                place(track, *note);
            }
            ++report.drumsPlaced;
            ++report.faithful;
        }
    }
}

// The wave of a track: that of the program most of its notes were played with.
std::int32_t trackWave(const TrackState& track, ArrangeReport& report) {
    if (track.notes.empty()) return waveForProgram(0);
    std::array<std::int32_t, midiKeyCount> uses{};
    for (const Placed& note : track.notes) ++uses[static_cast<std::size_t>(note.program)];
    const auto most = std::max_element(uses.begin(), uses.end()) - uses.begin();
    const std::int32_t wave = waveForProgram(static_cast<std::int32_t>(most));
    for (const Placed& note : track.notes)
        if (waveForProgram(note.program) != wave) ++report.otherInstrument;
    return wave;
}

// ---- the song text ----

const std::array<const char*, 12> noteNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

void appendLine(std::string& text, std::string_view line) {
    text += line;
    text += "\r\n";
}

void appendSetting(std::string& text, std::string_view key, std::int32_t n, std::string_view value) {
    text += key;
    text += support::toString(n);
    text += " = ";
    appendLine(text, value);
}

void appendBlock(std::string& text, const std::vector<Placed>& notes) {
    appendLine(text, "track {");
    std::int32_t at = 0;
    for (const Placed& note : notes) {
        if (note.start > at) appendLine(text, "R : " + support::toString(note.start - at));
        text += noteNames[static_cast<std::size_t>(note.key % 12)];
        text += support::toString(note.key / 12);
        text += " : ";
        text += support::toString(note.length);
        text += " : ";
        text += support::toString(note.volume);
        text += " : ";
        appendLine(text, support::toString(note.pan));
        at = note.start + note.length;
    }
    appendLine(text, "}");
}

}  // namespace

std::int32_t waveForProgram(std::int32_t program) {
    // One wave per General MIDI family of eight programs.
    static constexpr std::array<std::int32_t, 16> familyWave = {
        0,   // piano
        2,   // chromatic percussion
        5,   // organ
        12,  // guitar
        17,  // bass
        60,  // strings
        64,  // ensemble
        32,  // brass
        40,  // reed
        1,   // pipe
        22,  // synth lead
        80,  // synth pad
        90,  // synth effects
        11,  // ethnic
        8,   // percussive
        99,  // sound effects
    };
    return familyWave[static_cast<std::size_t>(std::clamp(program, 0, 127) / 8)];
}

namespace {

struct Arrangement {
    std::array<TrackState, melodyTrackCount> melody{};
    std::array<TrackState, drumTrackCount> drums{};
    std::array<std::int32_t, drumTrackCount> drumInstruments{};
    ArrangeReport counts;  // what placing did: placed, dropped, moved, shortened
    std::int32_t waitMs = 0;
    std::int32_t stepsPerBeat = 0;
};

// Places every note of the song on the grid of stepsPerBeat steps per quarter note; with
// onlyCount, only counts what placing would do.
Arrangement placeOnGrid(const Performance& song, double quarterMicros, std::int32_t stepsPerBeat,
                        bool onlyCount) {
    Arrangement result;
    ArrangeReport& report = result.counts;
    result.stepsPerBeat = stepsPerBeat;
    const double waitMicros = quarterMicros / 1000.0 / stepsPerBeat;
    result.waitMs = std::max(1, static_cast<std::int32_t>(std::floor(waitMicros + 0.5)));
    const double stepMicros = result.waitMs * 1000.0;
    std::vector<GridNote> melody;
    std::vector<GridNote> drums;
    melody.reserve(song.notes.size());
    for (std::size_t i = 0; i < song.notes.size(); ++i) {
        const SourceNote& source = song.notes[i];
        GridNote note;
        note.start = stepOf(source.startMicros, stepMicros);
        note.length = std::max(1, stepOf(source.endMicros, stepMicros) - note.start);
        if (note.length > maxLength) {
            note.length = maxLength;
            ++report.capped;
        }
        note.volume = source.volume;
        note.pan = source.pan;
        note.channel = source.channel;
        note.program = source.program;
        note.midiKey = source.midiKey;
        note.index = static_cast<std::int32_t>(i);
        if (source.channel == drumChannel) {
            note.key = static_cast<std::uint8_t>(drumSound(source.midiKey).second);
            drums.push_back(note);
            continue;
        }
        std::int32_t key = source.midiKey - keyBelowMidi;
        while (key < 0) key += 12;
        while (key >= keyCount) key -= 12;
        note.key = static_cast<std::uint8_t>(key);
        note.moved = key != source.midiKey - keyBelowMidi;
        if (note.moved) ++report.movedByOctaves;
        melody.push_back(note);
    }
    arrangeMelody(melody, result.melody, report, onlyCount);
    planDrumTracks(drums, result.drumInstruments);
    arrangeDrums(drums, result.drums, report, onlyCount);
    return result;
}

// Grids tried when none is asked for: a finer one must hold more than half a percent more of
// the notes at their time than the coarser one chosen so far. A grid that drops nothing ends
// the search.
constexpr std::array<std::int32_t, 4> candidateGrids = {4, 6, 8, 12};

}  // namespace

std::string arrange(const SmfFile& smf, const ArrangeOptions& options, ArrangeReport& report) {
    const Performance song = perform(smf);
    const auto [quarterMicros, permille] = mainTempo(song);
    const auto notesRead = static_cast<std::int64_t>(song.notes.size());
    Arrangement chosen;
    if (options.stepsPerBeat > 0) {
        chosen = placeOnGrid(song, quarterMicros, std::min(options.stepsPerBeat, maxStepsPerBeat), false);
    } else {
        chosen = placeOnGrid(song, quarterMicros, candidateGrids.front(), false);
        const ArrangeReport& first = chosen.counts;
        if (first.droppedDoublings + first.droppedCrowded + first.droppedDrums > 0) {
            std::int32_t best = chosen.stepsPerBeat;
            std::int64_t bestFaithful = first.faithful;
            for (std::size_t g = 1; g < candidateGrids.size(); ++g) {
                const Arrangement tried = placeOnGrid(song, quarterMicros, candidateGrids[g], true);
                if ((tried.counts.faithful - bestFaithful) * 200 > notesRead) {
                    best = candidateGrids[g];
                    bestFaithful = tried.counts.faithful;
                }
            }
            if (best != chosen.stepsPerBeat) chosen = placeOnGrid(song, quarterMicros, best, false);
        }
    }
    const std::int32_t stepsPerBeat = chosen.stepsPerBeat;
    const std::int32_t waitMs = chosen.waitMs;
    const auto& melodyTracks = chosen.melody;
    const auto& drumTracks = chosen.drums;

    report = chosen.counts;
    report.notesRead = static_cast<std::int32_t>(song.notes.size());
    report.zeroLength = song.zeroLength;
    report.neverEnded = song.neverEnded;
    report.stepsPerBeat = stepsPerBeat;
    report.waitMs = waitMs;
    report.quarterMicros = static_cast<std::int32_t>(quarterMicros);
    report.tempoSharePermille = song.timed ? permille : 1000;
    report.tempoChanges = static_cast<std::int32_t>(song.tempos.size()) - 1;

    // "TimeSignature = A/B": A beats of the signature's unit per bar, B steps per such beat.
    report.barBeats = std::min(song.barBeats, 255);
    if ((stepsPerBeat * 4) % song.beatUnit == 0) {
        report.signatureSteps = stepsPerBeat * 4 / song.beatUnit;
    } else {
        report.barBeats = defaultBarBeats;
        report.signatureSteps = stepsPerBeat;
    }
    std::int64_t lastEnd = 0;
    for (const auto* tracks : {&melodyTracks, &drumTracks})
        for (const TrackState& track : *tracks) lastEnd = std::max<std::int64_t>(lastEnd, track.lastEnd);
    const std::int64_t bar = std::int64_t{report.barBeats} * report.signatureSteps;
    const std::int64_t bars = std::max<std::int64_t>(1, (lastEnd + bar - 1) / bar);
    report.loopEnd = static_cast<std::int32_t>(std::min<std::int64_t>(bars * bar, std::int64_t{maxStep} * 2));

    std::array<std::int32_t, trackCount> instruments{};
    for (std::size_t t = 0; t < melodyTracks.size(); ++t) instruments[t] = trackWave(melodyTracks[t], report);
    for (std::size_t t = 0; t < drumTracks.size(); ++t) instruments[melodyTrackCount + t] = chosen.drumInstruments[t];

    std::size_t placed = 0;
    for (const auto* tracks : {&melodyTracks, &drumTracks})
        for (const TrackState& track : *tracks) placed += track.notes.size();
    std::string text;
    text.reserve(1500 + placed * 24);
    appendLine(text, "OrgVersion = 2");
    appendLine(text, "Tempo = " + support::toString(waitMs));
    appendLine(text, "TimeSignature = " + support::toString(report.barBeats) + "/" +
                         support::toString(report.signatureSteps));
    appendLine(text, "StartingMeasure = -1");
    appendLine(text, "EndingMeasure = -1");
    appendLine(text, "StartingBeat = 0");
    appendLine(text, "EndingBeat = " + support::toString(report.loopEnd));
    for (std::int32_t n = 1; n <= trackCount; ++n) appendSetting(text, "Frequency", n, support::toString(frequency));
    for (std::int32_t n = 1; n <= trackCount; ++n)
        appendSetting(text, "Instrument", n, support::toString(instruments[static_cast<std::size_t>(n - 1)]));
    for (std::int32_t n = 1; n <= trackCount; ++n) appendSetting(text, "Pi", n, "false");
    for (const TrackState& track : melodyTracks) appendBlock(text, track.notes);
    for (const TrackState& track : drumTracks) appendBlock(text, track.notes);
    return text;
}

std::string arrangeFile(const std::string& fileName, const ArrangeOptions& options, ArrangeReport& report) {
    std::string bytes;
    if (!support::readWholeFile(fileName, bytes)) support::error("Cannot read file: " + fileName, true);
    if (!looksLikeSmf(bytes))
        support::error("Not a MIDI file: " + fileName +
                           " (--arrange needs a Standard MIDI File; an event listing holds no tempo or ticks per beat)",
                       true);
    SmfFile smf;
    std::string reason;
    if (!readSmf(bytes, smf, reason)) support::error("Not a valid MIDI file: " + fileName + " (" + reason + ")", true);
    bytes = std::string();
    return arrange(smf, options, report);
}

namespace {

std::string permilleText(std::int64_t part, std::int64_t whole) {
    const std::int64_t tenths = whole > 0 ? (part * 1000 + whole / 2) / whole : 1000;
    return support::toString(static_cast<std::int32_t>(tenths / 10)) + "." +
           support::toString(static_cast<std::int32_t>(tenths % 10)) + "%";
}

}  // namespace

std::string reportText(const ArrangeReport& r) {
    using support::toString;
    const std::int32_t placed = r.melodyPlaced + r.drumsPlaced;
    const std::int32_t dropped = r.droppedDoublings + r.droppedCrowded + r.droppedDrums;
    std::string text;
    text += "Placed " + toString(placed) + " of " + toString(r.notesRead) + " notes (melody " +
            toString(r.melodyPlaced) + ", drums " + toString(r.drumsPlaced) + "); " + toString(r.faithful) +
            " (" + permilleText(r.faithful, r.notesRead) + ") at their time with their own pitch\n";
    const std::int32_t bpmTenths = r.quarterMicros > 0 ? static_cast<std::int32_t>((600000000LL + r.quarterMicros / 2) / r.quarterMicros) : 0;
    text += "Grid: " + toString(r.stepsPerBeat) + " steps per beat, wait " + toString(r.waitMs) +
            " ms per step (tempo " + toString(bpmTenths / 10) + "." + toString(bpmTenths % 10) +
            " bpm, in force for " + permilleText(r.tempoSharePermille, 1000) + " of the song, " +
            toString(r.tempoChanges) + " tempo changes); time signature " + toString(r.barBeats) + "/" +
            toString(r.signatureSteps) + ", loop 0 to " + toString(r.loopEnd) + "\n";
    text += "Dropped " + toString(dropped) + ": " + toString(r.droppedDoublings) + " doublings, " +
            toString(r.droppedCrowded) + " beyond eight melody notes at one step, " + toString(r.droppedDrums) +
            " drums sharing a track's step\n";
    text += "Moved by octaves into keys 0 to 95: " + toString(r.movedByOctaves) + "\n";
    text += "Shortened: " + toString(r.capped) + " capped at 255 steps, " + toString(r.cutShort) +
            " cut by a later note on their track\n";
    text += "Zero-length notes given one step: " + toString(r.zeroLength) +
            "; never-ended notes ended at the end of the file: " + toString(r.neverEnded) + "\n";
    text += "Melody notes on a track with another program's wave: " + toString(r.otherInstrument) + "\n";
    return text;
}

}  // namespace converter
