// Per-frame cost of the show's heaviest frames, with the real renderer under a headless GL
// context (SDL offscreen driver, Mesa llvmpipe on machines without a GPU), at 1920x1080.
//   Scene/...: the show's own CPU: the frame's scene code and building the batch's vertex data.
//              The batch is discarded unflushed, so none of the driver's time is counted.
//   Frame/...: the whole frame as the show draws it, up to glFinish: scenes, upload, driver;
//              all_threads_cpu_ms adds up the CPU time of every thread, the driver's included.
// QUILLON_RENDERER=plain times the renderer that draws every shape as submitted, for comparison.
#include "overlays/starfield.h"
#include "overlays/texts.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"
#include "road/neon_road.h"
#include "road/skyline.h"
#include "road/spiral_arcs.h"
#include "road/sun.h"
#include "show_frame.h"
#include "show_state.h"
#include "tunnel/cube_tunnel.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <ctime>

namespace {

constexpr int FRAMES_PER_SECOND = 60;

// Brings the show to show time t as a steady 60 fps run would.
void ReachShowTime(float t)
{
    InitShowState();
    InitShowLayouts();
    burstParticles.clear();
    const int lastFrame = (int)(t * FRAMES_PER_SECOND);
    ReplayShow(ShowReplay{ FRAMES_PER_SECOND, lastFrame, lastFrame, nullptr, nullptr });
}

void DiscardBatch(void)
{
    batch.vertexCount = 0;
    batch.commandCount = 0;
}

// The draws of a road frame, of a tunnel frame and of a burst frame, as the show composes them.
void RoadScenes(float t)
{
    DrawNeonRoad(t);
    DrawSkyline(t);
    DrawSpiralArcs(t);
    DrawStarfield(t);
    DrawSun(t);
}

void TunnelScenes(float t)
{
    DrawCubeTunnel(t);
    DrawStarfield(t);
}

void BurstScenes(float t)
{
    DrawTunnelBurst(t);
    DrawStarfield(t);
    DrawClosingText();
}

void Scene(benchmark::State &state, void (*Scenes)(float), float t)
{
    ReachShowTime(t);
    for (auto _ : state) {
        UpdateShowState(t, 1.0f / FRAMES_PER_SECOND);
        Scenes(t);
        benchmark::DoNotOptimize(batch.vertexCount);
        DiscardBatch();
    }
}

// CPU time of every thread of the process: llvmpipe rasterises on threads of its own, so on a
// shared machine this says more about the work than the wall-clock time does.
double ProcessCpuSeconds(void)
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void Frame(benchmark::State &state, float t)
{
    ReachShowTime(t);
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        UpdateShowState(t, 1.0f / FRAMES_PER_SECOND);
        DrawShowFrame(t);
        glFinish();
    }
    state.counters["all_threads_cpu_ms"] =
        benchmark::Counter((ProcessCpuSeconds() - cpuStart) * 1e3 / (double)state.iterations());
}

}  // namespace

// The show's own CPU: the road at 20 s; the skyline frame at 30 s, the heaviest of the road
// half; the tunnel at 120 s (1,120 cubes); the burst with the closing text at 131 s.
BENCHMARK_CAPTURE(Scene, Road20, RoadScenes, 20.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scene, Skyline30, RoadScenes, 30.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scene, Tunnel120, TunnelScenes, 120.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Scene, Burst131, BurstScenes, 131.0f)->Unit(benchmark::kMicrosecond);

// Whole frames, one of each kind the show draws: the title card, the road, the skyline with the
// sun, the petals, the spiral arcs, the sun's glow growing, the flash's peak, the tunnel, the
// burst under the closing text.
BENCHMARK_CAPTURE(Frame, Title0, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Road20, 20.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Skyline30, 30.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Petals50, 50.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Arcs75, 75.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Glow93_25, 93.25f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Flash96_75, 96.75f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Tunnel120, 120.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, Burst131, 131.0f)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(1920, 1080, "Quillon Demo benchmark");
    if (!IsWindowReady()) return 1;
    SetRandomSeed(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseWindow();
    return 0;
}
