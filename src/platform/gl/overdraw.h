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
// before: the same pixels at a fraction of the area.
// Covers: fans of any alpha drawn right after a run, on its centre and holding its outermost
// disc, blend over the run's own pixels there whatever lay beneath. Each is split along the
// outermost disc's rim into its inside (that disc's fan in the cover's look), drawn with the run,
// and the ring outside it, drawn after the run's covers' insides as the cover was.
// Rewrites the batch's commands to index the returned stream, which is the batch's own vertices
// when nothing was cut.
struct VertexStream { const Vertex *vertices; int vertexCount; };
VertexStream CutHiddenDiscs(Batch *pending, bool depthTested);

// The runs the last CutHiddenDiscs turned into rings, in submission order.
constexpr int MAX_RUN_COVERS = 8;
struct DiscRun {
    int command;                       // its draw command
    int drawnFirst, drawnCount;        // its rings, innermost disc and covers' insides in the cut stream
    int fanFirst, fanCount;            // its discs as submitted, in the batch
    int coverFirst, coverCount;        // its covers as submitted, in the batch
    int copyFirst;                     // its picture's copy in the cut stream; -1 for none
    int left, top, right, bottom;      // the pixels the copy covers, rounded out
    bool held;                         // the picture already holds it: no rings, no insides
};
constexpr int MAX_DISC_RUNS = 64;
struct DiscRuns { DiscRun runs[MAX_DISC_RUNS]; int count; };
extern DiscRuns discRuns;

// Appends to a cut stream the run's outermost disc, whose texture coordinates name the same
// pixels of a frame-sized picture: exactly the run's pixels. False (nothing appended) when the
// run is off screen.
constexpr int DISC_FAN_VERTICES = 36 * 3;  // DrawCircleV's 36 triangles
bool AppendRunCopy(VertexStream *stream, const Vertex *submitted, DiscRun *run, int screenWidth, int screenHeight);

// Opaque text (text_mask.cpp): a glyph quad drawn with alpha 255 replaces every pixel where its
// texel has full coverage, whatever lay there. When the last text draw of a 2D flush ends in such
// quads over at least as much translucent text, those quads go first into the stencil at their
// full-coverage texels only, and everything the flush draws before them skips those pixels.
struct TextMask { int command; int first, count; };  // the opaque quads in the stream; count 0 for none
TextMask FindTextMask(const Batch *pending, const Vertex *stream, bool depthTested);
void BeginTextMask(const TextMask &mask, unsigned int texture);  // stencil written, draws tested
void EndTextMask(void);                                          // draws untested again
void ResetTextMasks(void);                                       // a clear emptied the stencil

// The run the disc picture holds (disc_picture.cpp), as submitted, when the picture was drawn
// for a frame of the sizes of the flush begun; fanCount 0 otherwise. A run submitted again to
// the bit, with covers of the same looks after it and ending where it ended, is not cut again.
struct HeldPicture { const Vertex *fans; int fanCount; const Vertex *coverLooks; int coverCount; };
HeldPicture HeldDiscPicture(void);

// Pictures of disc runs (disc_picture.cpp): an opaque run and its covers' insides make its pixels
// whatever lies under them, so a picture of them, copied over the frame within the run's
// outermost disc, leaves exactly those pixels. A run submitted again to the bit is then one disc.
// Long runs get copies in the stream; DrawTriangles draws a command with its runs' pictures;
// DeleteDiscPictures frees them. BeginDiscPictureFlush comes before CutHiddenDiscs.
void BeginDiscPictureFlush(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight);
void PlaceDiscPictures(VertexStream *stream);
void DrawTriangles(int command, int firstVertex, int vertexCount);
void DeleteDiscPictures(void);
