// Opaque text's mask (overdraw.h): the closing glyph quads of alpha 255 of a text draw, written
// into the stencil at their full-coverage texels before the flush is drawn, so the draws before
// them skip the pixels those texels replace anyway. Depends on GL (gl_api.h).
#include "platform/gl/overdraw.h"
#include "platform/gl/gl_api.h"

static const int QUAD_VERTICES = 6;
static const int MAX_MASK_VALUE = 255;  // 8 stencil bits; one value a mask, until the next clear

static int masksThisFrame;

void ResetTextMasks(void)
{
    masksThisFrame = 0;
}

TextMask FindTextMask(const Batch *pending, const Vertex *stream, bool depthTested)
{
    const TextMask none = { -1, 0, 0 };
    if (depthTested || masksThisFrame == MAX_MASK_VALUE) return none;
    int last = pending->commandCount - 1;
    while (last >= 0 && pending->commands[last].texture == 0) last--;
    if (last < 0) return none;
    const DrawCommand &text = pending->commands[last];
    if (text.kind != DRAW_TRIANGLES || text.vertexCount % QUAD_VERTICES != 0) return none;
    const int end = text.firstVertex + text.vertexCount;
    int first = end;
    while (first > text.firstVertex) {
        const Vertex *quad = &stream[first - QUAD_VERTICES];
        bool opaque = true;
        for (int k = 0; k < QUAD_VERTICES; k++) opaque = opaque && quad[k].a == 255;
        if (!opaque) break;
        first -= QUAD_VERTICES;
    }
    // Worth a pass of its own only over as much translucent text of the same draw beneath it.
    if (first == end || first - text.firstVertex < end - first) return none;
    return TextMask{ last, first, end - first };
}

void BeginTextMask(const TextMask &mask, unsigned int texture)
{
    const int value = ++masksThisFrame;
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, value, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(glObjects.maskProgram);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, mask.first, mask.count);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glUseProgram(glObjects.program);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_NOTEQUAL, value, 0xFF);
}

void EndTextMask(void)
{
    glDisable(GL_STENCIL_TEST);
}
