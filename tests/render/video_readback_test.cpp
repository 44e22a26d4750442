// Video read-back drawn offscreen: the GL's YUV 4:2:0 against the conversion worked out on the
// CPU from the same frame's RGBA, the ring of slots, and the renderer's state after the pass.
#include "render_fixture.h"

#include <cmath>
#include <cstdlib>

namespace {

// A frame with something in every corner and no symmetry: a hue sweep of discs, translucent
// discs over them, and single pixels of pure colours on odd and even rows and columns.
void DrawBusyFrame(int width, int height, int frame)
{
    BeginDrawing();
    ClearBackground(Color{ 30, 60, 90, 255 });
    for (int i = 0; i < 24; i++) {
        const float x = (float)((i * 37 + frame * 11) % width), y = (float)((i * 53) % height);
        DrawCircleV(Vector2{ x, y }, (float)(4 + i % 9) * (float)width / 160.0f, ColorFromHSV((float)i * 15.0f, 0.9f, 1.0f));
        DrawCircleV(Vector2{ y, x }, (float)(3 + i % 5), Color{ 255, 255, 255, (unsigned char)(40 + i * 8) });
    }
    const Color pure[] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 } };
    for (int i = 0; i < 200; i++) DrawPixelV(Vector2{ (float)((i * 7) % width), (float)((i * 13) % height) }, pure[i % 5]);
    EndDrawing();
}

// BT.709 limited range from full-range RGB, in double precision.
const double KR = 0.2126, KG = 0.7152, KB = 0.0722;

double Luma(double r, double g, double b) { return (KR * r + KG * g + KB * b) / 255.0; }

int Largest(const std::vector<int> &differences)
{
    int largest = 0;
    for (int d : differences) largest = std::max(largest, std::abs(d));
    return largest;
}

struct Planes {
    std::vector<int> y, u, v;  // GL's bytes minus the reference's
};

// The read-back's planes against the reference conversion of window.pixels (top row first).
Planes Compare(const OffscreenWindow &window, const VideoFrame &frame)
{
    Planes out;
    const int w = window.width, h = window.height;
    for (int row = 0; row < h; row++) {
        for (int x = 0; x < w; x++) {
            const Color c = window.At(x, row);
            const int expected = (int)std::lround(16.0 + 219.0 * Luma(c.r, c.g, c.b));
            out.y.push_back((int)frame.planes[0][(size_t)row * (size_t)frame.strides[0] + (size_t)x] - expected);
        }
    }
    for (int row = 0; row < h / 2; row++) {
        for (int x = 0; x < w / 2; x++) {
            double r = 0.0, g = 0.0, b = 0.0;
            for (int k = 0; k < 4; k++) {
                const Color c = window.At(2 * x + k % 2, 2 * row + k / 2);
                r += c.r / 4.0;
                g += c.g / 4.0;
                b += c.b / 4.0;
            }
            const double y = Luma(r, g, b);
            const int u = (int)std::lround(128.0 + 224.0 / 1.8556 * (b / 255.0 - y));
            const int v = (int)std::lround(128.0 + 224.0 / 1.5748 * (r / 255.0 - y));
            out.u.push_back((int)frame.planes[1][(size_t)row * (size_t)frame.strides[1] + (size_t)x] - u);
            out.v.push_back((int)frame.planes[2][(size_t)row * (size_t)frame.strides[2] + (size_t)x] - v);
        }
    }
    return out;
}

TEST(VideoReadback, PlanesMatchTheReferenceConversion)
{
    // Widths that fill the packed rows exactly and ones that leave padding after them.
    struct Size { int width, height; } sizes[] = { { 320, 180 }, { 322, 182 }, { 1920, 1080 }, { 2, 2 }, { 14, 6 } };
    for (const Size &size : sizes) {
        OffscreenWindow window(size.width, size.height);
        ASSERT_TRUE(IsWindowReady());
        ASSERT_TRUE(InitVideoReadback(1));
        DrawBusyFrame(size.width, size.height, 0);
        ASSERT_TRUE(window.Read());
        ASSERT_TRUE(BeginVideoReadback(0));
        VideoFrame frame{};
        ASSERT_TRUE(MapVideoReadback(0, &frame));
        for (int i = 0; i < 3; i++) EXPECT_GE(frame.strides[i], i == 0 ? size.width : size.width / 2);
        const Planes planes = Compare(window, frame);
        EndVideoReadback(0);
        // The GL rounds in single precision and the chroma mean comes from 8-bit filtering.
        EXPECT_LE(Largest(planes.y), 1) << size.width << "x" << size.height;
        EXPECT_LE(Largest(planes.u), 1) << size.width << "x" << size.height;
        EXPECT_LE(Largest(planes.v), 1) << size.width << "x" << size.height;
    }
}

// Frames in flight in every slot come back as their own frames, each slot reused in turn.
TEST(VideoReadback, EachSlotHoldsItsOwnFrame)
{
    const int slots = 3, frames = 8;
    OffscreenWindow window(64, 36);
    ASSERT_TRUE(IsWindowReady());
    ASSERT_TRUE(InitVideoReadback(slots));
    auto grey = [](int frame) { return (unsigned char)(20 + frame * 25); };
    auto luma = [&](int frame) { return (int)std::lround(16.0 + 219.0 * grey(frame) / 255.0); };
    for (int frame = 0; frame < frames + slots - 1; frame++) {
        if (frame < frames) {
            BeginDrawing();
            ClearBackground(Color{ grey(frame), grey(frame), grey(frame), 255 });
            EndDrawing();
            if (frame >= slots) EndVideoReadback(frame % slots);
            ASSERT_TRUE(BeginVideoReadback(frame % slots)) << frame;
        }
        const int ready = frame - (slots - 1);
        if (ready < 0) continue;
        VideoFrame mapped{};
        ASSERT_TRUE(MapVideoReadback(ready % slots, &mapped)) << ready;
        EXPECT_EQ(mapped.planes[0][0], luma(ready)) << ready;
        EXPECT_EQ(mapped.planes[0][35 * mapped.strides[0] + 63], luma(ready)) << ready;
        EXPECT_EQ(mapped.planes[1][17 * mapped.strides[1] + 31], 128) << "grey has no chroma";
        EXPECT_FALSE(BeginVideoReadback(ready % slots)) << "a mapped slot takes no frame";
    }
    EXPECT_FALSE(InitVideoReadback(0));
    EXPECT_FALSE(InitVideoReadback(VIDEO_READBACK_MAX_SLOTS + 1));
}

// The pass binds its own program, target, texture and blending; the next frame must draw as if
// it had never run.
TEST(VideoReadback, NextFrameDrawsAsWithoutIt)
{
    std::vector<unsigned char> pictures[2];
    for (int withReadback = 0; withReadback < 2; withReadback++) {
        OffscreenWindow window(96, 54);
        ASSERT_TRUE(IsWindowReady());
        ASSERT_TRUE(InitVideoReadback(1));
        DrawBusyFrame(96, 54, 0);
        if (withReadback == 1) {
            ASSERT_TRUE(BeginVideoReadback(0));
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

TEST(VideoReadback, NeedsAnOffscreenWindow)
{
    EXPECT_FALSE(InitVideoReadback(1)) << "no window";
    EXPECT_FALSE(BeginVideoReadback(0));
    VideoFrame frame{};
    EXPECT_FALSE(MapVideoReadback(0, &frame));
}

}  // namespace
