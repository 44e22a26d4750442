// The title card and closing text through the recording implementation: layout on 1080- and
// 720-line screens, the glow copies in order, the fade, and the separate halvings.
#include "overlays/texts.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const TITLE = "sailing over embers";

std::vector<RecordedCall> DrawTitleAt(float t, int width = 1920, int height = 1080)
{
    // The size is set after the reset so that the reset cannot replace it, and before the draw,
    // whose layout depends on it.
    ResetRecorder();
    recorder.screenWidth = width;
    recorder.screenHeight = height;
    DrawTitleCard(t);
    return RecordedCalls();
}

std::vector<RecordedCall> DrawClosing(int width = 1920, int height = 1080)
{
    ResetRecorder();
    recorder.screenWidth = width;
    recorder.screenHeight = height;
    DrawClosingText();
    return RecordedCalls();
}

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

void ExpectText(const RecordedCall &call, const std::string &text, int x, int y, int size, Color color)
{
    // Stops here on any other kind of call, since the text and size fields below are only
    // meaningful for DRAW_TEXT. The test that called this helper continues.
    ASSERT_EQ(call.call, Call::DRAW_TEXT);
    EXPECT_EQ(call.text, text);
    EXPECT_EQ(call.v[0].x, (float)x) << text;
    EXPECT_EQ(call.v[0].y, (float)y) << text;
    EXPECT_EQ(call.number, size) << text;
    EXPECT_TRUE(SameColor(call.color, color)) << text << ": {" << (int)call.color.r << ", " << (int)call.color.g << ", "
                                              << (int)call.color.b << ", " << (int)call.color.a << "}";
}

TEST(TitleCard, LayoutOnTallAndShortScreens)
{
    // Sizes are whole divisions of the height: 1080 / 7 = 154 and 1080 / 30 = 36. The first credit
    // sits 20 below the title's line, 666 + 154 + 20 = 840, and the second a credit size plus 4
    // further down, at 880.
    struct Case { int width, height, titleSize, titleY, creditSize, creditY[2]; } cases[] = {
        { 1920, 1080, 154, 666, 36, { 840, 880 } },
        { 1280, 720, 102, 444, 24, { 566, 594 } },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawTitleAt(0.0f, c.width, c.height);
        ASSERT_EQ(calls.size(), 24u + 1u + 2u) << c.height;
        const int titleX = c.width / 2 - MeasureText(TITLE, c.titleSize) / 2;
        size_t i = 0;
        // The glow is the title repeated at every offset of a 5 by 5 grid except the centre, 24
        // copies. The loops run in the order of drawing, dx outside and dy inside, because calls
        // are matched by position.
        for (int dx = -2; dx <= 2; dx++) {
            for (int dy = -2; dy <= 2; dy++) {
                if (dx == 0 && dy == 0) continue;
                ExpectText(calls[i++], TITLE, titleX + dx, c.titleY + dy, c.titleSize, Color{ 255, 109, 194, 102 });
            }
        }
        // The white title comes after its glow copies so that it lies on top of them.
        ExpectText(calls[24], TITLE, titleX, c.titleY, c.titleSize, Color{ 255, 255, 255, 255 });
        const char *credits[2] = { "song and code", "by Tamsin Orrevald" };
        for (int k = 0; k < 2; k++) {
            const int x = c.width / 2 - MeasureText(credits[k], c.creditSize) / 2;
            ExpectText(calls[25 + (size_t)k], credits[k], x, c.creditY[k], c.creditSize, Color{ 200, 200, 200, 255 });
        }
    }
}

TEST(TitleCard, FadesOutBetweenSixAndSevenAndAHalfSeconds)
{
    // The fade runs for 1.5 s from 6.0: at 6.75 half is left, 127 for the text and 0.4 of that
    // level, 51, for the glow. At 8.49 the alpha stays at 0 instead of going negative and wrapping
    // as a byte.
    struct Case { float t; unsigned char text, glow; } cases[] = {
        { 0.0f, 255, 102 }, { 6.0f, 255, 102 }, { 6.75f, 127, 51 }, { 7.5f, 0, 0 }, { 8.49f, 0, 0 },
    };
    for (const Case &c : cases) {
        std::vector<RecordedCall> calls = DrawTitleAt(c.t);
        ASSERT_EQ(calls.size(), 27u) << "drawn even when faded out, t = " << c.t;
        for (size_t i = 0; i < 24; i++) EXPECT_EQ(calls[i].color.a, c.glow) << "t = " << c.t;
        for (size_t i = 24; i < 27; i++) EXPECT_EQ(calls[i].color.a, c.text) << "t = " << c.t;
    }
    // Between the listed points the fade falls steadily.
    unsigned char previous = 255;
    // A step of 0.1 s takes about 17 off the alpha, so even truncated bytes must fall strictly.
    // Call 24 is the white title.
    for (float t = 6.05f; t < 7.5f; t += 0.1f) {
        unsigned char alpha = DrawTitleAt(t)[24].color.a;
        EXPECT_LT(alpha, previous) << "t = " << t;
        previous = alpha;
    }
}

TEST(ClosingText, CentredWithFourGrowingGlowPasses)
{
    std::vector<RecordedCall> calls = DrawClosing();
    ASSERT_EQ(calls.size(), 17u);
    const int size = 154, y0 = 463;
    // The line is measured at the main size only; the larger glow copies are offset from this same
    // corner and not centred again.
    const int x0 = 960 - MeasureText("thank you!", size) / 2;
    size_t i = 0;
    // The largest and faintest pass is drawn first and the sharp text last. Alpha is 10 / n
    // truncated, giving 2, 3, 5 and 10, while the size goes from 154 + 24 = 178 down to 160.
    for (int n = 4; n >= 1; n--) {
        const Color glow = { 255, 255, 255, (unsigned char)(n == 4 ? 2 : n == 3 ? 3 : n == 2 ? 5 : 10) };
        const int d = 2 * n, glowSize = size + 6 * n;
        ExpectText(calls[i++], "thank you!", x0 - d, y0 - d, glowSize, glow);
        ExpectText(calls[i++], "thank you!", x0 + d, y0 - d, glowSize, glow);
        ExpectText(calls[i++], "thank you!", x0 - d, y0 + d, glowSize, glow);
        ExpectText(calls[i++], "thank you!", x0 + d, y0 + d, glowSize, glow);
    }
    EXPECT_EQ(calls[0].number, 178);
    EXPECT_EQ(calls[12].number, 160);
    ExpectText(calls[16], "thank you!", x0, y0, size, Color{ 255, 255, 255, 255 });
}

TEST(Texts, EachHalvingTruncatesOnItsOwn)
{
    // x = W / 2 - w / 2; halving W - w once would put an odd line on an even screen one pixel left.
    bool sawOddOnEven = false;
    for (int width : { 1920, 1921 }) {
        for (int height : { 1080, 1000, 900, 720, 700, 640 }) {
            const int size = height / 7;
            const int w = MeasureText("thank you!", size);
            // The last call is the white line itself; the glow copies before it are shifted.
            const int x = (int)DrawClosing(width, height).back().v[0].x;
            EXPECT_EQ(x, width / 2 - w / 2) << width << "x" << height << ", line " << w;
            // Only an even screen with an odd line tells the two formulas apart: for 1920 and 801,
            // 960 - 400 = 560 but 1119 / 2 = 559. With 1921 both give 560.
            if (width % 2 == 0 && w % 2 == 1) {
                sawOddOnEven = true;
                EXPECT_EQ(x, (width - w) / 2 + 1);
            }
            const int titleWidth = MeasureText(TITLE, size);
            EXPECT_EQ((int)DrawTitleAt(0.0f, width, height)[24].v[0].x, width / 2 - titleWidth / 2);
        }
    }
    // Line widths depend on the font, so this keeps the test from passing without having met the
    // case that matters.
    EXPECT_TRUE(sawOddOnEven) << "no odd line width among the cases: add a height";
}

}  // namespace
