// Show timeline and camera: latches, travel speeds, sway, tunnel camera.
#include "show_state.h"

#include <gtest/gtest.h>

namespace {

// Speed at t, read from one frame of frame time 1 (a frame before it carries t's latches).
float SpeedAt(float t)
{
    // Latches survive from one update to the next, so each reading starts from a cleared state.
    // Otherwise a case at 97.5 s would leave the road standing still for an earlier time read
    // after it.
    InitShowState();
    showState.roadDistance = -100.0f;
    UpdateShowState(t, 1.0f);
    // The road distance falls as the show travels, and over a frame time of 1 the change equals
    // the speed: at 6 units a second it goes from -100 to -106, which gives 6.
    return -100.0f - showState.roadDistance;
}

// The other tests lean on these values: a call to InitShowState must clear all three latches as
// well as the distance.
TEST(ShowState, StartValues)
{
    InitShowState();
    EXPECT_FALSE(showState.tunnelMode);
    EXPECT_FALSE(showState.sunRisen);
    EXPECT_FALSE(showState.burstTriggered);
    EXPECT_EQ(showState.roadDistance, 0.0f);
    EXPECT_EQ(showState.camera.fovy, 60.0f);
    EXPECT_EQ(showState.camera.up.y, 1.0f);
    EXPECT_EQ(showState.camera.projection, CAMERA_PERSPECTIVE);
}

TEST(ShowState, RoadSpeedBySection)
{
    // The pairs close to each other pin the section borders. Two changes are ramps of 2 s read at
    // their middle: (6 + 24) / 2 = 15 at 38.5 s and (24 + 9) / 2 = 16.5 at 68.5 s.
    struct Case { float t; float speed; } cases[] = {
        { 0.0f, 0.0f }, { 7.49f, 0.0f }, { 7.5f, 6.0f }, { 37.49f, 6.0f }, { 37.5f, 6.0f },
        { 38.5f, 15.0f }, { 39.5f, 24.0f }, { 67.49f, 24.0f }, { 68.5f, 16.5f }, { 69.5f, 9.0f }, { 97.49f, 9.0f },
        { 97.5f, 0.0f },
    };
    for (const Case &c : cases) EXPECT_FLOAT_EQ(SpeedAt(c.t), c.speed) << "t = " << c.t;
}

TEST(ShowState, FirstFrameTimeZeroMovesNothing)
{
    InitShowState();
    // At 50 s the road runs at 24, so a distance of exactly 0 can only come from the frame time of
    // 0.
    UpdateShowState(50.0f, 0.0f);
    EXPECT_EQ(showState.roadDistance, 0.0f);
}

TEST(ShowState, SwayStartsAtRestAndEndsNearItsLimit)
{
    InitShowState();
    UpdateShowState(37.5f, 1.0f / 60.0f);
    EXPECT_EQ(showState.cameraSwayX, 0.0f);
    EXPECT_EQ(showState.cameraBobY, 0.0f);
    // One short update covers the jump of nearly 30 s, so the expected sway has to follow from the
    // show time and not from the number of frames. The time stays just below 67.5 s, where the
    // return to rest begins.
    UpdateShowState(67.4999f, 1.0f / 60.0f);
    EXPECT_NEAR(showState.cameraSwayX, -0.372f, 0.001f);
    EXPECT_NEAR(showState.cameraBobY, -0.024f, 0.001f);
    // Position and target share the same sway and bob, so the camera shifts without turning. Their
    // heights differ only by the rest values 2 and 1.
    EXPECT_EQ(showState.camera.position.x, showState.cameraSwayX);
    EXPECT_EQ(showState.camera.target.x, showState.cameraSwayX);
    EXPECT_FLOAT_EQ(showState.camera.position.y, showState.cameraBobY + 2.0f);
    EXPECT_FLOAT_EQ(showState.camera.target.y, showState.cameraBobY + 1.0f);
}

TEST(ShowState, ReturnToRestRemovesFractionLeft)
{
    InitShowState();
    // Values set by hand make the fractions easy to check. Here k is (t - 67.5) / 2, and the three
    // updates must stay in this order, since each works on what the one before it left.
    showState.cameraSwayX = 0.4f;
    showState.cameraBobY = 0.02f;
    UpdateShowState(67.5f, 1.0f / 60.0f);  // k = 0: unchanged
    EXPECT_EQ(showState.cameraSwayX, 0.4f);
    UpdateShowState(68.5f, 1.0f / 60.0f);  // k = 0.5: half of what is left
    EXPECT_FLOAT_EQ(showState.cameraSwayX, 0.2f);
    EXPECT_FLOAT_EQ(showState.cameraBobY, 0.01f);
    UpdateShowState(69.5f, 1.0f / 60.0f);  // k = 1: exactly at rest
    EXPECT_EQ(showState.cameraSwayX, 0.0f);
    EXPECT_EQ(showState.cameraBobY, 0.0f);
    EXPECT_EQ(showState.camera.position.x, 0.0f);
    EXPECT_EQ(showState.camera.position.y, 2.0f);
    EXPECT_EQ(showState.camera.position.z, 6.0f);
    EXPECT_EQ(showState.camera.target.y, 1.0f);
    EXPECT_EQ(showState.camera.target.z, 0.0f);
}

TEST(ShowState, LatchFrames)
{
    InitShowState();
    UpdateShowState(89.99f, 0.02f);
    EXPECT_FALSE(showState.sunRisen);
    UpdateShowState(90.0f, 0.02f);
    EXPECT_TRUE(showState.sunRisen);

    // Taken before the tunnel's first frame, because that frame must already leave the road where
    // it was.
    float roadBefore = showState.roadDistance;
    showState.tunnelDistance = 55.0f;  // reset by the latch
    UpdateShowState(97.5f, 0.02f);
    EXPECT_TRUE(showState.tunnelMode);
    EXPECT_EQ(showState.roadDistance, roadBefore);
    // The reset comes before the movement within the same frame: 9 * 0.02 = 0.18. Without the
    // reset it would be 55.18.
    EXPECT_FLOAT_EQ(showState.tunnelDistance, 9.0f * 0.02f);
    EXPECT_EQ(showState.swayAmount, 0.0f);
    float d = showState.tunnelDistance;
    EXPECT_EQ(showState.camera.position.x, 0.0f);
    EXPECT_EQ(showState.camera.position.y, 0.0f);
    EXPECT_EQ(showState.camera.position.z, d);
    EXPECT_EQ(showState.camera.target.z, d + 1.0f);
}

TEST(ShowState, LatchesHoldWhenShowTimeGoesBack)
{
    InitShowState();
    // A single update past both 90 s and 97.5 s sets both latches, with no frame drawn at either
    // time.
    UpdateShowState(98.0f, 0.02f);
    float road = showState.roadDistance;
    // At 10 s the road would normally move by 6 * 0.02 = 0.12. It stays put because tunnel mode
    // still holds, so going back in time needs a fresh state too.
    UpdateShowState(10.0f, 0.02f);
    EXPECT_TRUE(showState.tunnelMode);
    EXPECT_TRUE(showState.sunRisen);
    EXPECT_EQ(showState.roadDistance, road);
}

TEST(ShowState, TunnelWanderRamp)
{
    // The sway grows from 0 at 112.5 s to 1 at 117.5 s, so 115 s gives 2.5 / 5 = 0.5, and then it
    // stays at 1.
    struct Case { float t; float sway; } cases[] = {
        { 100.0f, 0.0f }, { 112.5f, 0.0f }, { 115.0f, 0.5f }, { 117.5f, 1.0f }, { 130.0f, 1.0f },
    };
    for (const Case &c : cases) {
        InitShowState();
        UpdateShowState(c.t, 0.02f);
        EXPECT_FLOAT_EQ(showState.swayAmount, c.sway) << "t = " << c.t;
    }
}

TEST(ShowState, TunnelPathOffset)
{
    InitShowState();
    Vector2 atRest = TunnelPathOffset(0.0f);
    EXPECT_EQ(atRest.x, 0.0f);
    EXPECT_EQ(atRest.y, 0.0f);
    // The path offset reads this shared value besides its argument, so the same distance 0 gives
    // no offset before this line and a height of 2 after it.
    showState.swayAmount = 1.0f;
    Vector2 full = TunnelPathOffset(0.0f);
    EXPECT_EQ(full.x, 0.0f);
    EXPECT_EQ(full.y, 2.0f);
}

TEST(ShowState, TunnelCameraFollowsThePath)
{
    InitShowState();
    // At 120 s the sway is full, so the path really bends. Before 112.5 s the offsets would be
    // zero and the comparisons below would show little.
    UpdateShowState(120.0f, 0.5f);
    float d = showState.tunnelDistance;
    Vector2 here = TunnelPathOffset(d);
    Vector2 ahead = TunnelPathOffset(d + 1.0f);
    EXPECT_EQ(showState.camera.position.x, here.x);
    EXPECT_EQ(showState.camera.position.y, here.y);
    EXPECT_EQ(showState.camera.target.x, ahead.x);
    EXPECT_EQ(showState.camera.target.y, ahead.y);
    EXPECT_EQ(showState.camera.target.z, d + 1.0f);
}

TEST(ShowState, SteadySixtyFramesPerSecondDistances)
{
    InitShowState();
    float road37 = 0.0f, road67 = 0.0f, roadAtTunnel = 0.0f;
    // The last frame is 7650, at 127.5 s. Time is computed from the frame number, so rounding
    // errors do not add up over the run.
    for (int n = 0; n <= 127 * 60 + 30; n++) {
        float t = (float)n / 60.0f;
        UpdateShowState(t, n == 0 ? 0.0f : 1.0f / 60.0f);
        if (n == 2250) road37 = showState.roadDistance;
        if (n == 4050) road67 = showState.roadDistance;
        if (n == 5850) roadAtTunnel = showState.roadDistance;
    }
    // Frames 2250, 4050 and 5850 are 37.5, 67.5 and 97.5 s. The sums are 30 * 6 = 180, then 2 * 15
    // + 28 * 24 = 702 more for 882, then 2 * 16.5 + 28 * 9 = 285 more for 1167. The tunnel adds 30
    // * 9 = 270. The tolerances leave room for the ramps being summed in frame steps.
    EXPECT_NEAR(road37, -180.0f, 0.5f);
    EXPECT_NEAR(road67, -882.0f, 1.0f);
    EXPECT_NEAR(roadAtTunnel, -1167.0f, 1.5f);
    EXPECT_NEAR(showState.tunnelDistance, 270.0f, 0.5f);
}

}  // namespace
