// Shapes drawn offscreen and probed: cube colour and culling, triangle winding, cylinders,
// submission order across kinds, and batches far beyond one buffer.
#include "platform/gl/renderer.h"
#include "render_fixture.h"

#include <vector>

// Draws one frame: black clear, the given 3D drawing with the camera, nothing else.
template <typename Draw>
static void Draw3DFrame(Camera3D camera, Draw draw)
{
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode3D(camera);
    // The callable runs inside the 3D mode, so its coordinates are world units seen through the
    // camera, unlike the tests below that draw in pixels without one.
    draw();
    EndMode3D();
    EndDrawing();
}

// The front face is 4.5 units from the camera, where 48 rows at 45 degrees show about 3.7 units.
// The face is therefore about 13 pixels wide: it covers the centre and stays far from (2, 2).
// Exact equality also rules out any shading of the colour.
TEST(Shapes, CubeCoversItsPixelsInItsExactColour)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    const Color colour = { 200, 30, 90, 255 };
    Draw3DFrame(FRONT_CAMERA, [&] { DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, colour); });
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.At(32, 24), colour);
    EXPECT_EQ(window.At(2, 2), BLACK);
}

// The camera sits in the middle of a cube reaching 2 units each way, so every line of sight meets
// the back of a face. Without culling, both the centre and the corner would be red.
TEST(Shapes, CubeSeenFromInsideIsCulled)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    const Camera3D inside = { { 0, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 }, 45.0f, CAMERA_PERSPECTIVE };
    Draw3DFrame(inside, [] { DrawCube(Vector3{ 0, 0, 0 }, 4, 4, 4, RED); });
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.At(32, 24), BLACK);
    EXPECT_EQ(window.At(0, 0), BLACK);
}

TEST(Shapes, Triangle3DShowsOnlyWhenCounterClockwiseFromTheCamera)
{
    // At y = 0 the triangle spans x from -0.5 to 0.5, so the centre pixel lies inside it. Rotating
    // the vertex order keeps the winding, while swapping two vertices reverses it, which is what
    // the cases below vary.
    const Vector3 a = { -1, -1, 0 }, b = { 1, -1, 0 }, c = { 0, 1, 0 };
    struct Case { Vector3 v1, v2, v3; Color expected; };
    const Case cases[] = {
        { a, b, c, GREEN },  // counter-clockwise seen from +z
        { b, c, a, GREEN },
        { a, c, b, BLACK },  // clockwise: culled
        { c, b, a, BLACK },
    };
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    for (const Case &test : cases) {
        // Each case clears to black first, so green from an earlier case cannot pass for this
        // one's result.
        Draw3DFrame(FRONT_CAMERA, [&] { DrawTriangle3D(test.v1, test.v2, test.v3, GREEN); });
        ASSERT_TRUE(window.Read());
        EXPECT_EQ(window.At(32, 24), test.expected);
    }
}

TEST(Shapes, CylinderCases)
{
    struct Case {
        const char *name;
        Vector3 start, end;
        float startRadius, endRadius;
        int sides;
        int vertices;   // submitted to the batch
        bool visible;   // at the centre of the frame
    };
    const Vector3 low = { 0, -1, 0 }, high = { 0, 1, 0 };
    // Each side submits 6 vertices for its flat wall and 3 for each end whose radius is not zero.
    // Six sides with both caps give 6 * 12 = 72, a cone gives 6 * 9 = 54, and side counts of 0 and
    // 2 are raised to 3, giving 36. With both radii zero the walls are still submitted but have no
    // area, so nothing shows.
    const Case cases[] = {
        { "hexagonal", low, high, 1, 1, 6, 6 * 12, true },
        { "no sides becomes three", low, high, 1, 1, 0, 3 * 12, true },
        { "two sides become three", low, high, 1, 1, 2, 3 * 12, true },
        { "cone has no end cap", low, high, 1, 0, 6, 6 * 9, true },
        { "point start has no start cap", low, high, 0, 1, 6, 6 * 9, true },
        { "zero radii submit flat sides only", low, high, 0, 0, 6, 6 * 6, false },
        { "start equals end draws nothing", low, low, 1, 1, 6, 0, false },
    };
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(FRONT_CAMERA);
        DrawCylinderEx(test.start, test.end, test.startRadius, test.endRadius, test.sides, BLUE);
        // The count is a total, so the batch must hold only this cylinder. It is read before
        // EndMode3D, while the vertices are still waiting to be drawn.
        EXPECT_EQ(batch.vertexCount, test.vertices);
        EndMode3D();
        EndDrawing();
        ASSERT_TRUE(window.Read());
        EXPECT_EQ(window.At(32, 24), test.visible ? BLUE : BLACK);
    }
}

// In 2D a cube shows its -z face: a filled rectangle. Every sequence below covers pixel (20, 24)
// with each shape, so the pixel must end in the colour of the last one submitted.
TEST(Shapes, OrderIsKeptAcrossKinds)
{
    enum Kind { LINE, CUBE, TRIANGLE, PIXEL };
    struct Step { Kind kind; Color colour; };
    // In the first three sequences each kind comes last once, so no fixed order of kinds could
    // pass them all. The last two return to an earlier kind: drawing both cubes of the fourth
    // together before its line would leave green instead of yellow.
    const std::vector<std::vector<Step>> sequences = {
        { { CUBE, RED }, { LINE, GREEN }, { TRIANGLE, BLUE } },
        { { LINE, GREEN }, { TRIANGLE, BLUE }, { CUBE, RED } },
        { { TRIANGLE, BLUE }, { CUBE, RED }, { LINE, GREEN } },
        { { CUBE, RED }, { LINE, GREEN }, { CUBE, YELLOW } },
        { { PIXEL, GREEN }, { CUBE, RED }, { CUBE, BLUE }, { LINE, YELLOW }, { PIXEL, RED } },
    };
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    for (const std::vector<Step> &sequence : sequences) {
        BeginDrawing();
        ClearBackground(BLACK);
        for (const Step &step : sequence) {
            switch (step.kind) {
            // y = 24.5 runs through the centres of pixel row 24, so the line does not depend on
            // how an edge between two rows is rounded.
            case LINE: DrawLine3D(Vector3{ 0, 24.5f, 0 }, Vector3{ 64, 24.5f, 0 }, step.colour); break;
            case CUBE: DrawCube(Vector3{ 20, 24, 0 }, 10, 10, 1, step.colour); break;
            // The centre of the probed pixel, (20.5, 24.5), is inside this triangle. With y
            // pointing down, these vertices run counter-clockwise on screen; the reverse order
            // would risk being culled.
            case TRIANGLE: DrawTriangle3D(Vector3{ 10, 10, 0 }, Vector3{ 10, 40, 0 }, Vector3{ 40, 40, 0 }, step.colour); break;
            case PIXEL: DrawPixelV(Vector2{ 20, 24 }, step.colour); break;
            }
        }
        EndDrawing();
        ASSERT_TRUE(window.Read());
        EXPECT_EQ(window.At(20, 24), sequence.back().colour) << "sequence of " << sequence.size();
    }
}

// One pixel-sized shape per pixel, each with its own colour, far more than one batch holds.
TEST(Shapes, OverflowingTheBatchDrawsEverything)
{
    const int width = 200, height = 125;  // 25,000 pixels
    OffscreenWindow window(width, height);
    ASSERT_TRUE(IsWindowReady());
    // The index is split over red and green, so no two shapes share a colour: 24,999 becomes red
    // 167 and green 97. Blue stays at 255, so a missing shape, left black, can never match.
    auto colourOf = [](int i) { return Color{ (unsigned char)(i & 255), (unsigned char)(i >> 8), 255, 255 }; };
    for (bool cubes : { true, false }) {
        SCOPED_TRACE(cubes ? "cubes" : "pixels");
        BeginDrawing();
        ClearBackground(BLACK);
        for (int i = 0; i < width * height; i++) {
            float x = (float)(i % width), y = (float)(i / width);
            // A cube is placed by its centre and a pixel by its corner. The half-pixel shift makes
            // the unit cube fill exactly the square from (x, y) to (x + 1, y + 1).
            if (cubes) DrawCube(Vector3{ x + 0.5f, y + 0.5f, 0 }, 1, 1, 1, colourOf(i));
            else DrawPixelV(Vector2{ x, y }, colourOf(i));
        }
        EndDrawing();
        ASSERT_TRUE(window.Read());
        // Mismatches are counted and checked once, so a broken batch gives one failure instead of
        // thousands.
        int wrong = 0;
        for (int i = 0; i < width * height; i++) {
            if (!(window.At(i % width, i / width) == colourOf(i))) wrong++;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Shapes, PixelAndDiscCoverWhatTheyShould)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(BLACK);
    DrawPixelV(Vector2{ 3, 7 }, GREEN);
    DrawCircleV(Vector2{ 32, 24 }, 10, BLUE);
    EndDrawing();
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.At(3, 7), GREEN);
    // The four direct neighbours must stay black, which shows that the point covers one pixel and
    // is not spread over two.
    const int neighbours[][2] = { { 2, 7 }, { 4, 7 }, { 3, 6 }, { 3, 8 } };
    for (const auto &n : neighbours) EXPECT_EQ(window.At(n[0], n[1]), BLACK) << n[0] << "," << n[1];
    EXPECT_EQ(window.At(32, 24), BLUE);
    // Measured to pixel centres, the two probes inside the disc are about 8.5 from its centre,
    // within the radius of 10. The probe at +11 is 11.5 away, and the diagonal one is about 12,
    // which a square of the same half-width would have covered.
    EXPECT_EQ(window.At(32 + 8, 24), BLUE);
    EXPECT_EQ(window.At(32, 24 - 9), BLUE);
    EXPECT_EQ(window.At(32 + 11, 24), BLACK);
    EXPECT_EQ(window.At(32 + 8, 24 + 8), BLACK);
}
