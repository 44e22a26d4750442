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

// The runs the last CutHiddenDiscs turned into rings, in submission order.
struct DiscRun {
    int command;                       // its draw command
    int drawnFirst, drawnCount;        // its rings and innermost disc in the cut stream
    int fanFirst, fanCount;            // its discs as submitted, in the batch
    int quadFirst;                     // its picture's quad in the cut stream; -1 for none
    int left, top, right, bottom;      // the pixels the quad covers
};
constexpr int MAX_DISC_RUNS = 64;
struct DiscRuns { DiscRun runs[MAX_DISC_RUNS]; int count; };
extern DiscRuns discRuns;

// Appends to a cut stream a quad over the run's pixels whose texture coordinates name the same
// pixels of a frame-sized picture; false (nothing appended) when the run is off screen.
bool AppendRunQuad(VertexStream *stream, const Vertex *submitted, DiscRun *run, int screenWidth, int screenHeight);

// Pictures of disc runs (disc_picture.cpp): an opaque run covers its pixels whatever lies under
// it, so a picture of the run on a transparent ground, blended over the frame, leaves exactly its
// pixels. A run submitted again to the bit is then one quad. Long runs get quads in the stream;
// DrawTriangles draws a command with its runs' pictures; DeleteDiscPictures frees them.
void PlaceDiscPictures(VertexStream *stream, int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight);
void DrawTriangles(int command, int firstVertex, int vertexCount);
void DeleteDiscPictures(void);
