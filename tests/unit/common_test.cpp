// Colour, vector and random helpers shared by both platform implementations.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Pins exact results of the shared helpers: colours are compared on all four channels with the
// equality below, rotations within 1e-6, and random draws by range, coverage and repeatability.
// Only the random test touches generator state, and it seeds both generators itself first.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(Common, FadeReplacesAlphaTruncated)
{
    // Alpha is clamped to 0..1, scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127.
    // The colour's own alpha of 77 must leave no trace.
    struct Case { float alpha; unsigned char a; } cases[] = {
        { 0.5f, 127 }, { 1.0f, 255 }, { 0.0f, 0 }, { -3.0f, 0 }, { 7.0f, 255 }, { 0.4f, 102 },
    };
    for (const Case &c : cases) {
        Color faded = Fade(Color{ 1, 2, 3, 77 }, c.alpha);
        EXPECT_TRUE(SameColor(faded, Color{ 1, 2, 3, c.a })) << c.alpha;
    }
}

TEST(Common, ColorFromHSV)
{
    struct Case { float h, s, v; Color expected; } cases[] = {
        { 0.0f, 1.0f, 1.0f, { 255, 0, 0, 255 } },
        { 120.0f, 1.0f, 0.5f, { 0, 127, 0, 255 } },
        { 240.0f, 1.0f, 1.0f, { 0, 0, 255, 255 } },
        { 60.0f, 1.0f, 1.0f, { 255, 255, 0, 255 } },
        { 0.0f, 0.0f, 1.0f, { 255, 255, 255, 255 } },
    };
    for (const Case &c : cases) EXPECT_TRUE(SameColor(ColorFromHSV(c.h, c.s, c.v), c.expected)) << c.h;
}

TEST(Common, RotateByAxisAngleIsRightHanded)
{
    Vector3 r = Vector3RotateByAxisAngle(Vector3{ 1, 0, 0 }, Vector3{ 0, 0, 1 }, 3.14159265f / 2.0f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    // About +y, (1, 2, 0) turns to (cos a, 2, -sin a); the axis need not be unit length.
    Vector3 p = Vector3RotateByAxisAngle(Vector3{ 1, 2, 0 }, Vector3{ 0, 5, 0 }, 0.3f);
    EXPECT_NEAR(p.x, cosf(0.3f), 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
    EXPECT_NEAR(p.z, -sinf(0.3f), 1e-6f);
    // A zero axis has no direction to normalise, so the vector must come back unchanged.
    Vector3 same = Vector3RotateByAxisAngle(Vector3{ 1, 2, 3 }, Vector3{ 0, 0, 0 }, 1.0f);
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.z, 3.0f);
}

TEST(Common, RandomValuesInclusiveAndApartFromRand)
{
    // Notes what rand gives first after this seed, then seeds again; a helper that drew from rand
    // would shift the value compared after the loop.
    srand(7);
    int expectedNext = rand();
    srand(7);
    SetRandomSeed(1234);
    bool seen[31] = {};
    for (int i = 0; i < 3000; i++) {
        int value = GetRandomValue(30, 0);  // swapped bounds
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 30);
        seen[value] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(rand(), expectedNext);
    SetRandomSeed(99);
    int first = GetRandomValue(-1000000, 1000000);
    SetRandomSeed(99);
    EXPECT_EQ(GetRandomValue(-1000000, 1000000), first);
}

}  // namespace
