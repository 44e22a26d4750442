// Opening and closing windows: live mode refuses to run without a display, offscreen windows
// open at the asked size, and screenshots are written as opaque PNGs or fail with a reason.
#include "render_fixture.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The tests open a window, then check its state, its pixels or the PNG saved from it. Live mode is
// tried in a child process, where this helper turns the result into an exit code. The other tests
// use OffscreenWindow, whose destructor closes the window at the end of its scope, so one can
// follow another in the same process.
static void OpenLiveWindowWithoutDisplay(void)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A video driver chosen through the environment could open a window without any display, so
    // that choice is removed too.
    unsetenv("SDL_VIDEODRIVER");
    InitWindow(64, 48, "live");
    std::exit(IsWindowReady() ? 1 : 0);
}

TEST(Window, LiveModeWithoutADisplayFails)
{
    // A fresh process, so no offscreen flag or SDL state from other tests is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The helper's exit code is inverted: 0 means that no window opened, and 1 that one did.
    EXPECT_EXIT(OpenLiveWindowWithoutDisplay(), testing::ExitedWithCode(0), "");
}

TEST(Window, OffscreenWindowHasTheAskedSizeAndClosesCleanly)
{
    {
        OffscreenWindow window(40, 30);
        ASSERT_TRUE(IsWindowReady());
        EXPECT_EQ(GetScreenWidth(), 40);
        EXPECT_EQ(GetScreenHeight(), 30);
        // The buffer really holds 41 by 30 pixels, so the refusal comes from the size differing
        // from the window's, not from a short buffer.
        std::vector<unsigned char> wrongSize(41 * 30 * 4);
        EXPECT_FALSE(ReadFrameRgba(wrongSize.data(), 41, 30));
    }
    // The inner scope has ended, so the destructor has already called CloseWindow.
    EXPECT_FALSE(IsWindowReady());
    OffscreenWindow again(20, 10);
    EXPECT_TRUE(IsWindowReady()) << "a second window opens after the first closed";
    EXPECT_EQ(GetScreenWidth(), 20);
}

TEST(Window, ScreenshotIsAnOpaquePngOfTheFrame)
{
    OffscreenWindow window(48, 32);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(Color{ 255, 255, 100, 60 });  // the alpha only reaches the target's alpha
    DrawPixelV(Vector2{ 5, 3 }, Color{ 0, 0, 255, 128 });
    EndDrawing();

    const std::string path = testing::TempDir() + "render_screenshot.png";
    ASSERT_TRUE(SaveScreenPng(path.c_str()));
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb_image fill in alpha 255 where the file has none, while
    // channels still reports the file's own count.
    unsigned char *png = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(channels, 3);

    ASSERT_TRUE(window.Read());
    EXPECT_NE(window.At(0, 0).a, 255) << "the target's alpha differs, the file's must not";
    int mismatched = 0;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 48; x++) {
            const unsigned char *p = png + (y * 48 + x) * 4;
            Color frame = window.At(x, y);
            if (!(Color{ p[0], p[1], p[2], p[3] } == Color{ frame.r, frame.g, frame.b, 255 })) mismatched++;
        }
    }
    EXPECT_EQ(mismatched, 0);
    const unsigned char *blended = png + (3 * 48 + 5) * 4;
    // Alpha 128 of 255 mixes blue over the clear colour: red is 255 * 127 / 255 = 127, and blue is
    // 100 * 127 / 255 + 128, about 177.8.
    EXPECT_NEAR(blended[0], 127, 1);
    EXPECT_NEAR(blended[2], 177, 1);
    stbi_image_free(png);
    std::remove(path.c_str());
}

TEST(Window, ScreenshotToAnUnwritablePathFails)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(RED);
    EndDrawing();
    const std::string paths[] = { "/nonexistent/dir/x.png", testing::TempDir() };  // missing folder; a folder
    for (const std::string &path : paths) {
        // Capture starts after the window is open, so startup messages stay out of the log
        // compared below.
        testing::internal::CaptureStdout();
        bool saved = SaveScreenPng(path.c_str());
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(saved) << path;
        // rfind with position 0 can match only at the start, so the error must be the first thing
        // printed and must name the path.
        EXPECT_EQ(log.rfind("ERROR: FILEIO: [" + path + "] ", 0), 0u) << log;
    }
}
