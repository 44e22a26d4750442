// The cube tunnel and its burst through the recording implementation: the ring window, cube
// positions and colours, and the capture that freezes this frame's tunnel into particles.
#include "tunnel/cube_tunnel.h"
#include "show_state.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Draws the tunnel at chosen distances and times and reads the cubes back from the recorder, so
// placing and colouring are checked as numbers. Calls come ring by ring, 40 rings of 28 cubes, so
// call i is cube i % 28 of the window's ring i / 28. The recorder, the show state and the
// particles are process-wide, and StartTunnel resets them before a test draws. A burst is drawn
// from captured particles, so its tests capture before they draw.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The fields are set after InitShowState so that the test's values stand. The particles live
// outside showState and are emptied separately, or a burst captured by an earlier test would still
// be there to draw.
void StartTunnel(float tunnelDistance, float swayAmount)
{
    ResetRecorder();
    InitShowState();
    burstParticles.clear();
    showState.tunnelMode = true;
    showState.tunnelDistance = tunnelDistance;
    showState.swayAmount = swayAmount;
}

TEST(CubeTunnel, RingWindowStartsAtTheRingLevelWithTheCamera)
{
    // The first ring is the distance divided by 3, cut to a whole number: 2.99 stays at ring 0,
    // 3.0 moves to ring 1, and 270.4 gives ring 90 at z = 270, just behind the camera.
    struct Case { float distance; int firstRing; } cases[] = { { 0.0f, 0 }, { 2.99f, 0 }, { 3.0f, 1 }, { 270.4f, 90 } };
    for (const Case &c : cases) {
        StartTunnel(c.distance, 0.0f);
        DrawCubeTunnel(100.0f);
        const std::vector<RecordedCall> &calls = RecordedCalls();
        ASSERT_EQ(calls.size(), 1120u);
        EXPECT_EQ(calls.front().v[0].z, 3.0f * (float)c.firstRing) << c.distance;
        EXPECT_EQ(calls.back().v[0].z, 3.0f * (float)(c.firstRing + 39)) << c.distance;
        for (size_t i = 0; i < calls.size(); i++) {
            EXPECT_EQ(calls[i].v[0].z, 3.0f * (float)(c.firstRing + (int)(i / 28)));
            EXPECT_EQ(calls[i].size[0], 0.75f);
            EXPECT_EQ(calls[i].size[1], 0.75f);
            EXPECT_EQ(calls[i].size[2], 0.75f);
            EXPECT_EQ(calls[i].color.a, 255);
        }
    }
}

TEST(CubeTunnel, StraightRingsBeforeTheWander)
{
    StartTunnel(0.0f, 0.0f);
    DrawCubeTunnel(100.0f);
    const std::vector<RecordedCall> &calls = RecordedCalls();
    for (int r = 0; r < 40; r++) {
        // Cube 0 sits at angle 0, where the result is exact. Cube 7 is a quarter turn on, where a
        // float cosine is not quite zero, hence the tolerance.
        const RecordedCall &cube0 = calls[(size_t)r * 28];
        const RecordedCall &cube7 = calls[(size_t)r * 28 + 7];
        EXPECT_EQ(cube0.v[0].x, 4.5f);
        EXPECT_EQ(cube0.v[0].y, 0.0f);
        EXPECT_NEAR(cube7.v[0].x, 0.0f, 1e-5f);
        EXPECT_NEAR(cube7.v[0].y, 4.5f, 1e-5f);
    }
}

TEST(CubeTunnel, RainbowColours)
{
    EXPECT_TRUE(SameColor(TunnelCubeColor(100.0f), Color{ 63, 254, 87, 255 }));
    StartTunnel(0.0f, 0.0f);
    DrawCubeTunnel(100.0f);
    const std::vector<RecordedCall> &calls = RecordedCalls();
    // Cube j of ring r has phase (0.2 j + t) + 0.4 r; the colour does not close around a ring.
    EXPECT_TRUE(SameColor(calls[28 * 3 + 5].color, TunnelCubeColor(((float)5 * 0.2f + 100.0f) + (float)3 * 0.4f)));
    // Along a ring the phase grows by 0.2 a cube, so cube 27 is 5.4 ahead of its neighbour, cube
    // 0, and a visible seam is expected.
    EXPECT_FALSE(SameColor(calls[27].color, calls[0].color));
}

TEST(CubeTunnel, RingsFollowTheWanderingLine)
{
    // 150 is a multiple of the ring spacing, so the first ring lies at z = 150 exactly and takes
    // the path offset for that distance.
    StartTunnel(150.0f, 1.0f);
    DrawCubeTunnel(120.0f);
    const RecordedCall &cube0 = RecordedCalls()[0];
    Vector2 offset = TunnelPathOffset(150.0f);
    EXPECT_EQ(cube0.v[0].x, 4.5f + offset.x);
    EXPECT_EQ(cube0.v[0].y, 0.0f + offset.y);
}

// Every cube of every frame of a tunnel run, at the distances a run reaches, against the
// walk written out plainly: cosf and sinf of the cube's angle, TunnelCubeColor of its phase.
TEST(CubeTunnel, EveryCubeAsThePlainWalkPlacesAndColoursIt)
{
    for (int frame = 0; frame < 1800; frame++) {
        // 1800 frames at 60 a second cover 97.5 s to just under 127.5 s; 0.25 units a frame takes
        // the distance to 449.75.
        const float t = 97.5f + (float)frame / 60.0f;
        StartTunnel((float)frame * 0.25f, 1.0f);
        DrawCubeTunnel(t);
        const std::vector<RecordedCall> &calls = RecordedCalls();
        ASSERT_EQ(calls.size(), 1120u);
        const int firstRing = (int)(showState.tunnelDistance / 3.0f);
        int wrong = 0;
        for (size_t i = 0; i < calls.size(); i++) {
            const int r = firstRing + (int)(i / 28), j = (int)(i % 28);
            const float angle = (float)j * 0.22439948f;
            const Vector2 offset = TunnelPathOffset((float)r * 3.0f);
            // The grouping of the sum matters: float addition is not associative, and the colours
            // are compared for equality.
            const Color expected = TunnelCubeColor(((float)j * 0.2f + t) + (float)r * 0.4f);
            const bool placed = calls[i].v[0].x == cosf(angle) * 4.5f + offset.x && calls[i].v[0].y == sinf(angle) * 4.5f + offset.y;
            // Mismatches are counted so that a bad frame gives one message instead of up to 1120.
            if (!placed || !SameColor(calls[i].color, expected)) wrong++;
        }
        ASSERT_EQ(wrong, 0) << "frame " << frame << " at t " << t;
    }
}

TEST(CubeTunnel, CaptureFrameShowsExactlyThisFramesTunnel)
{
    StartTunnel(270.4f, 1.0f);
    DrawCubeTunnel(127.51f);
    // A copy, because the recorded calls are cleared before the burst is drawn.
    std::vector<RecordedCall> tunnel = RecordedCalls();
    ClearRecordedCalls();

    CaptureTunnelBurst(127.51f);
    EXPECT_TRUE(RecordedCalls().empty());  // the capture draws nothing
    EXPECT_TRUE(showState.burstTriggered);
    EXPECT_EQ(showState.burstStartTime, 127.51f);
    // Drawn at the capture time itself, so no time has passed and each particle must still be
    // exactly where its cube was.
    DrawTunnelBurst(127.51f);
    const std::vector<RecordedCall> &burst = RecordedCalls();
    ASSERT_EQ(burst.size(), tunnel.size());
    for (size_t i = 0; i < burst.size(); i++) {
        EXPECT_EQ(burst[i].v[0].x, tunnel[i].v[0].x) << i;
        EXPECT_EQ(burst[i].v[0].y, tunnel[i].v[0].y) << i;
        EXPECT_EQ(burst[i].v[0].z, tunnel[i].v[0].z) << i;
        EXPECT_TRUE(SameColor(burst[i].color, tunnel[i].color)) << i;
        EXPECT_EQ(burst[i].size[0], 0.75f);
    }
}

TEST(CubeTunnel, BurstParticlesFlyOutwardInTheirRingsPlane)
{
    StartTunnel(270.4f, 1.0f);
    CaptureTunnelBurst(127.5f);
    ASSERT_EQ(burstParticles.size(), 1120u);
    EXPECT_EQ(burstParticles[0].velocity.x, 10.0f);
    EXPECT_EQ(burstParticles[0].velocity.y, 0.0f);
    // Not zero: the float angle of cube 7 lies a hair past a quarter turn, so its cosine is about
    // -4.4e-8, times the speed of 10.
    EXPECT_NEAR(burstParticles[7].velocity.x, -4.4e-7f, 1e-7f);
    EXPECT_NEAR(burstParticles[7].velocity.y, 10.0f, 1e-5f);
    for (const BurstParticle &p : burstParticles) {
        EXPECT_EQ(p.velocity.z, 0.0f);
        EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.y), 10.0f, 1e-5f);
    }

    ClearRecordedCalls();
    DrawTunnelBurst(128.5f);
    const std::vector<RecordedCall> &calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 1120u);
    for (size_t i = 0; i < calls.size(); i++) {
        float z = calls[i].v[0].z;
        Vector2 line = TunnelPathOffset(z);
        EXPECT_EQ(z, burstParticles[i].position.z);
        // One second after the capture a particle is 4.5 + 10 * 1 = 14.5 from the path's centre at
        // its own z.
        EXPECT_NEAR(std::hypot(calls[i].v[0].x - line.x, calls[i].v[0].y - line.y), 14.5f, 1e-4f) << i;
    }
}

TEST(CubeTunnel, NoCaptureDrawsNoBurst)
{
    StartTunnel(100.0f, 0.0f);
    DrawTunnelBurst(120.0f);
    EXPECT_TRUE(RecordedCalls().empty());
}

}  // namespace
