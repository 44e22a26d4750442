// The sun through the recording implementation: band colours in single precision, glow radii
// and alphas as the sun rises, the flash's clear, and screens too small for a band.
#include "road/sun.h"
#include "show_state.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

namespace {

std::vector<RecordedCall> DrawSunAt(float t, bool sunRisen, int width = 1920, int height = 1080)
{
    // The screen size is set after the recorder is reset and sunRisen after the show state is
    // initialised, so neither reset can overwrite the values under test. The calls come back by
    // value, so a result stays usable after the next draw.
    ResetRecorder();
    recorder.screenWidth = width;
    recorder.screenHeight = height;
    InitShowState();
    showState.sunRisen = sunRisen;
    DrawSun(t);
    return RecordedCalls();
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The four glow discs are the last calls: radius factors of sunRadius and alpha bytes.
void ExpectGlow(const std::vector<RecordedCall> &calls, float sunRadius, const float factors[4], const int alphas[4], float tolerance)
{
    // Guards the unsigned subtraction below, which would wrap round with fewer than four calls. A
    // failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_GE(calls.size(), 4u);
    for (size_t k = 0; k < 4; k++) {
        const RecordedCall &glow = calls[calls.size() - 4 + k];
        ASSERT_EQ(glow.call, Call::DRAW_CIRCLE_V);
        EXPECT_NEAR(glow.size[0], factors[k] * sunRadius, tolerance) << "disc " << k;
        EXPECT_TRUE(SameColor(glow.color, Color{ 253, 249, 0, (unsigned char)alphas[k] }))
            << "disc " << k << " alpha " << (int)glow.color.a;
    }
}

TEST(Sun, BandsGradeInSinglePrecision)
{
    struct Band { int i; unsigned char g, b; };
    // The probes fit a grade over the band count from green 255 to 50 and blue 0 to 150, truncated
    // to bytes. Band 81 of 162 is halfway: green 152.5 gives 152 and blue gives 75.
    struct Case { int width, height, bands; Band probes[3]; } cases[] = {
        { 1920, 1080, 162, { { 1, 253, 0 }, { 81, 152, 75 }, { 161, 51, 149 } } },
        { 1280, 720, 108, { { 1, 253, 1 }, { 54, 152, 74 }, { 107, 51, 148 } } },  // 54: 74.99999 truncates
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawSunAt(50.0f, false, c.width, c.height);
        ASSERT_EQ(calls.size(), (size_t)c.bands + 4) << c.height;
        const float sunRadius = (float)c.height * 0.15f;
        for (int i = 0; i < c.bands; i++) {
            const RecordedCall &band = calls[(size_t)i];
            ASSERT_EQ(band.call, Call::DRAW_CIRCLE_V);
            EXPECT_EQ(band.v[0].x, (float)c.width * 0.5f);
            EXPECT_EQ(band.v[0].y, (float)c.height / 6.2f);
            // Each band is one pixel smaller than the one before and drawn over it, at 1080 lines
            // from radius 162 down to 1. The comparison is exact, so the drawing has to reach the
            // same single-precision value.
            EXPECT_EQ(band.size[0], sunRadius - (float)i);
            EXPECT_EQ(band.color.r, 255);
            EXPECT_EQ(band.color.a, 255);
        }
        EXPECT_TRUE(SameColor(calls[0].color, Color{ 255, 255, 0, 255 }));
        for (const Band &probe : c.probes) {
            const Color got = calls[(size_t)probe.i].color;
            EXPECT_TRUE(SameColor(got, Color{ 255, probe.g, probe.b, 255 }))
                << c.height << " band " << probe.i << ": {" << (int)got.r << ", " << (int)got.g << ", " << (int)got.b << "}";
        }
    }
    // 720 * 0.15 is the float just above 108: the last band has radius just above 1.
    EXPECT_GT(720.0f * 0.15f, 108.0f);
}

TEST(Sun, GlowRestsUntilTheSunRises)
{
    const float factors[4] = { 1.1f, 1.18f, 1.26f, 1.34f };
    // The later discs have the first one's alpha divided by 2, 3 and 4 and truncated: 15 gives 7,
    // 5 and 3. Their radius factors go up in steps of 0.08.
    const int alphas[4] = { 15, 7, 5, 3 };
    // Time alone does not start the glow or the flash: 96.75 would be the flash's peak, but the
    // sun has not risen. With the sun risen, 89 is before the growth and 90 is its zero point.
    struct Case { float t; bool sunRisen; } cases[] = {
        { 0.0f, false }, { 50.0f, false }, { 96.75f, false }, { 90.0f, true }, { 89.0f, true },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawSunAt(c.t, c.sunRisen);
        ASSERT_EQ(calls.size(), 166u) << c.t;
        EXPECT_EQ(calls[0].call, Call::DRAW_CIRCLE_V) << "no flash without the risen sun, t = " << c.t;
        ExpectGlow(calls, 162.0f, factors, alphas, 0.001f);
    }
}

TEST(Sun, GlowGrowsFromNinetySecondsAndDropsAtTheFlash)
{
    {
        // Halfway from 90 to 96.5 s the first factor is halfway from 1.1 to 1.6, which is 1.35.
        std::vector<RecordedCall> calls = DrawSunAt(93.25f, true);
        const float factors[4] = { 1.35f, 1.43f, 1.51f, 1.59f };
        const int alphas[4] = { 30, 15, 10, 7 };
        ExpectGlow(calls, 162.0f, factors, alphas, 0.001f);
    }
    {
        // Just short of the end of the growth. The missing 0.0001 s takes about 0.001 pixel off a
        // radius of 162 * 1.6, hence the wider tolerance.
        std::vector<RecordedCall> calls = DrawSunAt(96.4999f, true);
        ASSERT_EQ(calls.size(), 166u);
        const float factors[4] = { 1.6f, 1.68f, 1.76f, 1.84f };
        const int alphas[4] = { 45, 22, 15, 11 };
        ExpectGlow(calls, 162.0f, factors, alphas, 0.01f);
    }
    {
        // From 96.5 s on the glow is back at rest, and the extra call, 167 instead of 166, is the
        // flash's clear.
        std::vector<RecordedCall> calls = DrawSunAt(96.5f, true);
        ASSERT_EQ(calls.size(), 167u);
        const float factors[4] = { 1.1f, 1.18f, 1.26f, 1.34f };
        const int alphas[4] = { 15, 7, 5, 3 };
        ExpectGlow(calls, 162.0f, factors, alphas, 0.001f);
    }
}

TEST(Sun, FlashClearsFirstWithItsLevel)
{
    // The level rises over 0.25 s and falls over 0.75 s, so 96.625 and 97.125 are both halfway:
    // 127.5, truncated to 127. At 96.5 the clear is recorded although its alpha is 0.
    struct Case { float t; unsigned char alpha; } cases[] = {
        { 96.5f, 0 }, { 96.625f, 127 }, { 96.75f, 255 }, { 97.125f, 127 }, { 97.4999f, 0 },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawSunAt(c.t, true);
        ASSERT_EQ(calls.size(), 1u + 162u + 4u) << c.t;
        ASSERT_EQ(calls[0].call, Call::CLEAR_BACKGROUND) << c.t;
        EXPECT_TRUE(SameColor(calls[0].color, Color{ 255, 255, 100, c.alpha })) << c.t << ": alpha " << (int)calls[0].color.a;
        // CallsOf reads the recorder, which still holds this case's draw, so no other draw may
        // come between.
        EXPECT_EQ(CallsOf(Call::CLEAR_BACKGROUND).size(), 1u);
        EXPECT_TRUE(SameColor(calls[1].color, Color{ 255, 255, 0, 255 })) << "the bands follow the clear";
    }
    EXPECT_EQ(DrawSunAt(96.4999f, true)[0].call, Call::DRAW_CIRCLE_V) << "no flash before 96.5 s";
}

TEST(Sun, ScreensUnderSevenPixelsHaveNoBands)
{
    // A band needs a radius of at least 1: 6 lines give 0.9 and none, 7 give 1.05 and one, 13 give
    // 1.95 and still one, 14 give 2.1 and two.
    struct Case { int height; size_t bands; } cases[] = { { 6, 0 }, { 1, 0 }, { 7, 1 }, { 13, 1 }, { 14, 2 } };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawSunAt(50.0f, false, 640, c.height);
        ASSERT_EQ(calls.size(), c.bands + 4) << c.height;
        const float sunRadius = (float)c.height * 0.15f;
        const float factors[4] = { 1.1f, 1.18f, 1.26f, 1.34f };
        const int alphas[4] = { 15, 7, 5, 3 };
        // The glow is drawn even without bands. At height 1 neighbouring discs differ by only
        // 0.012 pixel, so the tolerance has to be this small to tell them apart.
        ExpectGlow(calls, sunRadius, factors, alphas, 0.0001f);
    }
}

}  // namespace
