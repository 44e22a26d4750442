// The default track's synthesis: the whole track (and how many times faster than it plays), and
// the first block a player waits for before the music can start.
#include "track_render.h"

#include <benchmark/benchmark.h>

#include <vector>

static void WholeTrack(benchmark::State &state)
{
    std::vector<int16_t> pcm(TrackFrames() * TRACK_CHANNELS);
    for (auto _ : state) {
        TrackSynth synth;
        StartTrack(synth);
        for (size_t made = 0; made < synth.frames;) {
            made += MakeTrack(synth, pcm.data() + made * TRACK_CHANNELS, 4096);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    const double seconds = (double)TrackFrames() / TRACK_RATE;
    state.counters["times_real_time"] = benchmark::Counter(seconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(WholeTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

static void FirstBlock(benchmark::State &state)
{
    std::vector<int16_t> pcm(4096 * TRACK_CHANNELS);
    for (auto _ : state) {
        TrackSynth synth;
        StartTrack(synth);
        MakeTrack(synth, pcm.data(), 4096);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(FirstBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
