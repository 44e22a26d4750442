// The embedded font is cut down to printable ASCII at build time. These checks hold it against
// the full font file it was cut from: every printable glyph must keep its metrics and rasterise
// to the same coverage at the sizes the show uses, so text measures and draws as before.
#include "platform/font/font.h"

#include <gtest/gtest.h>
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Opens the full font and the embedded one side by side with stb_truetype and compares them
// character by character. One scale per size serves both fonts, so boxes and coverage can be
// compared for equality, with no tolerance.
struct LoadedFont {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info;
};

// stb_truetype keeps a pointer to the bytes instead of copying them, so they must outlive the font
// info.
bool InitFont(stbtt_fontinfo *info, const unsigned char *bytes)
{
    return stbtt_InitFont(info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)) != 0;
}

// Fills box with the glyph's pixel bounds and returns one coverage byte per pixel, rows packed
// with a stride of the box width. A glyph with no outline, such as the space, has an empty box and
// gives an empty vector without being rasterised.
std::vector<unsigned char> Rasterise(const stbtt_fontinfo *font, float scale, int code, int box[4])
{
    int glyph = stbtt_FindGlyphIndex(font, code);
    stbtt_GetGlyphBitmapBox(font, glyph, scale, scale, &box[0], &box[1], &box[2], &box[3]);
    std::vector<unsigned char> coverage((size_t)(box[2] - box[0]) * (size_t)(box[3] - box[1]));
    if (!coverage.empty()) {
        stbtt_MakeGlyphBitmap(font, coverage.data(), box[2] - box[0], box[3] - box[1], box[2] - box[0], scale, scale, glyph);
    }
    return coverage;
}

TEST(FontSubset, EveryPrintableGlyphMatchesTheFullFont)
{
    std::ifstream file(QUILLON_FONT_FILE, std::ios::binary);
    ASSERT_TRUE(file) << QUILLON_FONT_FILE;
    std::vector<unsigned char> fullBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stbtt_fontinfo full, embedded;
    ASSERT_TRUE(InitFont(&full, fullBytes.data()));
    ASSERT_TRUE(InitFont(&embedded, FONT_FILE_BYTES));
    // Without this, embedding the whole font would pass every comparison below.
    EXPECT_LT(FONT_FILE_SIZE, fullBytes.size() / 10) << "the embedded font is not cut down";

    int fullMetrics[3], embeddedMetrics[3];
    stbtt_GetFontVMetrics(&full, &fullMetrics[0], &fullMetrics[1], &fullMetrics[2]);
    stbtt_GetFontVMetrics(&embedded, &embeddedMetrics[0], &embeddedMetrics[1], &embeddedMetrics[2]);
    EXPECT_EQ(std::vector<int>(fullMetrics, fullMetrics + 3), std::vector<int>(embeddedMetrics, embeddedMetrics + 3));

    for (int size : { FONT_MIN_SIZE, 17, 36, 154, 617 }) {
        const float scale = stbtt_ScaleForPixelHeight(&full, (float)size);
        // The scale comes from each font's own ascent and descent; exact equality here is what
        // lets the full font's scale be used for both.
        ASSERT_EQ(scale, stbtt_ScaleForPixelHeight(&embedded, (float)size));
        for (int code = FONT_FIRST_CHAR; code <= FONT_LAST_CHAR; code++) {
            // Names the size and character in any failure below, as the checks themselves show
            // only numbers.
            SCOPED_TRACE(testing::Message() << "size " << size << ", '" << (char)code << "'");
            int fullAdvance, fullBearing, embeddedAdvance, embeddedBearing;
            stbtt_GetCodepointHMetrics(&full, code, &fullAdvance, &fullBearing);
            stbtt_GetCodepointHMetrics(&embedded, code, &embeddedAdvance, &embeddedBearing);
            EXPECT_EQ(fullAdvance, embeddedAdvance);
            EXPECT_EQ(fullBearing, embeddedBearing);
            // Index 0 is the missing-glyph shape. A character absent from both fonts would
            // otherwise compare as equal.
            ASSERT_NE(stbtt_FindGlyphIndex(&embedded, code), 0);
            int fullBox[4], embeddedBox[4];
            std::vector<unsigned char> fullCoverage = Rasterise(&full, scale, code, fullBox);
            std::vector<unsigned char> embeddedCoverage = Rasterise(&embedded, scale, code, embeddedBox);
            EXPECT_EQ(std::vector<int>(fullBox, fullBox + 4), std::vector<int>(embeddedBox, embeddedBox + 4));
            EXPECT_TRUE(fullCoverage == embeddedCoverage);
        }
    }
}

}  // namespace
