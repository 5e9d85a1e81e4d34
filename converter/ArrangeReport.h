#pragma once
// What an arrangement did, counted by the arranger's parts as they place the notes.

#include <cstdint>
#include <string>

namespace converter {

// What an arrangement did, for the summary printed to the user. Counts are notes.
struct ArrangeReport {
    std::int32_t notesRead = 0;          // note-ons with a velocity above 0, every channel
    std::int32_t melodyPlaced = 0;
    std::int32_t drumsPlaced = 0;
    std::int32_t faithful = 0;           // placed at the nearest step with their own sounding pitch
    std::int32_t droppedDoublings = 0;   // same key at the same step as a kept note
    std::int32_t droppedCrowded = 0;     // beyond the eight melody tracks at one step
    std::int32_t droppedDrums = 0;       // a second sound of one drum group at the same step
    std::int32_t movedByOctaves = 0;     // keys outside 0..95 moved by whole octaves
    std::int32_t capped = 0;             // longer than 255 steps, cut to 255
    std::int32_t cutShort = 0;           // shortened where a later note took their track
    std::int32_t otherInstrument = 0;    // melody notes on a track whose wave is not their program's
    std::int32_t zeroLength = 0;         // ended at the tick they began: given one step
    std::int32_t neverEnded = 0;         // still sounding at the end of the file: ended there
    std::int32_t stepsPerBeat = 0;       // steps per quarter note
    std::int32_t waitMs = 0;             // the song's "Tempo": milliseconds per step
    std::int32_t quarterMicros = 0;      // the tempo the wait comes from, microseconds per quarter
    std::int32_t tempoSharePermille = 0; // share of the song's duration in that tempo, 0..1000
    std::int32_t tempoChanges = 0;       // tempo events after the first one
    std::int32_t barBeats = 0;           // beats per bar: "TimeSignature = barBeats/signatureSteps"
    std::int32_t signatureSteps = 0;     // steps per beat of the bar
    std::int32_t loopStart = 0;          // loop start in steps
    std::int32_t loopEnd = 0;            // loop end in steps
    std::int32_t struckAgain = 0;        // melody notes sounding across the loop start: struck again there
    std::int32_t cutAtLoopEnd = 0;       // notes sounding past the loop end: cut there
    std::int32_t afterLoop = 0;          // notes starting at or after the loop end: left out
    std::int32_t movedOver = 0;          // notes moved to an empty track: theirs was over 4,096 events
    std::int32_t thinned = 0;            // notes left out: their track was over 4,096 events
    std::string loopPlace;               // "bar 9 to bar 41 (loopStart/loopEnd markers)"
    std::string loopNote;                // a loop mark that could not be used, or ""
    std::string problem;                 // a loop asked for that the song cannot have, or ""
    std::int32_t driftMs = 0;            // how far the rounded wait's steps run from the beats of
                                         // the main tempo by the end of the last note (+ = later)
    std::int32_t startErrorMicros = 0;   // mean distance of the notes' starts from their steps
    std::int32_t heldByPedal = 0;        // released while the sustain pedal was down: sounded on
    std::int32_t endedEarly = 0;         // melody notes of a decaying family cut to its sounding time
    std::int32_t carried = 0;            // melody notes over 255 steps carried on by further notes at their key
    std::int32_t carryNotes = 0;         // notes that carrying added
    std::int32_t heldOn = 0;             // melody notes held on after their end, as their instrument sounds on
    std::int32_t piTracks = 0;           // melody tracks with the pi flag
    std::int32_t stepEntries = 0;        // events that change a sounding note's volume or panning
    std::int32_t envelopes = 0;          // melody notes given the fall of their instrument
    std::int32_t thinnedTracks = 0;      // tracks whose changes were followed more coarsely to fit
    std::int32_t bentNotes = 0;          // melody notes played as a run of notes along their bend
    std::int32_t bendNotes = 0;          // notes those runs added
    std::int32_t bendsLeftOut = 0;       // bent notes kept unbent: their track would hold too many notes
    std::int32_t easierGrid = 0;         // a coarser grid to suggest when the one chosen is fine; 0 = none
    std::int32_t easierErrorMicros = 0;  // the mean distance of the notes' starts from its steps
};

}  // namespace converter
