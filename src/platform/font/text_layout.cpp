// Glyph placement and MeasureText, shared by both platform implementations (see font.h for
// the width rule).
#include "platform/font/font.h"
#include "platform/platform.h"

#include <cmath>

// Moves a pen along a text and turns each cached glyph into a quad with pixel edges and atlas
// coordinates. TextInkSpan merges the edges of the inked quads, and MeasureText returns the
// distance between them, so blanks at either end add no width.
bool PlaceGlyph(int fontSize, char c, float *pen, GlyphQuad *quad)
{
    const CachedGlyph glyph = FindGlyph(fontSize, c);
    // Only the drawn origin is rounded; the pen keeps its fraction. With advances of 7.4 the
    // origins are 0, 7 and 15, so rounding errors don't add up.
    const int origin = (int)floorf(*pen + 0.5f);
    *pen = *pen + glyph.advance;
    if (glyph.inkWidth == 0) return false;

    quad->left = origin + glyph.inkLeft;
    quad->right = quad->left + glyph.inkWidth;
    quad->top = glyph.inkTop;
    quad->bottom = glyph.inkTop + glyph.inkHeight;
    const float texel = 1.0f / (float)FONT_ATLAS_SIZE;
    quad->u0 = (float)glyph.atlasX * texel;
    quad->u1 = (float)(glyph.atlasX + glyph.inkWidth) * texel;
    quad->v0 = (float)glyph.atlasY * texel;
    quad->v1 = (float)(glyph.atlasY + glyph.inkHeight) * texel;
    return true;
}

void TextInkSpan(const char *text, int fontSize, int *left, int *right)
{
    float pen = 0.0f;
    bool inked = false;
    *left = 0;
    *right = 0;
    GlyphQuad quad;
    for (const char *c = text; *c != '\0'; c++) {
        if (!PlaceGlyph(fontSize, *c, &pen, &quad)) continue;
        if (!inked || quad.left < *left) *left = quad.left;
        if (!inked || quad.right > *right) *right = quad.right;
        inked = true;
    }
}

int MeasureText(const char *text, int fontSize)
{
    if (text == nullptr) return 0;
    int left, right;
    TextInkSpan(text, fontSize, &left, &right);
    return right - left;
}
