// The starfield through the recording implementation: seeding, twinkle alphas and the band
// that covers the top of the screen on the road and all of it in the tunnel.
#include "overlays/starfield.h"
#include "show_state.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

const float QUARTER_TURN = 1.5707964f;  // pi / 2 in single precision

std::vector<RecordedCall> DrawStars(std::vector<Star> layout, float t, bool tunnelMode, int height = 1080)
{
    ResetRecorder();
    recorder.screenHeight = height;
    InitShowState();
    showState.tunnelMode = tunnelMode;
    stars = layout;
    DrawStarfield(t);
    return RecordedCalls();
}

TEST(Starfield, SeedingIsRepeatableAndWithinRange)
{
    ResetRecorder();
    recorder.screenWidth = 1280;
    InitStarfield();
    std::vector<Star> first = stars;
    rand();  // other uses of the generator in between change nothing
    InitStarfield();
    ASSERT_EQ(stars.size(), 200u);
    for (size_t i = 0; i < stars.size(); i++) {
        EXPECT_EQ(stars[i].x, first[i].x);
        EXPECT_EQ(stars[i].yFraction, first[i].yFraction);
        EXPECT_EQ(stars[i].brightness, first[i].brightness);
        EXPECT_EQ(stars[i].x, std::floor(stars[i].x));
        EXPECT_GE(stars[i].x, 0.0f);
        EXPECT_LT(stars[i].x, 1280.0f);
        EXPECT_GE(stars[i].yFraction, 0.0f);
        EXPECT_LE(stars[i].yFraction, 0.999f);
        EXPECT_GE(stars[i].brightness, 0.4f);
        EXPECT_LE(stars[i].brightness, 0.99f);
    }
    // Drawing on a resized screen keeps the x of the width read at seeding.
    recorder.screenWidth = 640;
    DrawStarfield(3.0f);
    std::vector<RecordedCall> pixels = CallsOf(Call::DRAW_PIXEL_V);
    ASSERT_EQ(pixels.size(), 200u);
    for (size_t i = 0; i < pixels.size(); i++) EXPECT_EQ(pixels[i].v[0].x, stars[i].x);
}

TEST(Starfield, TwinkleAlphasAtTheExtremes)
{
    // With x = 0 the phase is 2t: t = pi/4 puts the sine at +1, 3pi/4 at -1, 0 at 0.
    struct Case { float brightness; float t; unsigned char alpha; } cases[] = {
        { 0.4f, QUARTER_TURN / 2.0f, 102 }, { 0.4f, 3.0f * QUARTER_TURN / 2.0f, 61 }, { 0.4f, 0.0f, 81 },
        { 0.99f, QUARTER_TURN / 2.0f, 252 }, { 0.99f, 3.0f * QUARTER_TURN / 2.0f, 151 }, { 0.99f, 0.0f, 201 },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawStars({ Star{ 0.0f, 0.5f, c.brightness } }, c.t, false);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].color.a, c.alpha) << c.brightness << " at t " << c.t;
        EXPECT_EQ(calls[0].color.r, 255);
        EXPECT_EQ(calls[0].color.g, 255);
        EXPECT_EQ(calls[0].color.b, 255);
    }
}

TEST(Starfield, BandIsTheTopOfTheRoadAndAllOfTheTunnel)
{
    std::vector<Star> layout = { Star{ 10.0f, 0.0f, 0.5f }, Star{ 1919.0f, 0.999f, 0.5f } };
    std::vector<RecordedCall> road = DrawStars(layout, 50.0f, false);
    EXPECT_EQ(road[0].v[0].y, 0.0f);
    EXPECT_EQ(road[1].v[0].y, 0.999f * (1080.0f * 0.37f));
    EXPECT_NEAR(road[1].v[0].y, 399.2f, 0.01f);
    EXPECT_EQ(road[1].v[0].x, 1919.0f);
    std::vector<RecordedCall> tunnel = DrawStars(layout, 100.0f, true);
    EXPECT_EQ(tunnel[0].v[0].y, 0.0f);
    EXPECT_EQ(tunnel[1].v[0].y, 0.999f * 1080.0f);
    // The band follows the current height.
    std::vector<RecordedCall> small = DrawStars(layout, 100.0f, true, 720);
    EXPECT_EQ(small[1].v[0].y, 0.999f * 720.0f);
}

}  // namespace
