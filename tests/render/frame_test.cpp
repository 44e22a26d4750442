// Frame-level behaviour drawn offscreen: clears, the mid-frame clear against the batch, depth
// writes of translucent shapes, disabled drawing and the fixed-step clock.
#include "platform/gl/renderer.h"
#include "render_fixture.h"

// Draws small frames offscreen and checks the pixels read back once EndDrawing has flushed them,
// or the frame clock around that call. The pixel tests depend on the order of submission, since
// ending the 3D pass flushes its shapes while later 2D shapes wait for the end of the frame.
// Drawing can be disabled and the time step fixed through global settings, which the tests put
// back after use.
TEST(Frame, ClearColourReadsBackExactly)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    const Color colour = { 10, 5, 20, 255 };
    BeginDrawing();
    ClearBackground(colour);
    EndDrawing();
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.At(0, 0), colour);
    EXPECT_EQ(window.At(63, 47), colour);
    EXPECT_EQ(window.At(31, 20), colour);
}

TEST(Frame, MidFrameClearWipesThe3DPassButNotPendingShapes)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode3D(FRONT_CAMERA);
    DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, RED);
    EndMode3D();
    DrawPixelV(Vector2{ 5, 5 }, GREEN);
    DrawCircleV(Vector2{ 48, 12 }, 6, BLUE);
    ClearBackground(YELLOW);
    EndDrawing();
    ASSERT_TRUE(window.Read());

    EXPECT_EQ(window.At(32, 24), YELLOW) << "the flushed cube is cleared";
    EXPECT_EQ(window.At(5, 5), GREEN) << "the pixel submitted before the clear is drawn after it";
    EXPECT_EQ(window.At(48, 12), BLUE) << "so is the disc";
    // The four neighbours show that the pixel covers exactly one position and has not spilled or
    // shifted.
    EXPECT_EQ(window.At(4, 5), YELLOW);
    EXPECT_EQ(window.At(6, 5), YELLOW);
    EXPECT_EQ(window.At(5, 4), YELLOW);
    EXPECT_EQ(window.At(5, 6), YELLOW);
}

TEST(Frame, TranslucentCubeWritesDepth)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode3D(FRONT_CAMERA);
    DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, Color{ 255, 0, 0, 128 });
    DrawCube(Vector3{ 0, 0, -3 }, 3, 3, 1, GREEN);  // behind, drawn later
    EndMode3D();
    EndDrawing();
    ASSERT_TRUE(window.Read());

    Color centre = window.At(32, 24);
    EXPECT_EQ(centre.g, 0) << "the opaque cube behind fails the depth test: " << centre;
    // One layer at alpha 128 over black gives 255 * 128 / 255 = 128. A second blended face of the
    // same cube would raise it to about 192.
    EXPECT_NEAR(centre.r, 128, 1) << centre;
    EXPECT_EQ(window.At(32, 24 - 10), GREEN) << "outside the translucent cube the far one shows";
}

TEST(Frame, DisabledDrawingLeavesTheTargetUntouched)
{
    OffscreenWindow window(64, 48);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(RED);
    EndDrawing();

    SetDrawingEnabled(false);
    BeginDrawing();
    ClearBackground(BLUE);
    BeginMode3D(FRONT_CAMERA);
    DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, GREEN);
    EndMode3D();
    DrawCircleV(Vector2{ 10, 10 }, 5, GREEN);
    // Checked before EndDrawing, which would leave the count at zero even if shapes had been
    // stored.
    EXPECT_EQ(batch.vertexCount, 0);
    EndDrawing();
    SetDrawingEnabled(true);

    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.At(32, 24), RED);
    EXPECT_EQ(window.At(10, 10), RED);
}

TEST(Frame, FixedFrameTimeIsZeroInTheFirstFrameThenTheStep)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    SetFixedFrameTime(0.25f);
    // The first frame has no predecessor to measure from. The step 0.25 is exact in binary, so
    // plain equality holds.
    const float expected[] = { 0.0f, 0.25f, 0.25f };
    for (float seconds : expected) {
        BeginDrawing();
        EXPECT_EQ(GetFrameTime(), seconds);
        EndDrawing();
    }
    SetFixedFrameTime(0.0f);
    BeginDrawing();
    EndDrawing();
    EXPECT_NE(GetFrameTime(), 0.25f) << "measured again once the step is removed";
    EXPECT_GT(GetFrameTime(), 0.0f);
}

TEST(Frame, MeasuredFrameTimeIsZeroUntilTheFirstFrameEnds)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    EXPECT_EQ(GetFrameTime(), 0.0f);
    double before = GetTime();
    // The wait starts after BeginDrawing and finishes before EndDrawing, so the measured frame
    // cannot be shorter than these 2 ms.
    while (GetTime() - before < 0.002) {
    }
    EndDrawing();
    EXPECT_GE(GetFrameTime(), 0.002f);
    EXPECT_GT(GetTime(), before);
}
