// The spiral arcs through the recording implementation: when the tables are built, the cubes
// at known times, the fade-in, the swing and the draw order.
#include "road/spiral_arcs.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<RecordedCall> DrawArcsAt(float t)
{
    ResetRecorder();
    DrawSpiralArcs(t);
    return RecordedCalls();
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
Color Opaque(Color c) { return Color{ c.r, c.g, c.b, 255 }; }

// The recorded cube nearest to (x, y); fails the test when none is within 0.01.
RecordedCall CubeNear(const std::vector<RecordedCall> &calls, float x, float y)
{
    const RecordedCall *best = nullptr;
    float bestDistance = 0.01f;
    for (const RecordedCall &call : calls) {
        float distance = fabsf(call.v[0].x - x) + fabsf(call.v[0].y - y);
        if (distance < bestDistance) { best = &call; bestDistance = distance; }
    }
    if (!best) { ADD_FAILURE() << "no cube near (" << x << ", " << y << ")"; return RecordedCall{}; }
    return *best;
}

TEST(SpiralArcs, TablesBuiltOnTheFirstCallAt67_5AndNeverBefore)
{
    // As at start-up, whatever other tests drew before.
    arcDirections.clear();
    arcDirections.shrink_to_fit();
    arcColors.clear();
    arcColors.shrink_to_fit();
    for (float t : { 0.0f, 50.0f, 67.49f }) {
        EXPECT_TRUE(DrawArcsAt(t).empty()) << t;
        EXPECT_TRUE(arcDirections.empty()) << t;
        EXPECT_TRUE(arcColors.empty()) << t;
    }
    std::vector<RecordedCall> first = DrawArcsAt(67.5f);
    ASSERT_EQ(arcDirections.size(), 24u);
    ASSERT_EQ(arcColors.size(), 36u);
    EXPECT_FALSE(first.empty());
    for (const RecordedCall &cube : first) EXPECT_EQ(cube.color.a, 0);  // arcFade is 0 at 67.5
    const Vector2 *directions = arcDirections.data();
    const Color *colors = arcColors.data();
    for (float t : { 70.0f, 85.0f, 97.4f }) {
        DrawArcsAt(t);
        EXPECT_EQ(arcDirections.size(), 24u);
        EXPECT_EQ(arcColors.size(), 36u);
        EXPECT_EQ(arcDirections.data(), directions) << t;
        EXPECT_EQ(arcColors.data(), colors) << t;
    }
}

TEST(SpiralArcs, TableContents)
{
    DrawArcsAt(70.0f);
    for (int i = 0; i < 24; i++) {
        double a = (double)i * 15.0 * 3.14159265358979 / 180.0;
        EXPECT_NEAR(arcDirections[(size_t)i].x, cos(a), 1e-6) << i;
        EXPECT_NEAR(arcDirections[(size_t)i].y, sin(a), 1e-6) << i;
    }
    for (int i = 0; i < 36; i++) EXPECT_TRUE(SameColor(arcColors[(size_t)i], ColorFromHSV((float)i * 10.0f, 0.8f, 1.0f))) << i;
    EXPECT_TRUE(SameColor(arcColors[0], Color{ 255, 50, 50, 255 }));
    EXPECT_TRUE(SameColor(arcColors[12], Color{ 50, 255, 50, 255 }));
}

TEST(SpiralArcs, KnownCubes)
{
    struct Case { float t; float x, y, size; int colorEntry; unsigned char alpha; } cases[] = {
        { 70.0f, 11.424f, 0.05f, 0.07f, 16, 170 },   // group 0, right fan, cube 0
        { 85.0f, 9.702f, 1.697f, 0.065f, 1, 127 },   // group 1, right fan, cube 5, swinging
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawArcsAt(c.t);
        RecordedCall cube = CubeNear(calls, c.x, c.y);
        EXPECT_EQ(cube.v[0].z, -10.0f);
        EXPECT_NEAR(cube.size[0], c.size, 1e-4f) << c.t;
        EXPECT_EQ(cube.size[1], cube.size[0]);
        EXPECT_EQ(cube.size[2], cube.size[0]);
        EXPECT_TRUE(SameColor(Opaque(cube.color), arcColors[(size_t)c.colorEntry])) << c.t;
        EXPECT_EQ(cube.color.a, c.alpha) << c.t;
    }
}

TEST(SpiralArcs, FadesInOverTwoSeconds)
{
    for (float t : { 67.5f, 68.5f, 69.5f }) {
        float arcFade = fminf(1.0f, (t - 67.5f) * 0.5f);
        for (const RecordedCall &cube : DrawArcsAt(t)) {
            float r = (cube.size[0] - 0.05f) / 0.03f;
            EXPECT_NEAR((float)cube.color.a, 255.0f * r * arcFade, 1.01f) << t;
        }
    }
}

// Which of group, fan and cube each recorded cube is, recovered from the cube alone: k from
// its colour (cube k of every arm shares one), the fan from the side of x, the group from its
// age. Returns cubes in the order drawn as g * 24 + (side + 1) / 2 * 12 + k.
std::vector<int> DrawOrder(const std::vector<RecordedCall> &calls, float t)
{
    std::vector<int> order;
    int step = (int)(t * 10.0f);
    for (const RecordedCall &cube : calls) {
        int k = -1;
        for (int candidate = 0; candidate < 12; candidate++) {
            if (SameColor(Opaque(cube.color), arcColors[(size_t)((3 * candidate + step) % 36)])) k = candidate;
        }
        float age = (1.0f - (cube.size[0] - 0.05f) / 0.03f) * 1.2f;
        int g = -1;
        for (int candidate = 0; candidate < 4; candidate++) {
            float o = fmodf((float)k * 0.1f + t + (float)candidate * 0.3f, 1.2f);
            if (fabsf(o - age) < 1e-3f) g = candidate;
        }
        int fan = (cube.v[0].x < 0.0f) ? 0 : 1;
        order.push_back(g * 24 + fan * 12 + k);
    }
    return order;
}

TEST(SpiralArcs, DrawOrderGroupThenLeftFanThenCubes)
{
    // At 75.03 every age is below the cut (ages 0.03 to 1.13): all 96 cubes, no swing.
    std::vector<RecordedCall> calls = DrawArcsAt(75.03f);
    ASSERT_EQ(calls.size(), 96u);
    std::vector<int> order = DrawOrder(calls, 75.03f);
    for (int n = 0; n < 96; n++) EXPECT_EQ(order[(size_t)n], n);
    for (const RecordedCall &cube : calls) EXPECT_GE(cube.v[0].y, 0.05f);

    // At 75.08 one cube an arm is past its life (age 1.18) and simply left out.
    calls = DrawArcsAt(75.08f);
    ASSERT_EQ(calls.size(), 88u);
    order = DrawOrder(calls, 75.08f);
    std::vector<int> expected;
    const int skippedCube[4] = { 5, 2, 11, 8 };  // k + 3g = 5 (mod 12)
    for (int n = 0; n < 96; n++) {
        if (n % 12 != skippedCube[n / 24]) expected.push_back(n);
    }
    EXPECT_EQ(order, expected);
}

TEST(SpiralArcs, SwingDropsOnlyCubesBelowTheFloor)
{
    // Without the swing the lowest cubes (cube 0, straight out) sit at 0.05.
    std::vector<RecordedCall> still = DrawArcsAt(82.43f);
    ASSERT_EQ(still.size(), 96u);
    for (const RecordedCall &cube : still) EXPECT_GE(cube.v[0].y, 0.05f);
    // At 90.03 the swing carries group 0's cube 0 of both fans below 0 (sin(180.06) < -0.8).
    std::vector<RecordedCall> swinging = DrawArcsAt(90.03f);
    EXPECT_LT(swinging.size(), 96u);
    for (const RecordedCall &cube : swinging) EXPECT_GE(cube.v[0].y, 0.0f);
    std::vector<int> order = DrawOrder(swinging, 90.03f);
    EXPECT_NE(order.front(), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), 12), 0);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
