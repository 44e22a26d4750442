// The neon road through the recording implementation: positions, sizes, colours, counts, order.
#include "road/neon_road.h"
#include "show_state.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

namespace {

// Runs one road frame on fresh state. The list comes back by value, so a caller can hold one
// frame's calls while a later DrawRoad resets the recorder, as WholePeriodsShowNoJump does.
std::vector<RecordedCall> DrawRoad(float t, float roadDistance)
{
    ResetRecorder();
    InitShowState();
    // Must follow InitShowState, or the initialisation could overwrite the distance the test asked
    // for.
    showState.roadDistance = roadDistance;
    DrawNeonRoad(t);
    return RecordedCalls();
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(NeonRoad, AtRestBeforePosts)
{
    std::vector<RecordedCall> calls = DrawRoad(0.0f, 0.0f);
    // The draw order fixes the index ranges used in these tests: cross lines at 0-20, road strips
    // at 21-40, centre dashes at 41-80. At t = 0 nothing follows them.
    ASSERT_EQ(calls.size(), 21u + 20u + 40u);
    for (int i = 0; i <= 20; i++) {
        const RecordedCall &line = calls[(size_t)i];
        ASSERT_EQ(line.call, Call::DRAW_LINE_3D);
        EXPECT_EQ(line.v[0].z, -100.0f + 10.0f * (float)i);
        EXPECT_EQ(line.v[0].x, -200.0f);
        EXPECT_EQ(line.v[1].x, 200.0f);
        EXPECT_EQ(line.v[0].y, 0.0f);
        EXPECT_EQ(line.v[1].z, line.v[0].z);
        EXPECT_TRUE(SameColor(line.color, Color{ 200, 0, 255, 255 }));
    }
    for (int i = 0; i < 20; i++) {
        const RecordedCall &strip = calls[21 + (size_t)i];
        ASSERT_EQ(strip.call, Call::DRAW_CUBE);
        EXPECT_EQ(strip.v[0].x, 0.0f);
        EXPECT_EQ(strip.v[0].y, 0.08f);
        // Each strip is centred halfway between two lines and is 10 long, so neighbours meet
        // without a gap: strip 0 covers -100 to -90, strip 1 covers -90 to -80.
        EXPECT_EQ(strip.v[0].z, -95.0f + 10.0f * (float)i);
        EXPECT_EQ(strip.size[0], 4.0f);
        EXPECT_EQ(strip.size[1], 0.02f);
        EXPECT_EQ(strip.size[2], 10.0f);
        EXPECT_TRUE(SameColor(strip.color, Color{ 20, 20, 20, 255 }));
    }
    for (int j = 0; j < 40; j++) {
        const RecordedCall &dash = calls[41 + (size_t)j];
        ASSERT_EQ(dash.call, Call::DRAW_CUBE);
        // Dashes repeat every 4.5 and are 1.5 long, leaving gaps of 3. This check allows a few
        // rounding steps; the first and last dash are compared exactly after the loop, the last at
        // -99.25 + 39 * 4.5 = 76.25.
        EXPECT_FLOAT_EQ(dash.v[0].z, -99.25f + 4.5f * (float)j);
        EXPECT_EQ(dash.size[0], 0.2f);
        EXPECT_EQ(dash.size[1], 0.01f);
        EXPECT_EQ(dash.size[2], 1.5f);
        EXPECT_TRUE(SameColor(dash.color, Color{ 255, 255, 255, 200 }));
    }
    EXPECT_EQ(calls[41].v[0].z, -99.25f);
    EXPECT_EQ(calls[80].v[0].z, 76.25f);
}

TEST(NeonRoad, DashHeightIsTheSingleSum)
{
    std::vector<RecordedCall> calls = DrawRoad(0.0f, 0.0f);
    // Adding in single precision gives a value one float step below 0.09f, so writing 0.09f in the
    // drawing code would fail here.
    float expected = 0.08f;
    expected += 0.01f;
    EXPECT_EQ(calls[41].v[0].y, expected);
    EXPECT_LT(calls[41].v[0].y, 0.09f);
}

TEST(NeonRoad, ScrolledByRoadDistance)
{
    std::vector<RecordedCall> calls = DrawRoad(20.0f, -25.0f);
    EXPECT_EQ(calls[0].v[0].z, -95.0f);
    EXPECT_EQ(calls[20].v[0].z, 105.0f);
    EXPECT_EQ(calls[21].v[0].z, -90.0f);
    EXPECT_EQ(calls[41].v[0].z, -96.75f);
}

TEST(NeonRoad, WholePeriodsShowNoJump)
{
    std::vector<RecordedCall> atRest = DrawRoad(20.0f, 0.0f);
    for (float distance : { -10.0f, -90.0f, -1160.0f }) {
        std::vector<RecordedCall> moved = DrawRoad(20.0f, distance);
        ASSERT_EQ(moved.size(), atRest.size());
        // Stops before the dashes at 41-80, whose period is 4.5: a distance of -10 leaves them
        // shifted by 1. Lines and strips must match the resting frame exactly, as must the posts
        // from 81 on.
        for (size_t i = 0; i < 41; i++) EXPECT_EQ(moved[i].v[0].z, atRest[i].v[0].z) << distance << " call " << i;
        for (size_t i = 81; i < moved.size(); i++) EXPECT_EQ(moved[i].v[0].z, atRest[i].v[0].z) << distance << " call " << i;
    }
}

TEST(NeonRoad, PostsFlipColourOnTheBeat)
{
    // Just before 7.5 s there are no posts, so only the 81 road calls are recorded.
    EXPECT_EQ(DrawRoad(7.4999f, 0.0f).size(), 81u);
    // Even beats are yellow and odd beats dark purple. With beat 16 at 7.5 s a beat lasts 0.46875
    // s. The row one millisecond before beat 18 still expects beat 17's colour, so the beat number
    // must be rounded down, not to the nearest.
    struct Case { float t; Color color; } cases[] = {
        { 7.5f, { 255, 255, 100, 255 } },                    // beat 16
        { 17.0f * BEAT_SECONDS, { 50, 10, 100, 255 } },      // beat 17
        { 18.0f * BEAT_SECONDS - 0.001f, { 50, 10, 100, 255 } },
        { 18.0f * BEAT_SECONDS, { 255, 255, 100, 255 } },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawRoad(c.t, -3.0f);
        ASSERT_EQ(calls.size(), 81u + 40u) << "t = " << c.t;
        for (size_t i = 81; i < calls.size(); i++) {
            ASSERT_EQ(calls[i].call, Call::DRAW_CYLINDER_EX);
            EXPECT_TRUE(SameColor(calls[i].color, c.color)) << "t = " << c.t;
        }
    }
}

TEST(NeonRoad, PostsStandOnLinesZeroToNineteenLeftThenRight)
{
    std::vector<RecordedCall> calls = DrawRoad(20.0f, -25.0f);
    ASSERT_EQ(calls.size(), 121u);
    for (int i = 0; i < 20; i++) {
        // Posts come in pairs after the 81 road calls: pair 0 at 81 and 82, pair 19 at 119 and
        // 120.
        const RecordedCall &left = calls[81 + 2 * (size_t)i];
        const RecordedCall &right = calls[82 + 2 * (size_t)i];
        // Taken from the line recorded in the same frame, so the posts are checked to scroll
        // together with the lines.
        float lineZ = calls[(size_t)i].v[0].z;
        EXPECT_EQ(left.v[0].x, -4.3f);
        EXPECT_EQ(right.v[0].x, 4.3f);
        for (const RecordedCall *post : { &left, &right }) {
            EXPECT_EQ(post->v[0].z, lineZ);
            EXPECT_EQ(post->v[1].z, lineZ);
            EXPECT_EQ(post->v[0].y, 0.0f);
            EXPECT_EQ(post->v[1].y, 1.8f);
            EXPECT_EQ(post->v[1].x, post->v[0].x);
            // Equal sizes at both ends mean the post does not taper.
            EXPECT_EQ(post->size[0], 0.05f);
            EXPECT_EQ(post->size[1], 0.05f);
            EXPECT_EQ(post->number, 6);
        }
    }
    EXPECT_EQ(calls[119].v[0].z, 95.0f);  // line 19; line 20 at 105 has none
}

}  // namespace
