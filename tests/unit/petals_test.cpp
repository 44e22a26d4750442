// The petal swarm through the recording implementation: the seeded layout, falling, spinning,
// respawning, flicker and the triangle each petal draws.
#include "road/petals.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Exact float comparison is intended: the same random values put through the same arithmetic must
// give identical results.
bool SamePetal(const Petal &a, const Petal &b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.spin == b.spin && SameColor(a.color, b.color);
}

// Tests replace the swarm with single petals; put the seeded one back for whatever runs next.
class Petals : public ::testing::Test {
protected:
    // GoogleTest runs this even when an ASSERT ends the test early, so a replaced swarm does not
    // leak into the next test.
    void TearDown() override { InitPetals(); }
};

// One frame of the swarm with the given frame time; the swarm is left as the frame left it.
std::vector<RecordedCall> Frame(float t, float frameTime)
{
    ResetRecorder();
    // Set after the reset, so that resetting the recorder cannot undo the requested frame time.
    recorder.frameTime = frameTime;
    UpdateDrawPetals(t);
    return RecordedCalls();
}

TEST_F(Petals, SeededOnBothSidesWithinTheirRanges)
{
    InitPetals();
    ASSERT_EQ(petals.size(), 150u);
    for (size_t i = 0; i < petals.size(); i++) {
        const Petal &p = petals[i];
        // Even indices left of the road, odd ones right, never nearer than 4 to the centre.
        if (i % 2 == 0) EXPECT_LE(p.position.x, -4.0f) << i;
        else EXPECT_GE(p.position.x, 4.0f) << i;
        // The largest offset is 299 / 10 + 4 = 33.9. The small tolerance covers float rounding,
        // here and in the height check, where the top is 99 / 10 + 10 = 19.9.
        EXPECT_LE(fabsf(p.position.x), 33.9f + 1e-4f) << i;
        EXPECT_GE(p.position.y, 10.0f) << i;
        EXPECT_LE(p.position.y, 19.9f + 1e-4f) << i;
        // Depth is a whole number from 0 to 79 less 40, hence -40 to 39 with no fraction.
        EXPECT_EQ(p.position.z, truncf(p.position.z)) << i;
        EXPECT_GE(p.position.z, -40.0f) << i;
        EXPECT_LE(p.position.z, 39.0f) << i;
        EXPECT_EQ(p.spin, truncf(p.spin)) << i;
        EXPECT_GE(p.spin, 0.0f) << i;
        EXPECT_LT(p.spin, 360.0f) << i;
        // Which channel is highest depends on the hue, so the check uses the largest and smallest
        // of the three instead of naming one.
        int high = std::max({ p.color.r, p.color.g, p.color.b }), low = std::min({ p.color.r, p.color.g, p.color.b });
        EXPECT_EQ(high, 255) << i;  // fully saturated at full value
        EXPECT_EQ(low, 0) << i;
        EXPECT_EQ(p.color.a, 255) << i;
    }
}

TEST_F(Petals, FiveRandCallsPerPetalInOrderUnderSeed123)
{
    // Replays the seeding by hand. This has to finish before InitPetals runs, because both draw
    // from the same rand() sequence.
    srand(123);
    std::vector<Petal> expected;
    for (int i = 0; i < 3; i++) {
        // Declarators in one declaration are initialised left to right, so the order of the draws
        // is certain; as arguments of a single call it would not be. Hue is drawn before spin,
        // although Petal stores the spin first.
        int rx = rand(), ry = rand(), rz = rand(), hue = rand(), spin = rand();
        float side = (i % 2 == 1) ? 1.0f : -1.0f;
        // For example, rx % 300 = 123 gives 12.3 + 4 = 16.3, which becomes -16.3 for an even
        // index.
        expected.push_back(Petal{ { ((float)(rx % 300) / 10.0f + 4.0f) * side, (float)(ry % 100) / 10.0f + 10.0f, (float)(rz % 80) - 40.0f },
                                  (float)(spin % 360), ColorFromHSV((float)(hue % 360), 1.0f, 1.0f) });
    }
    InitPetals();
    for (size_t i = 0; i < expected.size(); i++) EXPECT_TRUE(SamePetal(petals[i], expected[i])) << i;
}

TEST_F(Petals, SeedingAgainRepeatsTheLayout)
{
    InitPetals();
    std::vector<Petal> first = petals;
    // Disturbs the generator and the swarm on purpose. The layout can only repeat if InitPetals
    // seeds rand() itself and replaces the old petals.
    srand(7);
    for (int i = 0; i < 11; i++) (void)rand();
    recorder.frameTime = 0.25f;
    UpdateDrawPetals(40.0f);
    InitPetals();
    ASSERT_EQ(petals.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) EXPECT_TRUE(SamePetal(petals[i], first[i])) << i;
}

TEST_F(Petals, FallAndSpinByTheFrameTimeInArrayOrder)
{
    InitPetals();
    // A copy is needed because UpdateDrawPetals changes the swarm in place.
    std::vector<Petal> before = petals;
    std::vector<RecordedCall> calls = Frame(40.0f, 0.5f);
    ASSERT_EQ(calls.size(), 150u);
    for (size_t i = 0; i < before.size(); i++) {
        // Half a second lowers a petal by 4, a speed of 8 units per second. The spin gains 45
        // degrees in the same time, or 90 per second.
        EXPECT_EQ(petals[i].position.y, before[i].position.y - 4.0f) << i;  // seeded at 10 or more: no respawn
        EXPECT_EQ(petals[i].spin, 45.0f + before[i].spin) << i;
        EXPECT_EQ(petals[i].position.x, before[i].position.x);
        EXPECT_EQ(petals[i].position.z, before[i].position.z);
        EXPECT_TRUE(SameColor(petals[i].color, before[i].color));
        ASSERT_EQ(calls[i].call, Call::DRAW_TRIANGLE_3D);
        // The first corner equals the position after the move, so each petal is updated before it
        // is drawn, and call i belongs to petal i.
        EXPECT_EQ(calls[i].v[0].x, petals[i].position.x) << i;
        EXPECT_EQ(calls[i].v[0].y, petals[i].position.y) << i;
        EXPECT_EQ(calls[i].v[0].z, petals[i].position.z) << i;
    }
}

TEST_F(Petals, RespawnOnlyStrictlyBelowTheFloor)
{
    // At 8 units per second, 1.0 - 0.125 * 8 and 24 - 3 * 8 both land exactly on 0 and stay there,
    // while 20 - 24 = -4 respawns. Long frames are not shortened: the full 3 seconds count.
    struct Case { float y, frameTime; bool respawns; } cases[] = {
        { 0.0f, 0.0f, false },
        { -0.01f, 0.0f, true },
        { 1.0f, 0.125f, false },   // lands exactly on 0
        { 24.0f, 3.0f, false },    // a 3 s frame, 24 units down, exactly to 0
        { 20.0f, 3.0f, true },     // a 3 s frame ending at -4
        { 23.99f, 3.0f, true },
    };
    for (const Case &c : cases) {
        petals.assign(1, Petal{ { 5.0f, c.y, -3.0f }, 10.0f, { 255, 0, 0, 255 } });
        // Seeding, reading one value and seeding again reveals the number a respawn will draw. A
        // draw of 17, for instance, gives a height of 17 / 10 + 10 = 11.7.
        SetRandomSeed(77);
        int firstDraw = GetRandomValue(0, 30);
        SetRandomSeed(77);
        Frame(40.0f, c.frameTime);
        if (c.respawns) {
            EXPECT_EQ(petals[0].position.y, (float)firstDraw / 10.0f + 10.0f) << c.y;
            EXPECT_GE(petals[0].position.y, 10.0f);
            EXPECT_LE(petals[0].position.y, 13.0f);
        } else {
            // Every row without a respawn is chosen to end at exactly 0.
            EXPECT_EQ(petals[0].position.y, 0.0f) << c.y;
            // If the update had taken a value, this call would return the second of the sequence
            // instead of the first.
            EXPECT_EQ(GetRandomValue(0, 30), firstDraw) << c.y << ": no value may be drawn without a respawn";
        }
        EXPECT_EQ(petals[0].position.x, 5.0f);
        EXPECT_EQ(petals[0].position.z, -3.0f);
    }
}

TEST_F(Petals, SpinKeepsGrowingPastAFullTurn)
{
    petals.assign(1, Petal{ { 5.0f, 12.0f, 0.0f }, 350.0f, { 255, 0, 0, 255 } });
    Frame(40.0f, 1.0f);
    // 350 + 90 = 440: the angle is not wrapped at 360.
    EXPECT_EQ(petals[0].spin, 440.0f);
}

TEST_F(Petals, FlickerZeroIsOpaqueBlackAndOneIsTheBaseColour)
{
    // z chosen so that t * 30 + z lands on a trough or a crest of the sine.
    const float t = 40.0f;
    // t * 30 is 1200, so each z is a trough or crest of the sine plus 190 full turns, less 1200.
    // That gives about -1.482 for the trough and -4.624 for the crest, both small depths.
    struct Case { float z; Color expected; } cases[] = {
        { (float)(4.71238898 + 190 * 6.28318531 - 1200.0), { 0, 0, 0, 255 } },
        { (float)(1.57079633 + 190 * 6.28318531 - 1200.0), { 250, 128, 7, 255 } },
    };
    for (const Case &c : cases) {
        float f = sinf(t * 30.0f + c.z) * 0.5f + 0.5f;
        // Checks the chosen z itself: if float rounding missed the exact trough or crest, the test
        // stops here and does not blame the petal colour. The base colour has three different
        // channels, so a swapped channel would show.
        ASSERT_TRUE(f == 0.0f || f == 1.0f) << "fixture: flicker " << f;
        petals.assign(1, Petal{ { 5.0f, 12.0f, c.z }, 0.0f, { 250, 128, 7, 255 } });
        std::vector<RecordedCall> calls = Frame(t, 0.0f);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(SameColor(calls[0].color, c.expected)) << "z " << c.z << ": {" << (int)calls[0].color.r << ", "
                                                           << (int)calls[0].color.g << ", " << (int)calls[0].color.b << ", "
                                                           << (int)calls[0].color.a << "}";
    }
}

TEST_F(Petals, TriangleFromTheLowestCornerTurnsAboutTheVertical)
{
    const Vector3 p = { -6.0f, 3.0f, -12.0f };
    // a and b are the second and third corners relative to the petal's position. For a spin s the
    // second is (cos s, 2, -sin s) and the third mirrors it: 30 degrees gives (0.866, 2, -0.5) and
    // (-0.866, 2, 0.5). The height stays 2 at any angle.
    struct Case { float spin; Vector3 a, b; } cases[] = {
        { 0.0f, { 1, 2, 0 }, { -1, 2, 0 } },
        { 90.0f, { 0, 2, -1 }, { 0, 2, 1 } },
        { 180.0f, { -1, 2, 0 }, { 1, 2, 0 } },
        { 30.0f, { 0.8660254f, 2, -0.5f }, { -0.8660254f, 2, 0.5f } },
    };
    for (const Case &c : cases) {
        petals.assign(1, Petal{ p, c.spin, { 0, 255, 0, 255 } });
        std::vector<RecordedCall> calls = Frame(40.0f, 0.0f);
        ASSERT_EQ(calls.size(), 1u);
        const Vector3 *v = calls[0].v;
        // The lowest corner lies on the turning axis, so it must equal the position exactly; the
        // other two go through sine and cosine and need a tolerance.
        EXPECT_EQ(v[0].x, p.x);
        EXPECT_EQ(v[0].y, p.y);
        EXPECT_EQ(v[0].z, p.z);
        EXPECT_NEAR(v[1].x, p.x + c.a.x, 1e-5f) << c.spin;
        EXPECT_NEAR(v[1].y, p.y + c.a.y, 1e-5f) << c.spin;
        EXPECT_NEAR(v[1].z, p.z + c.a.z, 1e-5f) << c.spin;
        EXPECT_NEAR(v[2].x, p.x + c.b.x, 1e-5f) << c.spin;
        EXPECT_NEAR(v[2].y, p.y + c.b.y, 1e-5f) << c.spin;
        EXPECT_NEAR(v[2].z, p.z + c.b.z, 1e-5f) << c.spin;
    }
    // At spin 0 the counter-clockwise side, the front, faces +z.
    petals.assign(1, Petal{ p, 0.0f, { 0, 255, 0, 255 } });
    std::vector<RecordedCall> calls = Frame(40.0f, 0.0f);
    const Vector3 *v = calls[0].v;
    float e1x = v[1].x - v[0].x, e1y = v[1].y - v[0].y, e2x = v[2].x - v[0].x, e2y = v[2].y - v[0].y;
    // This is the z part of the cross product of the two edges. With edges (1, 2) and (-1, 2) it
    // is 1 * 2 - 2 * -1 = 4. Swapping the last two corners would make it -4 and turn the front
    // away from +z.
    EXPECT_GT(e1x * e2y - e1y * e2x, 0.0f);
}

}  // namespace
