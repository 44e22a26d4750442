// Text: the shared glyph atlas (platform/font) mirrored in one R8 texture, and
// DrawText writing a quad a glyph into the batch, texel for pixel with nearest filtering, so
// the glyphs are as crisp as they were rasterised and cover exactly MeasureText's width.
// Depends on GL (gl_api.h).
#include "platform/gl/renderer.h"
#include "platform/gl/gl_api.h"
#include "platform/font/font.h"

static GLuint fontTexture;
static int uploadedGeneration;

bool CreateFontTexture(void)
{
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FONT_ATLAS_SIZE, FONT_ATLAS_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Coverage, which the shader reads as alpha over white: texture * colour is the text colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    // WebGL2 takes textures of this size on every device: only running out of memory refuses
    // it there, which the set-up's last check sees.
    GLenum error = GL_ASKING_IS_CHEAP ? glGetError() : GL_NO_ERROR;
    if (error != GL_NO_ERROR) {
        TraceLog(LOG_FATAL, "GL: font atlas %dx%d refused (glGetError 0x%04X)", FONT_ATLAS_SIZE, FONT_ATLAS_SIZE, error);
        return false;
    }
    // Glyphs cached for an earlier window go up with the next text drawn.
    uploadedGeneration = GetFontAtlas().generation;
    MarkFontAtlasAllDirty();
    return true;
}

void DeleteFontTexture(void)
{
    if (fontTexture != 0) glDeleteTextures(1, &fontTexture);
    fontTexture = 0;
}

// Uploads glyphs rasterised since the last upload. After the atlas was emptied, quads still
// pending sample the old glyphs: they are drawn before the new ones overwrite them.
static void SyncFontTexture(void)
{
    const FontAtlas &atlas = GetFontAtlas();
    if (atlas.dirtyRight <= atlas.dirtyLeft) return;
    if (atlas.generation != uploadedGeneration) {
        BatchFlush();
        uploadedGeneration = atlas.generation;
    }
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, FONT_ATLAS_SIZE);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, atlas.dirtyLeft);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, atlas.dirtyTop);
    glTexSubImage2D(GL_TEXTURE_2D, 0, atlas.dirtyLeft, atlas.dirtyTop, atlas.dirtyRight - atlas.dirtyLeft,
                    atlas.dirtyBottom - atlas.dirtyTop, GL_RED, GL_UNSIGNED_BYTE, atlas.coverage.get());
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    MarkFontAtlasUploaded();
}

void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    if (!batch.active || text == nullptr || fontTexture == 0) return;
    // The ink's first column lands on posX.
    int left, right;
    TextInkSpan(text, fontSize, &left, &right);
    const int shift = posX - left;
    float pen = 0.0f;
    GlyphQuad quad;
    for (const char *c = text; *c != '\0'; c++) {
        if (!PlaceGlyph(fontSize, *c, &pen, &quad)) continue;
        SyncFontTexture();
        const float x0 = (float)(shift + quad.left), x1 = (float)(shift + quad.right);
        const float y0 = (float)(posY + quad.top), y1 = (float)(posY + quad.bottom);
        // Same winding as DrawPixelV: counter-clockwise on a y-down screen.
        Vertex *v = BatchAppend(DRAW_TRIANGLES, 6, fontTexture);
        v[0] = Vertex{ x0, y0, 0.0f, quad.u0, quad.v0, color.r, color.g, color.b, color.a };
        v[1] = Vertex{ x0, y1, 0.0f, quad.u0, quad.v1, color.r, color.g, color.b, color.a };
        v[2] = Vertex{ x1, y1, 0.0f, quad.u1, quad.v1, color.r, color.g, color.b, color.a };
        v[3] = v[0];
        v[4] = v[2];
        v[5] = Vertex{ x1, y0, 0.0f, quad.u1, quad.v0, color.r, color.g, color.b, color.a };
    }
}
