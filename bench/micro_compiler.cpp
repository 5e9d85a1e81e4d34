// Micro benchmarks of the song compiler's hot paths: reading a song text (header keys and track
// blocks, Organya::fromString), reading one block's note lines (Organya::readTrack), and building
// the Organya file's bytes as hex text (Organya::toHex).

#include "bench/inputs.h"
#include "compiler/Organya.h"
#include "compiler/Track.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t blocks = 16;

// The song text of 16 blocks of range(0) lines as the compiler gets it from a file read in text
// mode: range(1) = 0 for a file with CR CR LF line ends (the converter's), which reads as CR LF;
// 1 for a file with CR LF line ends, which reads as LF.
std::string song(const benchmark::State& state)
{
    return bench::makeSong(blocks, static_cast<std::uint64_t>(state.range(0)), state.range(1) == 0 ? "\r\n" : "\n");
}

void songFromString(benchmark::State& state)
{
    const std::string text = song(state);
    for (auto _ : state) {
        compiler::Organya org;
        org.fromString(text);
        benchmark::DoNotOptimize(org);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void readOneTrack(benchmark::State& state)
{
    const std::string text = bench::makeSong(1, static_cast<std::uint64_t>(state.range(0)), "\r\n");  // as read from disk
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    const std::string_view block = std::string_view(text).substr(open + 1, close - open - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compiler::Organya::readTrack(block, compiler::Track(0)));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}

// Only the header settings: a song text without blocks, so the key lookup is all there is.
void headerKeys(benchmark::State& state)
{
    const std::string full = bench::makeSong(1, 1, "\r\n");
    const std::string header = full.substr(0, full.find('{'));
    for (auto _ : state) {
        compiler::Organya org;
        org.fromString(header);
        benchmark::DoNotOptimize(org);
    }
}

void organyaToHex(benchmark::State& state)
{
    compiler::Organya org;
    org.fromString(song(state));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string hex = org.toHex();
        size = hex.size();
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

}  // namespace

BENCHMARK(songFromString)->Args({625, 0})->Args({6250, 0})->Args({6250, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(readOneTrack)->Arg(62500)->Unit(benchmark::kMillisecond);
BENCHMARK(headerKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(organyaToHex)->Args({6250, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
