/*
 * Turns the counters of an ArrangeReport into English text: summaryText gives a short account of
 * one conversion, reportText a longer one. Both only read the report and build their string line
 * by line, each line ended by "\n". They share the helpers ahead of them, which choose singular or
 * plural and work out decimals in whole numbers, without floating point. Many lines appear only
 * when their value is not zero, so the number of lines varies.
 */
#include "converter/Summary.h"

#include "support/StrTools.h"

#include <algorithm>
#include <cstdint>

namespace converter {

namespace {

// "1 note", "2 notes".
std::string counted(std::int32_t count, std::string_view one, std::string_view many) {
    // Only 1 takes the singular, so an empty count reads "0 notes".
    return support::toString(count) + " " + std::string(count == 1 ? one : many);
}

// Appends the line "<count> <noun><rest>" when count is not 0: a counter that never happened says
// nothing worth a line.
void countLine(std::string& text, std::int32_t count, std::string_view one, std::string_view many,
               std::string_view rest) {
    // rest brings its own leading space, as none is put between it and the noun.
    if (count != 0) text += counted(count, one, many) + std::string(rest) + "\n";
}

// The share as a percentage with one decimal, rounded to the nearest tenth: 2 of 3 gives (2000 +
// 1) / 3 = 667, "66.7%". A whole of 0 gives "100.0%", so a file without notes counts as fully
// placed. part must not be negative, as both digits groups would then carry a sign.
std::string permilleText(std::int64_t part, std::int64_t whole) {
    const std::int64_t tenths = whole > 0 ? (part * 1000 + whole / 2) / whole : 1000;
    return support::toString(static_cast<std::int32_t>(tenths / 10)) + "." +
           support::toString(static_cast<std::int32_t>(tenths % 10)) + "%";
}

// part / whole with one decimal, rounded half away from zero.
std::string tenthsText(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return "0.0";
    const std::int64_t magnitude = part < 0 ? -part : part;
    // The quotient counts tenths, so callers pass a part ten times as large or a whole ten times
    // smaller: 400 microseconds over 100 gives 4, written "0.4" milliseconds.
    const std::int64_t tenths = (magnitude + whole / 2) / whole;
    // The sign is left out when the value rounds to zero, so that "-0.0" is not written.
    return std::string(part < 0 && tenths > 0 ? "-" : "") + support::toString(static_cast<std::int32_t>(tenths / 10)) + "." +
           support::toString(static_cast<std::int32_t>(tenths % 10));
}

// "11 ms" in whole milliseconds; "0.4 ms" below one.
std::string millisecondsText(std::int32_t micros) {
    // The unrounded value picks the form: 10600 gives "11 ms", while 999 still takes the decimal
    // form and reads "1.0 ms".
    if (micros >= 1000) return support::toString((micros + 500) / 1000) + " ms";
    return tenthsText(micros, 100) + " ms";
}

}  // namespace

std::string summaryText(const ArrangeReport& r, std::string_view input, std::string_view output) {
    using support::toString;
    // Notes struck again at the loop start come off the sum, so that they don't count towards the
    // notes read; the result stays at 0 or above.
    const std::int32_t placed = std::max(0, r.melodyPlaced + r.drumsPlaced - r.struckAgain);
    // Tenths of a beat per minute, rounded: 500000 microseconds per quarter note give 1200,
    // written "120.0". Without a positive quarter length it reads "0.0".
    const std::int32_t bpmTenths =
        r.quarterMicros > 0 ? static_cast<std::int32_t>((600000000LL + r.quarterMicros / 2) / r.quarterMicros) : 0;
    std::string text = std::string(input) + " -> " + std::string(output) + ": " + toString(placed) + " of " +
                       counted(r.notesRead, "note", "notes") + " placed (" + permilleText(placed, r.notesRead) + ")\n";
    text += "Grid: " + counted(r.stepsPerBeat, "step", "steps") + " per quarter note, " + toString(r.waitMs) +
            " ms per step (" + toString(bpmTenths / 10) + "." + toString(bpmTenths % 10) + " bpm); bars of " +
            counted(r.barBeats, "beat", "beats") + ", " + counted(r.signatureSteps, "step", "steps") +
            " per beat\n";
    // 0 stands for no grid to suggest.
    if (r.easierGrid > 0)
        text += "--steps-per-beat " + toString(r.easierGrid) + " gives an easier grid, with notes " +
                millisecondsText(r.easierErrorMicros) + " from their time on average\n";
    text += "Loop: " + r.loopPlace + "\n";
    // One line holds both counts, so either may read "0 notes" here when the other is above 0.
    if (r.movedOver + r.thinned > 0)
        text += "Tracks over 4096 events: " + counted(r.movedOver, "note", "notes") + " moved to an empty track, " +
                counted(r.thinned, "note", "notes") + " left out\n";
    return text;
}

// An all-zero report still gives three lines, for the faithful notes, the main tempo and the loop;
// the others depend on their values.
std::string reportText(const ArrangeReport& r) {
    using support::toString;
    std::string text;
    // This count still includes the notes struck again, so the melody and drum lines can add up to
    // more than the placed count of summaryText.
    countLine(text, r.melodyPlaced, "melody note", "melody notes", " placed");
    countLine(text, r.drumsPlaced, "drum note", "drum notes", " placed");
    text += counted(r.faithful, "note", "notes") + " (" + permilleText(r.faithful, r.notesRead) +
            ") at their time with their own pitch\n";
    // The value is in permille already, so a whole of 1000 leaves it unchanged: 987 reads "98.7%".
    text += "Main tempo in force for " + permilleText(r.tempoSharePermille, 1000) + " of the song\n";
    countLine(text, r.tempoChanges, "tempo change", "tempo changes", " after the first tempo");
    text += "Loop from step " + toString(r.loopStart) + " to step " + toString(r.loopEnd) + "\n";
    countLine(text, r.struckAgain, "melody note", "melody notes", " struck again at the loop start");
    countLine(text, r.cutAtLoopEnd, "note", "notes", " cut at the loop end");
    countLine(text, r.afterLoop, "note", "notes", " left out: they start at or after the loop end");
    countLine(text, r.movedOver, "note", "notes", " moved to an empty track: theirs held over 4096 events");
    countLine(text, r.thinned, "note", "notes", " left out, the quietest first: their track held over 4096 events");
    countLine(text, r.droppedDoublings, "note", "notes", " dropped: the same key at the same step as a kept note");
    countLine(text, r.droppedCrowded, "note", "notes", " dropped: beyond eight melody notes at one step");
    countLine(text, r.droppedDrums, "drum note", "drum notes",
              " dropped: a second sound of one drum group at one step");
    countLine(text, r.movedByOctaves, "note", "notes", " moved by octaves into keys 0 to 95");
    countLine(text, r.capped, "note", "notes", " capped at 255 steps");
    countLine(text, r.carried, "melody note", "melody notes", " over 255 steps carried on to their end by further notes at their key");
    countLine(text, r.carryNotes, "note", "notes", " added to carry them on");
    countLine(text, r.cutShort, "note", "notes", " cut short by a later note on their track");
    countLine(text, r.zeroLength, "zero-length note", "zero-length notes", " given one step");
    countLine(text, r.neverEnded, "never-ended note", "never-ended notes", " ended at the end of the file");
    countLine(text, r.otherInstrument, "melody note", "melody notes", " on a track with another program's wave");
    // Drift can go either way, so the test is for not 0. Ten times the drift over the step length
    // gives tenths of a step: -30 ms at 128 ms per step is (300 + 64) / 128 = 2, written "-0.2
    // steps (-30 ms)". The 10LL makes the product 64 bits wide.
    if (r.driftMs != 0)
        text += "Tempo rounding: the steps run " + tenthsText(r.driftMs * 10LL, r.waitMs) + " steps (" +
                toString(r.driftMs) + " ms) from the beats by the end; notes keep their real time\n";
    // A hundred microseconds make a tenth of a millisecond: 1234 reads "1.2 ms", and an error
    // below 50 still gets its line, as "0.0 ms".
    if (r.startErrorMicros != 0)
        text += "Note starts lie " + tenthsText(r.startErrorMicros, 100) + " ms from their steps on average\n";
    countLine(text, r.heldByPedal, "note", "notes", " held on by the sustain pedal");
    countLine(text, r.endedEarly, "melody note", "melody notes", " ended where their instrument has died away");
    countLine(text, r.heldOn, "melody note", "melody notes", " held on after their end, as their instrument sounds on");
    countLine(text, r.piTracks, "melody track", "melody tracks", " with the pi flag");
    // Plurals like this one are why countLine takes both forms of the noun instead of adding an
    // "s".
    countLine(text, r.stepEntries, "entry", "entries", " changing the volume or panning of a sounding note");
    countLine(text, r.envelopes, "melody note", "melody notes", " falling as their instrument dies away");
    countLine(text, r.thinnedTracks, "track", "tracks", " following those changes more coarsely to stay within 4096 events");
    countLine(text, r.bentNotes, "bent note", "bent notes", " followed as runs of notes");
    countLine(text, r.bendNotes, "note", "notes", " added to follow bends");
    countLine(text, r.bendsLeftOut, "bent note", "bent notes", " left unbent: their track would pass 4096 notes");
    return text;
}

}  // namespace converter
