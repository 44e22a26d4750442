// Text drawn offscreen and probed: MeasureText is the width of the lit columns, (x, y) is the
// top-left corner of a line size pixels tall, sizes below 10 draw as 10, the colour's alpha
// is honoured, text keeps its place among the shapes in one ordered batch, and a full glyph
// atlas is refilled only after what still samples it has been drawn.
#include "platform/gl/renderer.h"
#include "platform/font/font.h"
#include "render_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr Color WHITE = { 255, 255, 255, 255 };

// Bounds of the pixels that differ from black: columns [left, right), rows [top, bottom).
struct Ink {
    int left, right, top, bottom;
    int brightest;  // highest red value seen
};

Ink FindInk(const OffscreenWindow &window)
{
    Ink ink = { window.width, 0, window.height, 0, 0 };
    for (int y = 0; y < window.height; y++) {
        for (int x = 0; x < window.width; x++) {
            Color c = window.At(x, y);
            if (c.r == 0 && c.g == 0 && c.b == 0) continue;
            if (x < ink.left) ink.left = x;
            if (x + 1 > ink.right) ink.right = x + 1;
            if (y < ink.top) ink.top = y;
            if (y + 1 > ink.bottom) ink.bottom = y + 1;
            if (c.r > ink.brightest) ink.brightest = c.r;
        }
    }
    return ink;
}

Ink DrawAndFind(OffscreenWindow &window, const char *text, int x, int y, int size, Color color)
{
    BeginDrawing();
    ClearBackground(BLACK);
    DrawText(text, x, y, size, color);
    EndDrawing();
    EXPECT_TRUE(window.Read());
    return FindInk(window);
}

TEST(Text, MeasureTextIsTheWidthOfTheLitColumns)
{
    const char *const texts[] = { "sailing over embers", "song and code", "by Tamsin Orrevald", "thank you!", "jW|_ 1l.", "/quill*on~" };
    const int sizes[] = { 10, 13, 24, 36, 102, 154, 160, 178 };
    OffscreenWindow window(1800, 200);
    ASSERT_TRUE(IsWindowReady());
    for (const char *text : texts) {
        for (int size : sizes) {
            int width = MeasureText(text, size);
            Ink ink = DrawAndFind(window, text, 17, 5, size, WHITE);
            ASSERT_LT(width, 1800 - 20) << text;
            EXPECT_EQ(ink.left, 17) << '"' << text << "\" at " << size;
            EXPECT_EQ(ink.right, 17 + width) << '"' << text << "\" at " << size;
        }
    }
}

TEST(Text, EveryCharacterSpansItsMeasuredWidthWithinTheLine)
{
    OffscreenWindow window(240, 200);
    ASSERT_TRUE(IsWindowReady());
    for (int size : { 10, 11, 17, 36, 154 }) {
        for (char c = '!'; c <= '~'; c++) {
            const char text[2] = { c, '\0' };
            int width = MeasureText(text, size);
            Ink ink = DrawAndFind(window, text, 40, 10, size, WHITE);
            EXPECT_GT(width, 0) << c;
            EXPECT_EQ(ink.left, 40) << '\'' << c << "' at " << size;
            EXPECT_EQ(ink.right, 40 + width) << '\'' << c << "' at " << size;
            EXPECT_GE(ink.top, 10) << '\'' << c << "' at " << size;
            EXPECT_LE(ink.bottom, 10 + size) << '\'' << c << "' at " << size;
        }
    }
}

TEST(Text, PositionIsTheTopLeftOfALineSizePixelsTall)
{
    OffscreenWindow window(400, 240);
    ASSERT_TRUE(IsWindowReady());
    // '|' runs from near the ascender down to the descender line, the bottom of the line.
    const int x = 31, y = 47, size = 120;
    Ink ink = DrawAndFind(window, "|Hg_", x, y, size, WHITE);
    EXPECT_EQ(ink.left, x);
    EXPECT_GE(ink.top, y);
    EXPECT_LE(ink.top, y + size / 5);
    EXPECT_LE(ink.bottom, y + size);
    EXPECT_GE(ink.bottom, y + size - 2);

    // Blank text draws nothing and measures nothing.
    EXPECT_EQ(MeasureText("", 40), 0);
    EXPECT_EQ(MeasureText("   ", 40), 0);
    Ink none = DrawAndFind(window, "   ", x, y, 40, WHITE);
    EXPECT_EQ(none.right, 0);
}

TEST(Text, SizesBelowTenDrawAsTen)
{
    OffscreenWindow window(200, 40);
    ASSERT_TRUE(IsWindowReady());
    const char *text = "Quillon 42";
    DrawAndFind(window, text, 5, 5, 10, WHITE);
    const std::vector<unsigned char> atTen = window.pixels;
    ASSERT_GT(MeasureText(text, 10), 30);
    for (int size : { 9, 4, 1, 0, -6 }) {
        EXPECT_EQ(MeasureText(text, size), MeasureText(text, 10)) << size;
        DrawAndFind(window, text, 5, 5, size, WHITE);
        EXPECT_TRUE(window.pixels == atTen) << "size " << size << " differs from size 10";
    }
    DrawAndFind(window, text, 5, 5, 11, WHITE);
    EXPECT_FALSE(window.pixels == atTen) << "size 11 is drawn at its own size";
}

TEST(Text, GlyphsTakeTheColourAndItsAlpha)
{
    OffscreenWindow window(300, 120);
    ASSERT_TRUE(IsWindowReady());
    struct Case { Color color; int brightest; } cases[] = {
        { WHITE, 255 }, { { 255, 255, 255, 127 }, 127 }, { { 255, 255, 255, 10 }, 10 }, { { 255, 255, 255, 0 }, 0 },
    };
    for (const Case &c : cases) {
        Ink ink = DrawAndFind(window, "Im", 10, 10, 90, c.color);
        EXPECT_NEAR(ink.brightest, c.brightest, 1) << "alpha " << (int)c.color.a;
    }
    // Inside a stem the glyph is solid: the colour itself.
    const Color tint = { 200, 100, 50, 255 };
    DrawAndFind(window, "I", 10, 10, 90, tint);
    int found = 0;
    for (int y = 0; y < window.height; y++) {
        for (int x = 0; x < window.width; x++) found += (window.At(x, y) == tint) ? 1 : 0;
    }
    EXPECT_GT(found, 200);
}

TEST(Text, TextKeepsItsPlaceAmongShapesInTheBatch)
{
    OffscreenWindow window(200, 100);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    ClearBackground(BLACK);
    DrawCircleV(Vector2{ 50, 50 }, 45, RED);
    DrawText("M", 20, 10, 80, WHITE);
    DrawText("M", 110, 10, 80, WHITE);
    DrawCircleV(Vector2{ 150, 50 }, 20, BLUE);
    ASSERT_EQ(batch.commandCount, 3) << "the two texts share one draw; texture changes open new ones";
    EXPECT_EQ(batch.commands[0].texture, 0u);
    EXPECT_NE(batch.commands[1].texture, 0u);
    EXPECT_EQ(batch.commands[1].vertexCount, 12);
    EXPECT_EQ(batch.commands[2].texture, 0u);
    EndDrawing();
    ASSERT_TRUE(window.Read());

    // Over the red disc the text is white; the blue disc, drawn later, covers the second M.
    int whiteOverRed = 0;
    for (int y = 0; y < window.height; y++) {
        for (int x = 0; x < 100; x++) whiteOverRed += (window.At(x, y) == WHITE) ? 1 : 0;
    }
    EXPECT_GT(whiteOverRed, 100);
    EXPECT_EQ(window.At(10, 50), RED);
    EXPECT_EQ(window.At(150, 50), BLUE);
}

TEST(Text, AFullAtlasDrawsPendingTextBeforeRefilling)
{
    OffscreenWindow window(300, 120);
    ASSERT_TRUE(IsWindowReady());
    DrawAndFind(window, "Rg", 10, 10, 90, WHITE);
    const std::vector<unsigned char> alone = window.pixels;

    // Glyph sizes nobody has drawn yet fill the atlas several times over, off the window, while
    // the first text waits in the batch: it must still show its own glyphs.
    const int generation = GetFontAtlas().generation;
    BeginDrawing();
    ClearBackground(BLACK);
    DrawText("Rg", 10, 10, 90, WHITE);
    std::string printable;
    for (char c = '!'; c <= '~'; c++) printable += c;
    for (int size : { 500, 600, 700 }) DrawText(printable.c_str(), 0, 500, size, WHITE);
    EndDrawing();
    EXPECT_GT(GetFontAtlas().generation, generation + 1) << "the atlas was not refilled";
    ASSERT_TRUE(window.Read());
    EXPECT_TRUE(window.pixels == alone);
}

}  // namespace
