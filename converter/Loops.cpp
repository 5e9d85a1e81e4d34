#include "converter/Loops.h"

#include "support/StrTools.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace converter {

namespace {

constexpr double microsPerSecond = 1e6;
constexpr double onBeat = 0.02;  // a place this close after a beat (in beats) is on it

// The loop conventions, in the order one is taken when a file has several.
struct Convention {
    // The two mark kinds that belong together; a start of one convention is never paired with an
    // end of another.
    LoopMarkKind start;
    LoopMarkKind end;
    std::string_view source;
};
constexpr std::array<Convention, 5> conventions = {{
    {LoopMarkKind::markerStart, LoopMarkKind::markerEnd, "loopStart/loopEnd markers"},
    {LoopMarkKind::bracketStart, LoopMarkKind::bracketEnd, "[ and ] text events"},
    {LoopMarkKind::songStart, LoopMarkKind::songEnd, "song loop controllers 118/119"},
    {LoopMarkKind::trackStart, LoopMarkKind::trackEnd, "track loop controllers 116/117"},
    // Controller 111 marks only a start; no mark is of the kind rpgOther's end.
    {LoopMarkKind::rpgStart, LoopMarkKind::rpgOther, "controller 111"},
}};

// A number with an optional fraction: "9", "12.5". false when text is not one.
bool decimal(std::string_view text, double& value) {
    // from_chars would accept a minus sign, so signs are turned away first.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" fails, and the finite check rejects "inf" and
    // "nan", which from_chars reads as numbers.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Bars and beats count from 1, so 0 is refused, as are trailing characters and numbers too large
// for 32 bits.
bool wholeNumber(std::string_view text, double& value) {
    std::int32_t whole = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error != std::errc() || end != text.data() + text.size() || whole < 1) return false;
    value = whole;
    return true;
}

// "9", "9.3" (bar 9, beat 3) or "12.5s"; "" leaves the side out.
bool parsePoint(std::string_view text, LoopPoint& point) {
    point = LoopPoint();
    if (text.empty()) return true;
    point.given = true;
    // The suffix is tested before the dot, as "12.5s" would otherwise be split into bar 12 and
    // beat "5s". A lone "s" leaves decimal an empty text, which it refuses.
    if (text.back() == 's') {
        point.inSeconds = true;
        return decimal(text.substr(0, text.size() - 1), point.seconds);
    }
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) return wholeNumber(text, point.bar);
    return wholeNumber(text.substr(0, dot), point.bar) && wholeNumber(text.substr(dot + 1), point.beat);
}

// With found set and note filled, the file has marks but they make no usable loop; note then says
// why.
struct MarkedLoop {
    double startTick = 0;
    double endTick = -1;  // -1: the song's end
    std::string_view source;
    std::string note;
    bool found = false;
};

bool present(const Performance& song, LoopMarkKind kind) {
    return std::any_of(song.loopMarks.begin(), song.loopMarks.end(), [&](const LoopMark& m) { return m.kind == kind; });
}

// The loop of the first convention the file uses: its first start, and its first end after that.
MarkedLoop markedLoop(const Performance& song) {
    MarkedLoop loop;
    for (const Convention& convention : conventions) {
        // Controller 111 counts as a loop start only in a file without marks of the kind rpgOther.
        if (convention.start == LoopMarkKind::rpgStart && present(song, LoopMarkKind::rpgOther)) continue;
        const bool hasStart = present(song, convention.start);
        const bool hasEnd = convention.end != LoopMarkKind::rpgOther && present(song, convention.end);
        // One mark is enough to choose the convention: without a start the loop begins at tick 0,
        // without an end it runs to the song's end.
        if (!hasStart && !hasEnd) continue;
        loop.found = true;
        loop.source = convention.source;
        if (hasStart) {
            for (const LoopMark& m : song.loopMarks)
                if (m.kind == convention.start) {
                    loop.startTick = static_cast<double>(m.tick);
                    break;
                }
        }
        for (const LoopMark& m : song.loopMarks) {
            // An end at or before the start is passed over, so with a start at tick 960 and ends
            // at 480 and 3840, the loop ends at 3840.
            if (m.kind != convention.end || static_cast<double>(m.tick) <= loop.startTick) continue;
            loop.endTick = static_cast<double>(m.tick);
            break;
        }
        if (hasEnd && loop.endTick < 0) loop.note = "the loop end mark is not after the loop start";
        else if (loop.startTick >= static_cast<double>(song.endTick)) loop.note = "the loop start mark is at the song's end";
        // The search stops at the first convention present even when its marks are unusable; later
        // ones are not tried.
        return loop;
    }
    return loop;
}

// The latest time a loop may end at: the end of the bar in which the song ends.
double songLimitMicros(const Performance& song) {
    const double end = std::max(tickAtMicros(song, songEndMicros(song)), static_cast<double>(song.endTick));
    const BarPosition place = barAtTick(song, end);
    // Bars count from 0 here. A song ending inside bar 15 gets the start of bar 16 as its limit,
    // while one ending exactly on a bar line keeps that line.
    const double bar = static_cast<double>(place.bar) + (place.beat > 0 ? 1 : 0);
    return microsAtTick(song, tickAtBar(song, bar, 0));
}

// The time of a loop point asked for; problem set when it names a beat outside its bar.
double pointMicros(const Performance& song, const LoopPoint& point, std::string& problem) {
    if (point.inSeconds) return point.seconds * microsPerSecond;
    const double tick = tickAtBar(song, point.bar - 1, point.beat - 1);
    // A beat too many lands in a later bar, such as beat 5 of a bar of four. The half tick keeps a
    // position rounded to just below a bar line from counting as the bar before.
    if (barAtTick(song, tick + 0.5).bar != static_cast<std::int64_t>(point.bar) - 1)
        problem = "--loop: bar " + support::toString(static_cast<std::int32_t>(point.bar)) + " has no beat " +
                  support::toString(static_cast<std::int32_t>(point.beat));
    return microsAtTick(song, tick);
}

std::string secondsText(double micros) {
    // Rounds to the nearest tenth: 12,340,000 microseconds are 123 tenths, "12.3 s".
    const auto tenths = static_cast<std::int64_t>(std::floor(micros / 100000.0 + 0.5));
    return support::toString(static_cast<std::int32_t>(tenths / 10)) + "." +
           support::toString(static_cast<std::int32_t>(tenths % 10)) + " s";
}

// The loop of the marks, or the default one: the whole song.
SongLoop fromMarks(const Performance& song, bool useMarks) {
    SongLoop loop;
    loop.source = "the whole song";
    if (!useMarks) return loop;
    const MarkedLoop marked = markedLoop(song);
    if (!marked.found) return loop;
    if (!marked.note.empty()) {
        loop.note = marked.note + " (" + std::string(marked.source) + "): the whole song loops";
        return loop;
    }
    loop.source = marked.source;
    loop.startMicros = microsAtTick(song, marked.startTick);
    loop.endMicros = microsAtTick(song, marked.endTick >= 0 ? marked.endTick : static_cast<double>(song.endTick));
    return loop;
}

}  // namespace

bool parseLoop(std::string_view text, LoopRequest& request) {
    // The first dash splits the sides: "9-17" gives both, "9-" only a start and "-17" only an end.
    // A lone "-" gives neither and is refused.
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    return parsePoint(text.substr(0, dash), request.start) && parsePoint(text.substr(dash + 1), request.end) &&
           (request.start.given || request.end.given);
}

SongLoop chooseLoop(const Performance& song, const LoopRequest& request, bool useMarks, std::string& problem) {
    SongLoop loop = fromMarks(song, useMarks);
    if (!request.start.given && !request.end.given) return loop;
    const double limit = songLimitMicros(song);
    const std::string other = loop.source;
    loop.source = request.start.given && request.end.given ? "--loop"
                  : request.start.given                    ? "--loop; end: " + other
                                                           : "--loop; start: " + other;
    if (request.start.given) loop.startMicros = pointMicros(song, request.start, problem);
    if (request.end.given) loop.endMicros = pointMicros(song, request.end, problem);
    // problem must be empty on entry, since any text in it ends the checks here.
    if (!problem.empty()) return loop;
    const double slack = 1000;  // a microsecond of rounding is no reason to refuse
    // Times are microseconds, so the slack is a millisecond: with a limit of 60 s, an end at
    // 60.001 s passes and a start at 59.999 s is refused.
    if (loop.startMicros >= limit - slack || loop.endMicros > limit + slack)
        problem = "--loop: the song ends at " + musicPlace(song, limit) + " (" + secondsText(limit) + ")";
    else if (loop.endMicros >= 0 && loop.endMicros <= loop.startMicros + slack)
        problem = "--loop: the loop end does not come after its start";
    return loop;
}

LoopCuts applyLoop(Performance& song, const SongLoop& loop) {
    LoopCuts cuts;
    const double start = loop.startMicros;
    const double end = loop.endMicros;
    const bool ends = end >= 0;
    // A note's times asked before its drum bit, which takes more to read.
    const auto changed = [start, end, ends](const SourceNote& note) {
        return (ends && (note.startMicros >= end || note.endMicros > end)) ||
               (note.startMicros < start && note.endMicros > start && !note.drum);
    };
    // A loop around every note, the most common, leaves the notes as they are.
    if (std::none_of(song.notes.begin(), song.notes.end(), changed)) return cuts;
    std::vector<SourceNote> kept;
    std::vector<SourceNote> again;
    kept.reserve(song.notes.size());
    bool inserted = false;
    for (SourceNote note : song.notes) {
        if (loop.endMicros >= 0 && note.startMicros >= loop.endMicros) {
            ++cuts.after;
            continue;
        }
        if (loop.endMicros >= 0 && note.endMicros > loop.endMicros) {
            note.endMicros = loop.endMicros;
            ++cuts.cut;
        }
        if (!inserted && note.startMicros >= loop.startMicros) {
            kept.insert(kept.end(), again.begin(), again.end());
            inserted = true;
        }
        // A drum rings out on its own: struck again, it would be a hit the music does not have.
        if (!note.drum && note.startMicros < loop.startMicros && note.endMicros > loop.startMicros) {
            SourceNote repeat = note;
            repeat.startMicros = loop.startMicros;
            again.push_back(repeat);
            note.endMicros = loop.startMicros;
            ++cuts.struckAgain;
        }
        kept.push_back(note);
    }
    if (!inserted) kept.insert(kept.end(), again.begin(), again.end());
    song.notes = std::move(kept);
    return cuts;
}

std::string musicPlace(const Performance& song, double micros) {
    const double tick = tickAtMicros(song, micros);
    // Moving on by half the tolerance lets a place just short of a beat count as on it: at 480
    // ticks per quarter note, 0.02 * 480 / 2 is 4.8 ticks.
    const BarPosition place = barAtTick(song, tick + onBeat * song.ticksPerQuarter / 2);
    const std::string bar = "bar " + support::toString(static_cast<std::int32_t>(
                                         std::min<std::int64_t>(place.bar + 1, 2000000000)));
    const double beat = std::floor(place.beat);
    // A place between beats has no short musical name, so it is given in seconds.
    if (place.beat - beat > onBeat) return secondsText(micros);
    return beat < 1 ? bar : bar + " beat " + support::toString(static_cast<std::int32_t>(beat) + 1);
}

}  // namespace converter
