// Internal to the renderer: hidden overdraw cut from a batch just before it is drawn, so a
// software rasteriser does not fill pixels that a later opaque shape covers again. Every rule
// here leaves each pixel of the frame exactly as drawing the batch as submitted would; the
// straightforward path stays selectable (QUILLON_RENDERER=plain) to prove it. Free of GL.
#pragma once

#include "platform/gl/renderer.h"

enum RendererPath : uint8_t {
    RENDERER_FAST,   // default: the rules below
    RENDERER_PLAIN,  // every shape drawn as submitted
};

extern RendererPath rendererPath;  // chosen at RendererInit

// Reads QUILLON_RENDERER once ("plain" or "fast"); anything else logs a WARNING and keeps fast.
RendererPath ChooseRendererPath(void);

// Opaque concentric discs: a run of opaque 36-triangle fans in one 2D draw, each sharing the
// previous fan's centre and lying inside it, hides all but the ring of each fan that the next
// leaves uncovered. Each such fan is rewritten as that ring, whose inner corners are the next
// fan's outer corners bit for bit, so the fill rule hands every edge pixel to the same side as
// before: the same pixels at a fraction of the area. Rewrites the batch's commands to index the
// returned stream, which is the batch's own vertices when nothing was cut.
struct VertexStream { const Vertex *vertices; int vertexCount; };
VertexStream CutHiddenDiscs(Batch *pending, bool depthTested);
