// Internal to the real platforms: the draw batch behind the shape calls and the OpenGL
// renderer that flushes it. Shapes append vertices here in submission order; renderer.cpp owns
// every GL object. This header stays free of GL so shapes.cpp and tests need no GL headers.
#pragma once

#include "platform/platform.h"

#include <cstdint>

struct Vertex {
    float x, y, z;
    float u, v;                   // texture coordinates; shapes use (0, 0), the white texel
    unsigned char r, g, b, a;
};

enum DrawKind : uint8_t {
    DRAW_LINES,      // GL_LINES, two vertices a line
    DRAW_TRIANGLES,  // GL_TRIANGLES, three vertices a triangle
    DRAW_CUBES,      // eight corners a cube, drawn through the static cube index buffer
};

struct DrawCommand {
    DrawKind kind;
    int firstVertex;
    int vertexCount;
    unsigned int texture;  // GL texture sampled; 0 for the white texel
};

constexpr int BATCH_MAX_VERTICES = 131072;  // 3 MB; a full batch is flushed, never dropped
constexpr int BATCH_MAX_COMMANDS = 4096;    // draw calls between two flushes
constexpr int CUBE_VERTEX_COUNT = 8;
constexpr int CUBE_INDEX_COUNT = 36;
constexpr int MAX_CUBES_PER_DRAW = 8192;    // 16-bit indices reach 65,536 corners

// Triangles of one cube over its corners, corner i = (x: bit 0, y: bit 1, z: bit 2) with a set
// bit on the + side; every face counter-clockwise seen from outside.
extern const uint16_t CUBE_INDEX_PATTERN[CUBE_INDEX_COUNT];

struct Batch {
    Vertex vertices[BATCH_MAX_VERTICES];
    DrawCommand commands[BATCH_MAX_COMMANDS];
    int vertexCount;
    int commandCount;
    bool active;  // window ready and drawing enabled: shape calls return at once otherwise
};

extern Batch batch;

// Draws everything pending, in order, then empties the batch.
void BatchFlush(void);

// Reserves vertexCount vertices for a shape of the given kind and returns where to write them.
// Merge rule: a shape joins the last draw when it is of the same kind and samples the same
// texture (cubes: while the draw still fits the index buffer); any other shape opens a new draw
// after it. Draws are never reordered, so merging only ever joins neighbours. A full batch is
// flushed first.
inline Vertex *BatchAppend(DrawKind kind, int vertexCount, unsigned int texture = 0)
{
    if (batch.vertexCount + vertexCount > BATCH_MAX_VERTICES) BatchFlush();
    DrawCommand *last = (batch.commandCount > 0) ? &batch.commands[batch.commandCount - 1] : nullptr;
    bool merge = (last != nullptr) && (last->kind == kind) && (last->texture == texture) &&
                 (kind != DRAW_CUBES || last->vertexCount + vertexCount <= MAX_CUBES_PER_DRAW * CUBE_VERTEX_COUNT);
    if (!merge) {
        if (batch.commandCount == BATCH_MAX_COMMANDS) BatchFlush();
        last = &batch.commands[batch.commandCount++];
        *last = DrawCommand{ kind, batch.vertexCount, 0, texture };
    }
    Vertex *out = &batch.vertices[batch.vertexCount];
    last->vertexCount += vertexCount;
    batch.vertexCount += vertexCount;
    return out;
}

// GL lifetime and frame state. Sizes are in pixels of the framebuffer being drawn.
bool RendererInit(int framebufferWidth, int framebufferHeight, bool offscreen); // logs FATAL on failure
// RendererInit's work in steps, for a caller that returns to its event loop between them (the
// page): the programs' compiles and links started, the buffers, the textures, then the links
// checked. Without wait, the last step first asks whether the links are done where the driver
// tells without waiting (GL_ASKING_IS_CHEAP, KHR_parallel_shader_compile); LINKING says they are
// not, and the step is to be taken again. FAILED has logged its FATAL line; RendererShutdown
// cleans up either way.
enum RendererSetUp { RENDERER_SETTING_UP, RENDERER_LINKING, RENDERER_READY, RENDERER_FAILED };
void RendererStartSetUp(int framebufferWidth, int framebufferHeight, bool offscreen);
RendererSetUp RendererSetUpStep(bool wait);
void RendererShutdown(void);
void RendererWarmUp(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight); // a heavy throwaway frame
void RendererBeginFrame(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight);
void RendererBegin3D(Camera3D camera);  // flush; the camera over the frame begun, depth test on
void RendererEnd3D(void);                // flush; back to the frame's 2D pixels, depth test off
void RendererClear(Color color);
void RendererEndFrame(bool offscreen);  // flush; offscreen also hands the frame to the driver
void RendererReserveHeap(void);        // once, after the first frame: room for the driver to grow into
// A live window's frames go straight to its own framebuffer, where llvmpipe settles a few depth
// ties otherwise than in a framebuffer object. Through the target, they are drawn in an offscreen
// target of the window's size (made on first use, remade for a new size) and copied to the window
// by RendererEndFrame: the pixels an offscreen window draws. Set before a frame begins. When the
// target cannot be made, a WARNING says so and frames go to the window.
void RendererDrawWindowThroughTarget(bool through, int framebufferWidth, int framebufferHeight);

// The texture that mirrors the shared glyph atlas (text.cpp); glyphs go up as text is drawn.
bool CreateFontTexture(void);  // logs FATAL and returns false when GL refuses it
void DeleteFontTexture(void);

// Column-major 4x4 matrices for the MVP uniform.
void MatrixOrtho2D(float out[16], float width, float height);
void MatrixCamera(float out[16], Camera3D camera, float aspect);
