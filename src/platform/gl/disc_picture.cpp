// Pictures of opaque disc runs (overdraw.h): the run and its covers' insides drawn once into a
// frame-sized texture, then copied into the frame with blending off, through the run's outermost
// disc, for as long as the run and its covers' looks come back to the bit. The copy covers the
// very pixels the run does, and the picture holds what drawing them leaves there, alpha and all:
// the run is opaque, so nothing beneath shows through. Depends on GL (gl_api.h).
#include "platform/gl/overdraw.h"
#include "platform/gl/gl_api.h"

#include <cstring>

// Shorter runs cost less as rings than a picture's clear and state changes.
static const int MIN_PICTURE_VERTICES = 8 * DISC_FAN_VERTICES;
static const int MAX_PICTURE_VERTICES = 32768;

struct DiscPicture {
    GLuint texture, framebuffer;
    int width, height;                   // of the texture: the frame's framebuffer
    int screenWidth, screenHeight;       // the 2D projection the run was drawn with
    int keyCount;                        // vertices of the run pictured; 0 for none
    Vertex key[MAX_PICTURE_VERTICES];    // the run as submitted
    int coverCount;                      // and its covers: their insides need only their looks
    Vertex coverKey[MAX_RUN_COVERS];     // each cover's first vertex
    bool refused;                        // GL refused the target once: rings from then on
};

static DiscPicture picture;
static int frameScreenWidth, frameScreenHeight, frameWidth, frameHeight;

void BeginDiscPictureFlush(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight)
{
    frameScreenWidth = screenWidth, frameScreenHeight = screenHeight;
    frameWidth = framebufferWidth, frameHeight = framebufferHeight;
}

// The picture was drawn for a frame of the flush's sizes.
static bool PictureFitsFrame(void)
{
    return picture.texture != 0 && picture.width == frameWidth && picture.height == frameHeight &&
           picture.screenWidth == frameScreenWidth && picture.screenHeight == frameScreenHeight;
}

// A held run gets its copy whatever happens: it was pictured, so it passed every test below,
// and a copy depends on nothing but the run's vertices and the screen's size.
HeldPicture HeldDiscPicture(void)
{
    if (!PictureFitsFrame()) return HeldPicture{ nullptr, 0, nullptr, 0 };
    return HeldPicture{ picture.key, picture.keyCount, picture.coverKey, picture.coverCount };
}

void PlaceDiscPictures(VertexStream *stream)
{
    // A scaled framebuffer would not put the picture's texels on whole screen units.
    const bool fits = !picture.refused && frameScreenWidth == frameWidth && frameScreenHeight == frameHeight;
    // Drawing another run into the picture would overwrite what a held run copies from it: when
    // one is held, the others are drawn as their rings.
    bool held = false;
    for (int r = 0; r < discRuns.count; r++) held = held || discRuns.runs[r].held;
    for (int r = 0; r < discRuns.count; r++) {
        DiscRun &run = discRuns.runs[r];
        if (!run.held && (held || !fits || run.fanCount < MIN_PICTURE_VERTICES || run.fanCount > MAX_PICTURE_VERTICES)) continue;
        AppendRunCopy(stream, batch.vertices, &run, frameScreenWidth, frameScreenHeight);
    }
}

static bool MakeTarget(void)
{
    if (picture.texture != 0 && picture.width == frameWidth && picture.height == frameHeight) return true;
    DeleteDiscPictures();
    glGenTextures(1, &picture.texture);
    glBindTexture(GL_TEXTURE_2D, picture.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glGenFramebuffers(1, &picture.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
    // An RGBA8 texture is complete as a colour attachment whenever the driver took it, which in a
    // browser only a side over the texture limit prevents (or running out of memory, which loses the
    // context); asking would wait for the frame's draws so far.
    bool refused;
    GLenum status;
    if (GL_ASKING_IS_CHEAP) {
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        refused = status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR;
    } else {
        refused = frameWidth > glObjects.maxTextureSize || frameHeight > glObjects.maxTextureSize;
        status = refused ? GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT : GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.drawFramebuffer);
    if (refused) {
        TraceLog(LOG_WARNING, "GL: disc picture %dx%d refused (status 0x%04X); discs are drawn as rings", frameWidth, frameHeight, status);
        DeleteDiscPictures();
        picture.refused = true;
        return false;
    }
    picture.width = frameWidth, picture.height = frameHeight;
    return true;
}

// Draws the run and its covers' insides into the picture, on transparent pixels within its bounds.
static bool Repaint(const DiscRun &run)
{
    if (!MakeTarget()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(run.left, frameHeight - run.bottom, run.right - run.left, run.bottom - run.top);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDrawArrays(GL_TRIANGLES, run.drawnFirst, run.drawnCount);
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.drawFramebuffer);
    memcpy(picture.key, &batch.vertices[run.fanFirst], (size_t)run.fanCount * sizeof(Vertex));
    picture.keyCount = run.fanCount;
    picture.coverCount = run.coverCount;
    for (int k = 0; k < run.coverCount; k++) picture.coverKey[k] = batch.vertices[run.coverFirst + k * DISC_FAN_VERTICES];
    picture.screenWidth = frameScreenWidth, picture.screenHeight = frameScreenHeight;
    return true;
}

static bool SameCovers(const DiscRun &run)
{
    if (picture.coverCount != run.coverCount) return false;
    for (int k = 0; k < run.coverCount; k++) {
        if (memcmp(&picture.coverKey[k], &batch.vertices[run.coverFirst + k * DISC_FAN_VERTICES], sizeof(Vertex)) != 0) return false;
    }
    return true;
}

static void DrawRun(const DiscRun &run)
{
    const bool same = run.held || (PictureFitsFrame() && picture.keyCount == run.fanCount && SameCovers(run) &&
                                   memcmp(picture.key, &batch.vertices[run.fanFirst], (size_t)run.fanCount * sizeof(Vertex)) == 0);
    if (!same && !Repaint(run)) {
        glDrawArrays(GL_TRIANGLES, run.drawnFirst, run.drawnCount);
        return;
    }
    // Untextured draws run with the solid program, the white texel and blending; back to them after.
    glUseProgram(glObjects.pictureProgram);
    glBindTexture(GL_TEXTURE_2D, picture.texture);
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLES, run.copyFirst, DISC_FAN_VERTICES);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glUseProgram(glObjects.solidProgram);
}

void DrawTriangles(int command, int firstVertex, int vertexCount)
{
    int at = firstVertex;
    for (int r = 0; r < discRuns.count; r++) {
        const DiscRun &run = discRuns.runs[r];
        if (run.command != command || run.copyFirst < 0) continue;
        if (run.drawnFirst > at) glDrawArrays(GL_TRIANGLES, at, run.drawnFirst - at);
        DrawRun(run);
        at = run.drawnFirst + run.drawnCount;
    }
    if (firstVertex + vertexCount > at) glDrawArrays(GL_TRIANGLES, at, firstVertex + vertexCount - at);
}

void DeleteDiscPictures(void)
{
    if (picture.framebuffer != 0) glDeleteFramebuffers(1, &picture.framebuffer);
    if (picture.texture != 0) glDeleteTextures(1, &picture.texture);
    picture.framebuffer = picture.texture = 0;
    picture.width = picture.height = picture.keyCount = picture.coverCount = 0;
}
