// Frame read-back for capture, drawn offscreen: the ring of slots gives each frame back as
// ReadFrameRgba sees it, and leaves the renderer drawing as before.
#include "render_fixture.h"

#include <cstring>

namespace {

// A frame with no symmetry: discs across a hue sweep, translucent ones over them, stray pixels.
void DrawBusyFrame(int width, int height, int frame)
{
    BeginDrawing();
    ClearBackground(Color{ 30, 60, 90, 255 });
    for (int i = 0; i < 24; i++) {
        const float x = (float)((i * 37 + frame * 11) % width), y = (float)((i * 53) % height);
        DrawCircleV(Vector2{ x, y }, (float)(4 + i % 9), ColorFromHSV((float)i * 15.0f, 0.9f, 1.0f));
        DrawCircleV(Vector2{ y, x }, (float)(3 + i % 5), Color{ 255, 255, 255, (unsigned char)(40 + i * 8) });
    }
    for (int i = 0; i < 50; i++) DrawPixelV(Vector2{ (float)((i * 7 + frame) % width), (float)((i * 13) % height) }, Color{ 255, 0, 0, 255 });
    EndDrawing();
}

// The mapped slot, bottom row first, against the window's copy, top row first.
bool SameAsWindow(const unsigned char *mapped, const OffscreenWindow &window)
{
    const size_t row = (size_t)window.width * 4;
    for (int y = 0; y < window.height; y++) {
        if (memcmp(mapped + (size_t)(window.height - 1 - y) * row, &window.pixels[(size_t)y * row], row) != 0) return false;
    }
    return true;
}

// Frames in flight in every slot come back as their own frames, each slot reused in turn.
TEST(FrameReadback, EachSlotHoldsItsOwnFrame)
{
    const int slots = 3, frames = 8, width = 66, height = 40;
    OffscreenWindow window(width, height);
    ASSERT_TRUE(IsWindowReady());
    ASSERT_TRUE(InitFrameReadback(slots));
    std::vector<std::vector<unsigned char>> expected;
    for (int frame = 0; frame < frames + slots - 1; frame++) {
        if (frame < frames) {
            DrawBusyFrame(width, height, frame);
            ASSERT_TRUE(window.Read());
            expected.push_back(window.pixels);
            if (frame >= slots) EndFrameReadback(frame % slots);
            ASSERT_TRUE(BeginFrameReadback(frame % slots)) << frame;
        }
        const int ready = frame - (slots - 1);
        if (ready < 0) continue;
        const unsigned char *mapped = MapFrameReadback(ready % slots);
        ASSERT_NE(mapped, nullptr) << ready;
        window.pixels = expected[(size_t)ready];
        EXPECT_TRUE(SameAsWindow(mapped, window)) << "frame " << ready;
        EXPECT_FALSE(BeginFrameReadback(ready % slots)) << "a mapped slot takes no frame";
        EXPECT_EQ(MapFrameReadback(ready % slots), nullptr) << "nor is mapped twice";
    }
    EXPECT_FALSE(InitFrameReadback(0));
    EXPECT_FALSE(InitFrameReadback(FRAME_READBACK_MAX_SLOTS + 1));
}

// Read-back binds a pack buffer and a read framebuffer; the next frame, and a screenshot's
// read into client memory, must work as if it had never run.
TEST(FrameReadback, LeavesDrawingAndReadingAsBefore)
{
    std::vector<unsigned char> pictures[2];
    for (int withReadback = 0; withReadback < 2; withReadback++) {
        OffscreenWindow window(96, 54);
        ASSERT_TRUE(IsWindowReady());
        ASSERT_TRUE(InitFrameReadback(1));
        DrawBusyFrame(96, 54, 0);
        if (withReadback == 1) {
            ASSERT_TRUE(BeginFrameReadback(0));
            ASSERT_NE(MapFrameReadback(0), nullptr);
        }
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(FRONT_CAMERA);
        DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, Color{ 255, 0, 0, 128 });
        EndMode3D();
        DrawCircleV(Vector2{ 20, 20 }, 10, Color{ 0, 255, 0, 100 });
        DrawText("Quillon", 40, 30, 10, Color{ 255, 255, 255, 200 });
        EndDrawing();
        ASSERT_TRUE(window.Read());
        pictures[withReadback] = window.pixels;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(FrameReadback, NeedsAnOffscreenWindow)
{
    EXPECT_FALSE(InitFrameReadback(1)) << "no window";
    EXPECT_FALSE(BeginFrameReadback(0));
    EXPECT_EQ(MapFrameReadback(0), nullptr);
}

}  // namespace
