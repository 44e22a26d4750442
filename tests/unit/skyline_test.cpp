// The skyline through the recording implementation: the rise, the buildings, the window grid,
// the colour counts and the order building-then-its-windows.
#include "road/skyline.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These depths are how the tests tell a building from a window. A body 2.5 deep has its front face
// at -78.75, and a window 0.05 deep reaches back to -78.725, so it floats 0.025 in front of the
// wall.
const float BUILDING_Z = -80.0f;
const float WINDOW_Z = -78.7f;

struct Building {
    RecordedCall body;
    std::vector<RecordedCall> windows;
};

// Each building cube followed by the window cubes drawn before the next building.
std::vector<Building> DrawSkylineAt(float t)
{
    // Clearing the recorder first keeps the cubes of an earlier time out of this list.
    ResetRecorder();
    DrawSkyline(t);
    std::vector<Building> buildings;
    for (const RecordedCall &call : RecordedCalls()) {
        EXPECT_EQ(call.call, Call::DRAW_CUBE);
        // The grouping relies on draw order alone: a window belongs to the last body seen. The
        // exact comparison of z means that a change of either depth in the drawing code must be
        // made in the constants above as well.
        if (call.v[0].z == BUILDING_Z) buildings.push_back(Building{ call, {} });
        else if (!buildings.empty() && call.v[0].z == WINDOW_Z) buildings.back().windows.push_back(call);
        else ADD_FAILURE() << "cube at z " << call.v[0].z << " before any building";
    }
    return buildings;
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(Skyline, NothingBeforeTheRise)
{
    // The rise starts at 22.5 s. Before it no cube is drawn at all, while at 22.5 s itself the 54
    // bodies are already there with a height of 0.
    for (float t : { 0.0f, 22.49f }) EXPECT_TRUE(DrawSkylineAt(t).empty()) << t;
}

TEST(Skyline, RiseHeightsAlphasAndWindowCounts)
{
    // The rise is (t - 22.5) / 2, held at 1 from 24.5 s, and the alpha is 255 times the rise, cut
    // to a whole number: 127.5 gives 127 and 2.55 gives 2. The window counts jump from none to all
    // at once.
    struct Case { float t; float rise; unsigned char alpha; int bright, warm; } cases[] = {
        { 22.5f, 0.0f, 0, 0, 0 },          // heights 0, no windows at a rise of 0
        { 22.51f, 0.005f, 1, 0, 0 },       // rise not yet above 0.01
        { 22.52f, 0.01f, 2, 469, 914 },    // first frame above 0.01
        { 23.5f, 0.5f, 127, 469, 914 },
        { 24.5f, 1.0f, 255, 469, 914 },
        { 30.0f, 1.0f, 255, 469, 914 },
    };
    for (const Case &c : cases) {
        std::vector<Building> buildings = DrawSkylineAt(c.t);
        ASSERT_EQ(buildings.size(), 54u) << c.t;
        int bright = 0, warm = 0;
        for (size_t n = 0; n < buildings.size(); n++) {
            // There are 55 places and 54 buildings, so from the gap on the drawn order runs one
            // behind the place: n = 27 is place 28. Sizes and window patterns follow the place.
            int i = (n < 27) ? (int)n : (int)n + 1;  // index 27 is the road's gap
            int h = ((7 * i) % 5) + 2;
            const RecordedCall &body = buildings[n].body;
            EXPECT_EQ(body.v[0].x, (float)(i - 27) * 3.5f) << c.t << " building " << i;
            // The centre sits at half the current height, which keeps the base on the ground while
            // the building grows. Place 1 has h = 4, so at a rise of 0.5 it is 2 high with its
            // centre at 1.
            EXPECT_NEAR(body.v[0].y, (float)h * 0.5f * c.rise, 1e-4f) << c.t << " building " << i;
            EXPECT_EQ(body.size[0], (float)((i % 2) + 2));
            EXPECT_NEAR(body.size[1], (float)h * c.rise, 1e-4f) << c.t << " building " << i;
            EXPECT_EQ(body.size[2], 2.5f);
            EXPECT_TRUE(SameColor(body.color, Color{ 100, 100, 255, c.alpha })) << c.t << " building " << i;
            for (const RecordedCall &window : buildings[n].windows) {
                EXPECT_EQ(window.color.a, c.alpha);
                // Only the totals over the whole skyline are counted here; the grid test below
                // checks which cell gets which colour.
                if (SameColor(window.color, Color{ 255, 200, 120, c.alpha })) bright++;
                else if (SameColor(window.color, Color{ 255, 160, 80, c.alpha })) warm++;
                else ADD_FAILURE() << "window colour of building " << i;
            }
        }
        EXPECT_EQ(bright, c.bright) << c.t;
        EXPECT_EQ(warm, c.warm) << c.t;
    }
}

TEST(Skyline, HalfRisenBuildingZero)
{
    // Plain numbers instead of the formulas above: x is -27 * 3.5 = -94.5, and a full height of 2
    // at a rise of 0.5 gives 1.
    std::vector<Building> buildings = DrawSkylineAt(23.5f);
    const RecordedCall &body = buildings[0].body;
    EXPECT_EQ(body.v[0].x, -94.5f);
    EXPECT_EQ(body.v[0].y, 0.5f);
    EXPECT_EQ(body.size[1], 1.0f);
    EXPECT_EQ(body.color.a, 127);
}

TEST(Skyline, SizesAndTheGapForTheRoad)
{
    std::vector<Building> buildings = DrawSkylineAt(24.5f);
    // The first column is the drawn order, not the place. Entry 27 is place 28, with a height of
    // (7 * 28) % 5 + 2 = 3.
    struct Case { size_t n; float x, width, height; } cases[] = {
        { 0, -94.5f, 2, 2 }, { 1, -91.0f, 3, 4 }, { 2, -87.5f, 2, 6 },
        { 26, -3.5f, 2, 4 }, { 27, 3.5f, 2, 3 },   // buildings 26 and 28, side by side in the order
        { 53, 94.5f, 2, 5 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(buildings[c.n].body.v[0].x, c.x) << c.n;
        EXPECT_EQ(buildings[c.n].body.size[0], c.width) << c.n;
        EXPECT_EQ(buildings[c.n].body.size[1], c.height) << c.n;
    }
    // The empty place lies at x = 0. Its neighbours at -3.5 and 3.5 are each 2 wide, which leaves
    // 5 units free for the road.
    for (const Building &b : buildings) EXPECT_NE(b.body.v[0].x, 0.0f);
    // Building 0's cells are 0.4 by 0.2; its windows 0.24 by 0.1, 0.05 deep.
    for (const RecordedCall &window : buildings[0].windows) {
        EXPECT_FLOAT_EQ(window.size[0], 0.24f);
        EXPECT_FLOAT_EQ(window.size[1], 0.1f);
        EXPECT_EQ(window.size[2], 0.05f);
    }
}

TEST(Skyline, WindowGridRowsThenColumnsWithCellsLeftOut)
{
    // Half risen: window heights are halved, sizes stay those of the full-grown building.
    std::vector<Building> buildings = DrawSkylineAt(23.5f);
    for (size_t n = 0; n < buildings.size(); n++) {
        int i = (n < 27) ? (int)n : (int)n + 1;
        float x = buildings[n].body.v[0].x;
        float w = buildings[n].body.size[0];
        float h = (float)(((7 * i) % 5) + 2);
        // A margin of 0.2 on each side is taken off before the wall is divided into 4 columns and
        // 8 rows.
        float cw = (w - 0.4f) * 0.25f, ch = (h - 0.4f) * 0.125f;
        // Walks the recorded windows in step with the loops, so a different drawing order fails
        // even when the same windows are drawn.
        size_t next = 0;
        for (int row = 0; row < 8; row++) {
            for (int column = 0; column < 4; column++) {
                // Left-out cells must not advance the index. In building 0 these are the cells
                // where row plus column is 0, 5 or 10.
                if ((i + row + column) % 5 == 0) continue;
                // Stops the test before it reads past the end when too few windows were drawn.
                ASSERT_LT(next, buildings[n].windows.size()) << "building " << i;
                const RecordedCall &window = buildings[n].windows[next++];
                EXPECT_NEAR(window.v[0].x, x - w * 0.5f + 0.2f + cw * ((float)column + 0.5f), 1e-4f) << i << " " << row << " " << column;
                // The last factor is the rise at 23.5 s and scales only the height above ground.
                // In building 0 the lowest row is at (0.2 + 0.2 * 0.5) * 0.5 = 0.15.
                EXPECT_NEAR(window.v[0].y, (0.2f + ch * ((float)row + 0.5f)) * 0.5f, 1e-5f) << i << " " << row << " " << column;
                EXPECT_NEAR(window.size[0], cw * 0.6f, 1e-6f);
                EXPECT_NEAR(window.size[1], ch * 0.5f, 1e-6f);
                // Green alone tells the two colours apart. The left-out rule comes first: a sum of
                // 15 divides by 3 but has no window.
                bool bright = (i + row + column) % 3 == 0;
                EXPECT_EQ(window.color.g, bright ? 200 : 160) << i << " " << row << " " << column;
            }
        }
        // Catches windows left over after the last cell, which the checks inside the loops would
        // miss.
        EXPECT_EQ(next, buildings[n].windows.size()) << "building " << i;
    }
}

}  // namespace
