// Frames of the tunnel half rendered by --shot and probed: the tunnel, the burst, and the stars.
#include "program_run.h"
#include "tunnel/cube_tunnel.h"

#include <gtest/gtest.h>

namespace {

bool IsBackground(const unsigned char *p) { return p[0] == 10 && p[1] == 5 && p[2] == 20; }

TEST(TunnelShots, TunnelAtOneHundredSeconds)
{
    Image image = Shot("100", "tunnel");
    ASSERT_EQ(image.width, 1280);
    // 22.65 units into the tunnel, looking down +z: the ring at z = 30 (ring 10) puts its cube 0
    // (+x, shown on the left) at about x = 258 on the centre row, with phase 100 + 4.
    Color cube = TunnelCubeColor(104.0f);
    EXPECT_TRUE(PixelIs(image, 258, 360, cube.r, cube.g, cube.b));
    EXPECT_TRUE(PixelIs(image, 640, 360, 10, 5, 20));  // looking through the far end
}

TEST(TunnelShots, BurstFliesOutward)
{
    // 1.5 s after the capture the cubes are 19.5 units from the tunnel's line: the middle of
    // the picture is empty apart from stars, while cubes still fill parts of the frame.
    Image image = Shot("129", "burst");
    ASSERT_EQ(image.width, 1280);
    size_t lit = 0;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) lit += !IsBackground(image.At(x, y));
    }
    EXPECT_GT(lit, 20000u);
    EXPECT_TRUE(PixelIs(image, 1000, 500, 10, 5, 20));
}

TEST(TunnelShots, StarsOverTheRoadsSky)
{
    Image image = Shot("20", "stars");
    ASSERT_EQ(image.width, 1280);
    // The sky above the horizon (row 257), left and right of the sun's glow, is clear colour
    // except for one-pixel white stars blended over it: grey-white, never coloured.
    int stars = 0;
    for (int y = 0; y < 250; y++) {
        for (int x = 0; x < image.width; x++) {
            if (x >= 400 && x < 880) continue;
            const unsigned char *p = image.At(x, y);
            if (IsBackground(p)) continue;
            EXPECT_GT(p[0], 60);
            EXPECT_LT(std::abs(p[0] - p[1]), 8);
            stars++;
        }
    }
    EXPECT_GT(stars, 80);
    EXPECT_LE(stars, 200);
}

}  // namespace
