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

#include <cstring>
#include <string>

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

void WindowSeek(benchmark::State &state, int frame, bool exact)
{
    SetWindowFramesExact(exact);
    for (auto _ : state) {
        ReplayToFrame(frame, true);
        glFinish();
    }
    SetWindowFramesExact(false);
}

// Show times and the frames they land on: the sections' middles, and one frame before a
// snapshot (the longest replay a seek can need).
struct Target { const char *name; int frame; };
const Target SEEKS[] = { { "5", 300 }, { "50", 3000 }, { "100", 6000 }, { "136", 8160 } };
const Target WORST_SEEKS[] = { { "SeekWorst49_98", 2999 }, { "SeekWorst119_98", 7199 }, { "SeekWorst135_98", 8159 } };
const Target FULL_REPLAYS[] = { { "5", 300 }, { "136", 8160 } };

void RegisterOffscreen(void)
{
    for (const Target &target : SEEKS) benchmark::RegisterBenchmark((std::string("Seek/") + target.name).c_str(), Seek, target.frame);
    for (const Target &target : WORST_SEEKS) benchmark::RegisterBenchmark((std::string("Seek/") + target.name).c_str(), Seek, target.frame);
    for (const Target &target : FULL_REPLAYS) {
        benchmark::RegisterBenchmark((std::string("FullReplay/") + target.name).c_str(), FullReplay, target.frame);
    }
}

void RegisterWindow(void)
{
    for (const Target &target : SEEKS) {
        for (bool exact : { true, false }) {
            const std::string name = std::string("WindowSeek/") + (exact ? "exact/" : "direct/") + target.name;
            benchmark::RegisterBenchmark(name.c_str(), WindowSeek, target.frame, exact);
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (!window) SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(1920, 1080, "Quillon Demo benchmark");
    if (!IsWindowReady()) return 1;
    TakeShowSnapshots();
    if (window) RegisterWindow();
    else RegisterOffscreen();
    benchmark::SetDefaultTimeUnit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseWindow();
    return 0;
}
