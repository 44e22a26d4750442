// Frames of the sun and the texts rendered by --shot at 1920x1080 and probed: the sun's
// middle, the flash that wipes the road but keeps the stars, the title card and the closing
// text centred with their glows.
#include "program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

bool Is(const unsigned char *p, int r, int g, int b) { return p[0] == r && p[1] == g && p[2] == b; }

// The innermost band {255, 51, 149} under the four resting glow discs (alphas 15, 7, 5, 3).
void ExpectRestingSunCentre(const Image &image)
{
    double c[3] = { 255, 51, 149 };
    const double glow[3] = { 253, 249, 0 };
    for (int alpha : { 15, 7, 5, 3 }) {
        for (int k = 0; k < 3; k++) c[k] += (glow[k] - c[k]) * alpha / 255.0;
    }
    // The centre is {960, 174.19}; pixel (960, 174) lies inside the last band's disc.
    const unsigned char *p = image.At(960, 174);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], c[k], 2.0) << "channel " << k;
}

// Pure white columns [*left, *right) within rows [top, bottom), and how many pixels.
int FindWhite(const Image &image, int top, int bottom, int *left, int *right)
{
    int count = 0;
    *left = image.width;
    *right = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = 0; x < image.width; x++) {
            if (!Is(image.At(x, y), 255, 255, 255)) continue;
            count++;
            if (x < *left) *left = x;
            if (x + 1 > *right) *right = x + 1;
        }
    }
    return count;
}

TEST(SunTextShots, SunCentreAtFiftySeconds)
{
    Image image = Shot("50", "sun", "");
    ASSERT_EQ(image.width, 1920);
    ExpectRestingSunCentre(image);
    // Just inside the rim the second band, {255, 253, 0}, under the same glow.
    const unsigned char *rim = image.At(960, 174 - 160);
    EXPECT_EQ(rim[0], 255);
    EXPECT_NEAR(rim[1], 252, 2);
    EXPECT_LT(rim[2], 3);
}

TEST(SunTextShots, FlashWipesTheRoadAndKeepsTheStars)
{
    Image image = Shot("96.75", "flash", "");
    ASSERT_EQ(image.width, 1920);
    // Below the star band (37 % of 1080 = 399.6 rows) nothing of the road is left.
    int notFlash = 0;
    for (int y = 400; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) notFlash += !Is(image.At(x, y), 255, 255, 100);
    }
    EXPECT_EQ(notFlash, 0);
    // Above it, away from the sun and its resting glow (radius 217), white stars over the flash.
    int stars = 0;
    for (int y = 0; y < 400; y++) {
        for (int x = 0; x < image.width; x++) {
            if (std::hypot(x + 0.5 - 960.0, y + 0.5 - 174.19) < 222.0) continue;
            const unsigned char *p = image.At(x, y);
            if (Is(p, 255, 255, 100)) continue;
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] > 130) << x << ", " << y << ": " << (int)p[2];
            stars++;
        }
    }
    EXPECT_GT(stars, 100);
    EXPECT_LE(stars, 200);
    ExpectRestingSunCentre(image);  // the glow is at rest during the flash
}

TEST(SunTextShots, TitleCardAtTheStart)
{
    Image image = Shot("0", "title", "");
    ASSERT_EQ(image.width, 1920);
    // The title line: 154 px from row 666, white, centred.
    int left, right;
    EXPECT_GT(FindWhite(image, 666, 820, &left, &right), 20000);
    EXPECT_LE(std::abs(left + right - 1920), 4) << left << " to " << right;
    EXPECT_GT(right - left, 1000);
    int elsewhere;
    EXPECT_EQ(FindWhite(image, 0, 660, &elsewhere, &elsewhere) + FindWhite(image, 826, 1080, &elsewhere, &elsewhere), 0);
    // Its pink glow fringes the letters.
    int pink = 0;
    for (int y = 660; y < 826; y++) {
        for (int x = left - 3; x < right + 3; x++) {
            const unsigned char *p = image.At(x, y);
            pink += (p[0] > p[1] + 60 && p[2] > p[1] + 30) ? 1 : 0;
        }
    }
    EXPECT_GT(pink, 2000);
    // The credit lines, {200, 200, 200}, at rows 840 and 880, 36 px tall.
    for (int top : { 840, 880 }) {
        int grey = 0, greyLeft = image.width, greyRight = 0;
        for (int y = top; y < top + 36; y++) {
            for (int x = 0; x < image.width; x++) {
                if (!Is(image.At(x, y), 200, 200, 200)) continue;
                grey++;
                greyLeft = std::min(greyLeft, x);
                greyRight = std::max(greyRight, x + 1);
            }
        }
        EXPECT_GT(grey, 500) << top;
        EXPECT_LE(std::abs(greyLeft + greyRight - 1920), 4) << top;
    }
}

TEST(SunTextShots, ClosingTextNearTheEnd)
{
    Image image = Shot("133", "closing", "");
    ASSERT_EQ(image.width, 1920);
    // "thank you!" at 154 px from row 463, centred.
    int left, right;
    EXPECT_GT(FindWhite(image, 463, 617, &left, &right), 15000);
    EXPECT_LE(std::abs(left + right - 1920), 4) << left << " to " << right;
    int elsewhere;
    EXPECT_EQ(FindWhite(image, 0, 463, &elsewhere, &elsewhere) + FindWhite(image, 617, 1080, &elsewhere, &elsewhere), 0);
    // The larger glow copies reach past the text on the right: faint white over the background.
    int glow = 0;
    for (int y = 500; y < 580; y++) {
        for (int x = right + 1; x < right + 120; x++) {
            const unsigned char *p = image.At(x, y);
            int warm = p[0] - p[1], cool = p[2] - p[0];
            glow += (p[0] >= 14 && warm >= 3 && warm <= 5 && cool >= 7 && cool <= 10) ? 1 : 0;
        }
    }
    EXPECT_GT(glow, 1000);
}

}  // namespace
