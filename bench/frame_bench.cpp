// Per-frame cost of the show's heaviest frames, with the real renderer under a headless GL
// context (SDL offscreen driver, Mesa llvmpipe on machines without a GPU).
//   Scene/...: the show's own CPU: scene code and building the batch's vertex data. The batch
//              is discarded unflushed, so none of the driver's time is counted.
//   Frame/...: the whole frame as the show draws it, up to glFinish: scene, upload, driver.
#include "platform/desktop/renderer.h"
#include "platform/platform.h"
#include "road/neon_road.h"
#include "show_frame.h"
#include "show_state.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace {

constexpr int FRAMES_PER_SECOND = 60;

// Brings the show state to show time t as a steady 60 fps run would.
void ReachShowTime(float t)
{
    InitShowState();
    ReplayShowTo((int)(t * FRAMES_PER_SECOND), FRAMES_PER_SECOND);
}

void DiscardBatch(void)
{
    batch.vertexCount = 0;
    batch.commandCount = 0;
}

void SceneRoad(benchmark::State &state)
{
    const float t = 20.0f;
    ReachShowTime(t);
    for (auto _ : state) {
        UpdateShowState(t, 1.0f / FRAMES_PER_SECOND);
        DrawNeonRoad(t);
        benchmark::DoNotOptimize(batch.vertexCount);
        DiscardBatch();
    }
}

void FrameRoad(benchmark::State &state)
{
    const float t = 20.0f;
    ReachShowTime(t);
    for (auto _ : state) {
        UpdateShowState(t, 1.0f / FRAMES_PER_SECOND);
        DrawShowFrame(t);
        glFinish();
    }
}

}  // namespace

BENCHMARK(SceneRoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameRoad)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(1920, 1080, "Quillon Demo benchmark");
    if (!IsWindowReady()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseWindow();
    return 0;
}
