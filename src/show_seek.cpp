// Snapshots of the fixed-step replay, and seeking from them. A snapshot holds everything a frame
// leaves to the next: the show state, the petals, GetRandomValue's generator (petal respawns) and
// the burst's particles. The stars are a layout of the screen size and the spiral arcs' tables are
// constant, so neither is kept.
#include "show_seek.h"

#include "overlays/starfield.h"
#include "platform/platform.h"
#include "road/petals.h"
#include "show_frame.h"
#include "show_state.h"
#include "tunnel/cube_tunnel.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct ShowSnapshot {
    int frame;  // the first frame not yet stepped
    ShowState state;
    RandomState random;
    std::vector<Petal> petals;
};

static std::vector<ShowSnapshot> snapshots;
static std::vector<BurstParticle> snapshotBurst;  // the replay's burst, shared by later snapshots

int LastShowFrame(void)
{
    return (int)lround((double)SHOW_LENGTH_SECONDS * SHOT_FRAMES_PER_SECOND) - 1;
}

int ShowFrameAt(double seconds)
{
    const double frame = std::round(seconds * SHOT_FRAMES_PER_SECOND);
    if (!(frame > 0.0)) return 0;  // NaN too
    return (int)std::min(frame, (double)LastShowFrame());
}

float ShowFrameTime(int frame)
{
    return (float)frame / (float)SHOT_FRAMES_PER_SECOND;
}

void ResetShowToSeed(void)
{
    SetRandomSeed(SHOT_RANDOM_SEED);
    InitShowState();
    InitShowLayouts();
    burstParticles.clear();
}

static void Step(int firstFrame, int lastFrame, int firstDrawnFrame)
{
    ReplayShow(ShowReplay{ SHOT_FRAMES_PER_SECOND, firstDrawnFrame, lastFrame, nullptr, nullptr, firstFrame });
}

void TakeShowSnapshots(void)
{
    const int lastFrame = LastShowFrame();
    snapshots.clear();
    snapshots.reserve((size_t)(lastFrame / SNAPSHOT_INTERVAL_FRAMES + 1));
    ResetShowToSeed();
    for (int frame = 0; frame <= lastFrame; frame += SNAPSHOT_INTERVAL_FRAMES) {
        snapshots.push_back(ShowSnapshot{ frame, showState, GetRandomState(), petals });
        const int last = std::min(frame + SNAPSHOT_INTERVAL_FRAMES - 1, lastFrame);
        Step(frame, last, last + 1);
    }
    snapshotBurst = burstParticles;
    ResetShowToSeed();
    SetFixedFrameTime(0.0f);  // the live show that follows measures its frames
}

static int Restore(int frame)
{
    if (snapshots.empty() || frame < 0) {
        ResetShowToSeed();
        return 0;
    }
    const size_t index = std::min((size_t)(frame / SNAPSHOT_INTERVAL_FRAMES), snapshots.size() - 1);
    const ShowSnapshot *nearest = &snapshots[index];
    showState = nearest->state;
    SetRandomState(nearest->random);
    petals = nearest->petals;  // same size: copied in place
    if (showState.burstTriggered) burstParticles = snapshotBurst;
    else burstParticles.clear();
    InitStarfield();  // for the screen as it is now, as --shot lays them out for its size
    return nearest->frame;
}

void ReplayToFrame(int frame, bool draw)
{
    const int from = Restore(frame);
    if (draw) Step(from, frame, frame);
    else if (frame > from) Step(from, frame - 1, frame);
}
