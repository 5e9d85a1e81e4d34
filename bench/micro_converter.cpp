// Micro benchmarks of the converter's hot paths: reading the listing file, tokenising and
// scanning it (Midi::fromString), normalising note lengths, and writing the song text.

#include "bench/inputs.h"
#include "converter/Midi.h"
#include "converter/MidiTrack.h"
#include "support/fileio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t tracksPerListing = 4;

// Keeps the text of the last size asked for, because the library may call a benchmark function
// several times while it settles the iteration count. The reference returned is to one shared
// string: a call with another size overwrites it, so a benchmark must not hold two sizes at once.
const std::string& listing(std::int64_t pairs)
{
    static std::int64_t madeFor = -1;
    static std::string text;
    if (madeFor != pairs) {
        text = bench::makeListing(static_cast<std::uint64_t>(pairs), tracksPerListing, "\n");
        madeFor = pairs;
    }
    return text;
}

void fileToStrListing(benchmark::State& state)
{
    const std::string& text = listing(state.range(0));
    std::string name = "/tmp/micro_converter.XXXXXX";
    // mkstemp puts the real name in place of the X's, so the string must be writable, and later
    // uses of name mean the created file.
    const int fd = mkstemp(name.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("cannot write a temporary file");
        return;
    }
    close(fd);
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::fileToStr(name));
    }
    std::remove(name.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void midiFromString(benchmark::State& state)
{
    const std::string& text = listing(state.range(0));
    for (auto _ : state) {
        // A new Midi each time, so nothing read earlier is carried over; building and destroying
        // it is part of the measured time.
        converter::Midi midi;
        midi.fromString(text);
        benchmark::DoNotOptimize(midi);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// One channel track of `entries` notes and rests in listing ticks, as the scan leaves it.
converter::MidiTrack ticksTrack(std::int64_t entries)
{
    converter::MidiTrack track;
    std::int32_t time = 0;
    for (std::int64_t i = 0; i < entries; ++i) {
        const auto chan = static_cast<std::int32_t>(i % 8);
        // i % 8 picks both the channel and the length, so the notes of one channel are all equally
        // long: 480 ticks on channel 3.
        const auto length = static_cast<std::int32_t>(120 * (1 + i % 8));
        if (i % 5 == 0) {
            track.addToChannel(chan, converter::Note(0, 240, -1, true));
        } else {
            track.addToChannel(chan, converter::Note(static_cast<std::int32_t>(36 + i % 48), length, time, false));
        }
        // 32 bits suffice here: 100,000 entries average 540 ticks and end at 54,000,000.
        time += length;
    }
    return track;
}

void normaliseLengths(benchmark::State& state)
{
    const converter::MidiTrack original = ticksTrack(state.range(0));
    for (auto _ : state) {
        // The copy is made with the clock stopped, so that the two length passes count and the
        // copying does not. Its destruction at the end of the body is still timed.
        state.PauseTiming();
        converter::MidiTrack track = original;
        state.ResumeTiming();
        track.changeNoteLengths();
        track.changeNoteLengthsAgain();
        benchmark::DoNotOptimize(track);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void noteOffMatching(benchmark::State& state)
{
    // The scan on a listing whose note-offs find no note of their pitch: each one looks through
    // its channel, so this shows whether that lookup grows with the channel.
    const std::string text = bench::makeUnmatchedListing(static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state) {
        converter::Midi midi;
        midi.fromString(text);
        benchmark::DoNotOptimize(midi);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void songTextOfTracks(benchmark::State& state)
{
    converter::Midi midi;
    midi.fromString(listing(state.range(0)));
    const std::vector<converter::MidiTrack> tracks = midi.getTracks();
    // Carries the text's size out of the loop, so the rate counts bytes of song text written, not
    // of listing read.
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string song = converter::songText(tracks);
        size = song.size();
        benchmark::DoNotOptimize(song);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

}  // namespace

BENCHMARK(fileToStrListing)->Arg(100000)->Unit(benchmark::kMillisecond);
// The 100,000-pair text cached by the benchmark above is replaced for 10,000 pairs and then built
// again, each time before the timed loop.
BENCHMARK(midiFromString)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(normaliseLengths)->Arg(100000)->Unit(benchmark::kMillisecond);
// Each size doubles the last, so linear growth doubles the time per step and quadratic growth
// quadruples it; Complexity() fits the curve.
BENCHMARK(noteOffMatching)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(songTextOfTracks)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
