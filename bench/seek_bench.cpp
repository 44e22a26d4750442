// Seek latency of the live show at 1920x1080 on the real renderer (SDL offscreen driver; Mesa
// llvmpipe on machines without a GPU): from the key's action to the target's frame finished
// (glFinish), the replay from the nearest snapshot included.
//   Seek/T:       a seek to show time T, as the live show does it.
//   SeekWorst/T:  a target one frame before a snapshot, the longest replay a seek can need.
//   FullReplay/T: the same frame by the replay from the seed, as --shot draws it, for comparison.
#include "main_loop.h"
#include "platform/platform.h"
#include "show_seek.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

namespace {

void Seek(benchmark::State &state, int frame)
{
    for (auto _ : state) {
        ReplayToFrame(frame, true);
        glFinish();
    }
    state.counters["steps"] = (double)(frame % SNAPSHOT_INTERVAL_FRAMES);
}

void FullReplay(benchmark::State &state, int frame)
{
    for (auto _ : state) {
        ReplayShotFrame(ShowFrameTime(frame));
        glFinish();
    }
}

}  // namespace

BENCHMARK_CAPTURE(Seek, 5, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, 50, 3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, 100, 6000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, 136, 8160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, SeekWorst49_98, 2999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, SeekWorst119_98, 7199)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Seek, SeekWorst135_98, 8159)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullReplay, 5, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullReplay, 136, 8160)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(1920, 1080, "Quillon Demo benchmark");
    if (!IsWindowReady()) return 1;
    TakeShowSnapshots();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseWindow();
    return 0;
}
