// The overdraw rule for opaque concentric discs against the straightforward renderer: each case
// submits the same shapes to both paths in one window and compares every pixel, and says how
// many discs the rule may turn into rings (only ever the cases where every pixel stays).
#include "platform/gl/gl_api.h"
#include "platform/gl/overdraw.h"
#include "platform/gl/renderer.h"
#include "render_fixture.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace {

constexpr int WIDTH = 256, HEIGHT = 192;
constexpr Vector2 CENTRE = { 128.3f, 96.7f };  // off the pixel grid, like the sun's

Color Band(int i, unsigned char alpha = 255)
{
    return Color{ 255, (unsigned char)(250 - i * 9), (unsigned char)(i * 11), alpha };
}

// A run of count opaque discs at CENTRE, each one pixel smaller than the last.
void NestedRun(float outer, int count, int firstBand = 0)
{
    for (int i = 0; i < count; i++) DrawCircleV(CENTRE, outer - (float)i, Band(firstBand + i));
}

// Something under the discs for them to hide: stars and a translucent square.
void Background(void)
{
    for (int i = 0; i < 40; i++) DrawPixelV(Vector2{ (float)(i * 6 + 3), (float)(i * 4 + 10) }, Color{ 255, 255, 255, 200 });
    DrawCircleV(Vector2{ 100, 80 }, 50, Color{ 0, 120, 255, 90 });
}

struct OverdrawCase {
    const char *name;
    void (*submit)(void);  // the frame's 2D shapes, after a clear; may flush or clear itself
    int ringsCut;          // fans the rule adds in the first flush: one for each disc turned
                           // into a ring, two for each cover split into its inside and ring
};

// Four faint glows over a run, each larger than the last, as the sun's.
void Glows(Vector2 centre, float radius, unsigned char alpha)
{
    for (int k = 0; k < 4; k++) DrawCircleV(centre, radius + 6.0f * (float)k, Color{ 253, 249, 0, (unsigned char)(alpha / (k + 1)) });
}

const OverdrawCase CASES[] = {
    { "NestedOpaqueRun", [] { Background(); NestedRun(60, 25); }, 24 },
    { "TranslucentDiscInTheRun",
      [] {
          NestedRun(60, 10);
          DrawCircleV(CENTRE, 50, Band(10, 128));
          NestedRun(49, 10, 11);
      },
      9 + 9 },
    { "DifferentCentres",
      [] {
          DrawCircleV(CENTRE, 60, Band(0));
          DrawCircleV(Vector2{ CENTRE.x + 0.5f, CENTRE.y }, 59, Band(1));
          DrawCircleV(Vector2{ CENTRE.x, std::nextafter(CENTRE.y, 0.0f) }, 58, Band(2));
          DrawCircleV(CENTRE, 57, Band(3));
      },
      0 },
    { "LargerDiscAfterASmallerOne",
      [] {
          DrawCircleV(CENTRE, 40, Band(0));
          DrawCircleV(CENTRE, 60, Band(1));
          DrawCircleV(CENTRE, 59, Band(2));
      },
      1 },
    { "EqualAndAlmostEqualRadii",
      [] {
          DrawCircleV(CENTRE, 60, Band(0));
          DrawCircleV(CENTRE, 60, Band(1));
          DrawCircleV(CENTRE, std::nextafter(60.0f, 0.0f), Band(2));
          DrawCircleV(CENTRE, 59.99f, Band(3));
          DrawCircleV(CENTRE, 59.9f, Band(4));
      },
      1 },  // only the last ring is thick enough to be drawn apart

    { "SmallDiscsDownToTheMinimumRadius",
      [] {
          for (int i = 0; i < 14; i++) DrawCircleV(CENTRE, 6.0f - 0.5f * (float)i, Band(i));
      },
      11 },  // radius 0 and below are drawn at 0.1: the last two discs are equal
    { "RunSplitByAFlush",
      [] {
          NestedRun(60, 5);
          BeginMode3D(FRONT_CAMERA);
          EndMode3D();
          NestedRun(55, 5, 5);
      },
      4 },
    { "RunSplitByAMidFrameClear",
      [] {
          Background();
          NestedRun(60, 5);
          ClearBackground(Color{ 255, 255, 100, 128 });
          NestedRun(55, 5, 5);
      },
      9 },
    { "CoversOverARun",
      [] {
          Background();
          NestedRun(60, 25);
          Glows(CENTRE, 64.0f, 60);
          DrawCircleV(CENTRE, 90, Color{ 0, 90, 255, 255 });  // an opaque cover
          DrawCircleV(CENTRE, 80, Band(1, 90));                // smaller than that one, still holding the run
          DrawCircleV(CENTRE, 30, Band(2, 90));                // inside the run: drawn whole
      },
      24 + 2 * 6 },
    { "NoCovers",
      [] {
          NestedRun(60, 5);
          DrawCircleV(CENTRE, 59.95f, Band(1, 90));                                  // inside the run
          DrawCircleV(Vector2{ CENTRE.x + 0.25f, CENTRE.y }, 70.0f, Band(2, 90));   // off its centre
          NestedRun(50, 5);
          DrawCircleV(CENTRE, 50.02f, Band(3, 90));                                  // rim too close
          DrawPixelV(CENTRE, BLUE);
          NestedRun(40, 5);
          DrawPixelV(CENTRE, BLUE);                                                  // not right after
          DrawCircleV(CENTRE, 70.0f, Band(4, 90));
      },
      3 * 4 },
    { "TexturedShapeInTheRun",
      [] {
          NestedRun(60, 5);
          DrawText("O", (int)CENTRE.x - 10, (int)CENTRE.y - 10, 20, Color{ 0, 0, 0, 255 });
          NestedRun(55, 5, 5);
      },
      8 },
};

void PrintTo(const OverdrawCase &c, std::ostream *out) { *out << c.name; }

// Renders one frame of submit() with the given path and returns its pixels.
std::vector<unsigned char> Render(OffscreenWindow &window, RendererPath path, void (*submit)(void))
{
    rendererPath = path;
    BeginDrawing();
    ClearBackground(Color{ 10, 5, 20, 255 });
    submit();
    EndDrawing();
    EXPECT_TRUE(window.Read());
    return window.pixels;
}

// Discs turned into rings when the shapes submitted so far are cut, without drawing them.
int RingsCut(void (*submit)(void))
{
    BeginDrawing();
    ClearBackground(BLACK);
    rendererPath = RENDERER_PLAIN;  // a flush inside submit must not cut what this counts
    submit();
    const int submitted = batch.vertexCount;
    BeginDiscPictureFlush(0, 0, 0, 0);  // no picture fits a frame of no size: every run is cut
    const VertexStream stream = CutHiddenDiscs(&batch, false);
    batch.vertexCount = 0;
    batch.commandCount = 0;
    EndDrawing();
    return (stream.vertexCount - submitted) / 108;
}

// Pixels that differ between two frames, and the first of them.
::testing::AssertionResult SamePixels(const std::vector<unsigned char> &fast, const std::vector<unsigned char> &plain)
{
    int differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < plain.size(); i += 4) {
        if (memcmp(&fast[i], &plain[i], 4) == 0) continue;
        if (differing++ == 0) first = i / 4;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, first at (" << first % WIDTH << ", " << first / WIDTH << ")";
}

class Overdraw : public ::testing::TestWithParam<OverdrawCase> {};

TEST_P(Overdraw, FastPathDrawsThePlainPixels)
{
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    const OverdrawCase &c = GetParam();
    EXPECT_EQ(RingsCut(c.submit), c.ringsCut);
    std::vector<unsigned char> plain = Render(window, RENDERER_PLAIN, c.submit);
    std::vector<unsigned char> fast = Render(window, RENDERER_FAST, c.submit);
    rendererPath = RENDERER_FAST;
    EXPECT_TRUE(SamePixels(fast, plain));
}

INSTANTIATE_TEST_SUITE_P(Cases, Overdraw, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<OverdrawCase> &test) { return std::string(test.param.name); });

// Frames in a row: a long run under glows comes back to the bit (its picture is reused and the
// run is not cut again) over a background that moves; then the glows change their look, and
// then the run changes colour, size and place at every frame (the picture is redrawn). A second,
// shorter run sits half off the screen.
TEST(Overdraw, RunPicturesAcrossFramesDrawThePlainPixels)
{
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    static int frame;
    auto submit = [] {
        DrawCircleV(Vector2{ (float)(frame * 17 % WIDTH), 90.0f }, 70, Color{ 0, 200, 90, 120 });
        Background();
        const int step = (frame < 5) ? 0 : frame;  // the same run for five frames, then another each frame
        for (int i = 0; i < 30; i++) {
            DrawCircleV(Vector2{ CENTRE.x + (float)step, CENTRE.y }, 60.0f - (float)(i + step), Band(i + step % 3));
        }
        // Glows whose looks stay for four frames, then change at every frame.
        Glows(Vector2{ CENTRE.x + (float)step, CENTRE.y }, 62.0f - (float)step, (unsigned char)(frame < 3 ? 40 : 50));
        DrawCircleV(CENTRE, 20, Color{ 255, 255, 255, 60 });
        for (int i = 0; i < 6; i++) DrawCircleV(Vector2{ (float)WIDTH - 10.0f, 30.0f }, 40.0f - (float)i * 3.0f, Band(i));
        DrawPixelV(CENTRE, BLUE);
    };
    const bool HELD[8] = { false, true, true, false, true, false, false, false };
    for (frame = 0; frame < 8; frame++) {
        std::vector<unsigned char> plain = Render(window, RENDERER_PLAIN, submit);
        std::vector<unsigned char> fast = Render(window, RENDERER_FAST, submit);
        EXPECT_TRUE(SamePixels(fast, plain)) << "frame " << frame;
        ASSERT_EQ(discRuns.count, 2) << "frame " << frame;
        EXPECT_EQ(discRuns.runs[0].held, HELD[frame]) << "frame " << frame;
        EXPECT_EQ(RingsCut(submit), 29 + 2 * 4 + 5) << "frame " << frame;
    }
    rendererPath = RENDERER_FAST;
}

// A run the picture holds comes after another long run in the same flush: the other one is
// drawn as rings, so the picture the held run copies is not drawn over first.
TEST(Overdraw, HeldRunAfterAnotherRunDrawsThePlainPixels)
{
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    static bool other;
    auto submit = [] {
        if (other) NestedRun(50, 20, 3);
        DrawPixelV(Vector2{ 0, 0 }, BLUE);  // or the disc below would cover that run
        DrawCircleV(CENTRE, 70, Color{ 0, 200, 90, 255 });  // hides the other run: pixels tell
        NestedRun(60, 20);
    };
    other = false;
    Render(window, RENDERER_FAST, submit);
    other = true;
    std::vector<unsigned char> plain = Render(window, RENDERER_PLAIN, submit);
    std::vector<unsigned char> fast = Render(window, RENDERER_FAST, submit);
    EXPECT_TRUE(SamePixels(fast, plain));
    ASSERT_EQ(discRuns.count, 2);
    EXPECT_FALSE(discRuns.runs[0].held);
    EXPECT_TRUE(discRuns.runs[1].held);
    rendererPath = RENDERER_FAST;
}

// Text drawn over translucent copies of itself, as the title's glow: the closing opaque quads
// mask the full-coverage pixels from what the flush draws before them.
void GlowingText(const char *text, int x, int y, int size, Color color, int spread)
{
    for (int d = -spread; d <= spread; d++) DrawText(text, x + d, y - d, size, Color{ 255, 109, 194, 102 });
    DrawText(text, x, y, size, color);
}

struct TextMaskCase {
    const char *name;
    void (*submit)(void);
    bool masked;  // whether the last flush masks
};

const TextMaskCase TEXT_MASK_CASES[] = {
    { "GlowUnderOpaqueText",
      [] {
          Background();
          NestedRun(60, 10);
          GlowingText("Ox", 70, 60, 70, Color{ 255, 255, 255, 255 }, 3);
          DrawText("Ox", 72, 130, 20, Color{ 200, 200, 200, 255 });
      },
      true },
    { "TranslucentTextLast",
      [] {
          GlowingText("Ox", 70, 60, 70, Color{ 255, 255, 255, 255 }, 3);
          DrawText("Ox", 70, 60, 70, Color{ 255, 255, 255, 254 });
      },
      false },
    { "LessTextBeneath",
      [] {
          Background();
          DrawText("O", 70, 60, 70, Color{ 255, 109, 194, 102 });
          DrawText("Ox", 70, 60, 70, Color{ 255, 255, 255, 255 });
      },
      false },
    { "MasksInTwoFlushesOfAFrame",
      [] {
          GlowingText("Ox", 70, 60, 70, Color{ 255, 255, 255, 255 }, 2);
          BeginMode3D(FRONT_CAMERA);
          EndMode3D();
          GlowingText("xO", 60, 50, 80, Color{ 0, 255, 0, 255 }, 2);
      },
      true },
    { "MasksAroundAMidFrameClear",
      [] {
          GlowingText("Ox", 70, 60, 70, Color{ 255, 255, 255, 255 }, 2);
          BeginMode3D(FRONT_CAMERA);
          EndMode3D();
          ClearBackground(Color{ 255, 255, 100, 128 });
          GlowingText("Ox", 70, 60, 70, Color{ 0, 255, 0, 255 }, 2);
      },
      true },
};

void PrintTo(const TextMaskCase &c, std::ostream *out) { *out << c.name; }

class TextMask : public ::testing::TestWithParam<TextMaskCase> {};

TEST_P(TextMask, FastPathDrawsThePlainPixels)
{
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    const TextMaskCase &c = GetParam();
    std::vector<unsigned char> plain = Render(window, RENDERER_PLAIN, c.submit);
    std::vector<unsigned char> fast = Render(window, RENDERER_FAST, c.submit);
    EXPECT_TRUE(SamePixels(fast, plain));
    // The last flush's shapes, found again without drawing them.
    BeginDrawing();
    ClearBackground(BLACK);
    rendererPath = RENDERER_PLAIN;
    c.submit();
    EXPECT_EQ(FindTextMask(&batch, batch.vertices, false).count > 0, c.masked);
    EXPECT_EQ(FindTextMask(&batch, batch.vertices, true).count, 0) << "nothing is masked under the depth test";
    batch.vertexCount = 0;
    batch.commandCount = 0;
    EndDrawing();
    rendererPath = RENDERER_FAST;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextMask, ::testing::ValuesIn(TEXT_MASK_CASES),
                         [](const ::testing::TestParamInfo<TextMaskCase> &test) { return std::string(test.param.name); });

// The fast renderer has programs of its own beside the plain one: untextured shapes without the
// texture fetch, and pictures copied as they are.
TEST(Overdraw, FastRendererHasItsOwnPrograms)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    EXPECT_NE(glObjects.solidProgram, glObjects.program);
    EXPECT_NE(glObjects.pictureProgram, 0u);
}

// Discs in the 3D pass keep the depth test's say: nothing is cut there.
TEST(Overdraw, NothingIsCutUnderTheDepthTest)
{
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    NestedRun(60, 5);
    const int submitted = batch.vertexCount;
    EXPECT_EQ(CutHiddenDiscs(&batch, true).vertexCount, submitted);
    EXPECT_GT(CutHiddenDiscs(&batch, false).vertexCount, submitted);
    batch.vertexCount = 0;
    batch.commandCount = 0;
    EndDrawing();
}

// Runs of random length at random centres off the pixel grid, shrinking by random steps from
// a few hundredths of a pixel to a few pixels, some discs translucent: every pixel as plain.
TEST(Overdraw, RandomRunsDrawThePlainPixels)
{
    const int SEEDS = 40;
    OffscreenWindow window(WIDTH, HEIGHT);
    ASSERT_TRUE(IsWindowReady());
    static std::mt19937 generator;
    int cut = 0;
    for (int seed = 1; seed <= SEEDS; seed++) {
        generator.seed((unsigned)seed);
        auto submit = [] {
            std::mt19937 &g = generator;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            for (int run = 0; run < 4; run++) {
                Vector2 centre = { 20.0f + unit(g) * (WIDTH - 40), 20.0f + unit(g) * (HEIGHT - 40) };
                float radius = 10.0f + unit(g) * 90.0f;
                for (int i = 0; i < 30 && radius > 0.0f; i++) {
                    unsigned char alpha = (unit(g) < 0.1f) ? 100 : 255;
                    DrawCircleV(centre, radius, Color{ (unsigned char)(i * 8), (unsigned char)(run * 60), 200, alpha });
                    radius -= (unit(g) < 0.3f) ? unit(g) * 0.1f : unit(g) * 4.0f;
                }
            }
        };
        std::mt19937 saved = generator;
        cut += RingsCut(submit);
        generator = saved;
        std::vector<unsigned char> plain = Render(window, RENDERER_PLAIN, submit);
        generator = saved;
        std::vector<unsigned char> fast = Render(window, RENDERER_FAST, submit);
        EXPECT_TRUE(SamePixels(fast, plain)) << "seed " << seed;
    }
    EXPECT_GT(cut, SEEDS * 40) << "the runs exercise the rule";
    rendererPath = RENDERER_FAST;
}

}  // namespace
