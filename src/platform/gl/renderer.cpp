// The renderer's frame work: flushing the batch in submission order, the 2D and 3D passes,
// clears, and read-back of the offscreen target. Only depth testing and the MVP change during
// a run; renderer_setup.cpp fixes everything else. Depends on GL (gl_api.h).
#include "platform/gl/offscreen.h"
#include "platform/gl/renderer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/overdraw.h"

#include <cstring>

Batch batch;
static bool depthTested;  // the 3D pass: what is pending was submitted with the depth test on
// The frame RendererBeginFrame started: the 2D projection's size and the framebuffer's.
static struct { int screenWidth, screenHeight, framebufferWidth, framebufferHeight; } frame;

// The projection goes to every program; the textured one stays in use between flushes.
static void SetMvp(const float mvp[16])
{
    glUseProgram(glObjects.pictureProgram);
    glUniformMatrix4fv(glObjects.pictureMvpLocation, 1, GL_FALSE, mvp);
    glUseProgram(glObjects.maskProgram);
    glUniformMatrix4fv(glObjects.maskMvpLocation, 1, GL_FALSE, mvp);
    glUseProgram(glObjects.solidProgram);
    glUniformMatrix4fv(glObjects.solidMvpLocation, 1, GL_FALSE, mvp);
    glUseProgram(glObjects.program);
    glUniformMatrix4fv(glObjects.mvpLocation, 1, GL_FALSE, mvp);
}

void BatchFlush(void)
{
    if (batch.commandCount == 0) return;
    VertexStream stream = { batch.vertices, batch.vertexCount };
    discRuns.count = 0;
    TextMask mask = { -1, 0, 0 };
    if (rendererPath == RENDERER_FAST) {
        BeginDiscPictureFlush(frame.screenWidth, frame.screenHeight, frame.framebufferWidth, frame.framebufferHeight);
        stream = CutHiddenDiscs(&batch, depthTested);
        PlaceDiscPictures(&stream);
        mask = FindTextMask(&batch, stream.vertices, depthTested);
    }
    glBindBuffer(GL_ARRAY_BUFFER, glObjects.vertexBuffer);
    // A fresh store of just the bytes used: the driver never waits for the previous flush's
    // draws, and llvmpipe takes it ten times faster than orphaning the full-size store.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)stream.vertexCount * sizeof(Vertex)), stream.vertices, GL_STREAM_DRAW);
    if (mask.count > 0) BeginTextMask(mask, batch.commands[mask.command].texture);
    // The white texel is bound between flushes; text binds its atlas for its own draws.
    GLuint bound = glObjects.whiteTexture;
    GLuint program = glObjects.program;
    for (int i = 0; i < batch.commandCount; i++) {
        const DrawCommand &command = batch.commands[i];
        GLuint texture = (command.texture != 0) ? command.texture : glObjects.whiteTexture;
        if (texture != bound) {
            glBindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
        }
        GLuint wanted = (command.texture == 0 && rendererPath == RENDERER_FAST) ? glObjects.solidProgram : glObjects.program;
        if (wanted != program) {
            glUseProgram(wanted);
            program = wanted;
        }
        if (i == mask.command) {
            // The opaque quads themselves are drawn whole, after what they mask.
            glDrawArrays(GL_TRIANGLES, command.firstVertex, mask.first - command.firstVertex);
            EndTextMask();
            glDrawArrays(GL_TRIANGLES, mask.first, mask.count);
            continue;
        }
        switch (command.kind) {
        case DRAW_LINES: glDrawArrays(GL_LINES, command.firstVertex, command.vertexCount); break;
        case DRAW_TRIANGLES: DrawTriangles(i, command.firstVertex, command.vertexCount); break;
        case DRAW_CUBES:
            DrawCubeRun(command.firstVertex, command.vertexCount / CUBE_VERTEX_COUNT * CUBE_INDEX_COUNT);
            break;
        }
    }
    if (bound != glObjects.whiteTexture) glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    if (program != glObjects.program) glUseProgram(glObjects.program);
    batch.vertexCount = 0;
    batch.commandCount = 0;
}

void RendererBeginFrame(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight)
{
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.drawFramebuffer);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    frame = { screenWidth, screenHeight, framebufferWidth, framebufferHeight };
    glDisable(GL_DEPTH_TEST);
    depthTested = false;
    float mvp[16];
    MatrixOrtho2D(mvp, (float)screenWidth, (float)screenHeight);
    SetMvp(mvp);
}

void RendererBegin3D(Camera3D camera)
{
    BatchFlush();
    float mvp[16];
    // A minimised window reports height 0; keep the aspect finite.
    MatrixCamera(mvp, camera, (float)frame.framebufferWidth / (float)(frame.framebufferHeight > 0 ? frame.framebufferHeight : 1));
    SetMvp(mvp);
    glEnable(GL_DEPTH_TEST);
    depthTested = true;
}

void RendererEnd3D(void)
{
    BatchFlush();
    float mvp[16];
    MatrixOrtho2D(mvp, (float)frame.screenWidth, (float)frame.screenHeight);
    SetMvp(mvp);
    glDisable(GL_DEPTH_TEST);
    depthTested = false;
}

void RendererClear(Color color)
{
    glClearColor((float)color.r / 255.0f, (float)color.g / 255.0f, (float)color.b / 255.0f, (float)color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ResetTextMasks();
}

// The frame calls of platform.h that every real backend shares; drawing switched off skips them.
void ClearBackground(Color color)
{
    if (batch.active) RendererClear(color);
}

void BeginMode3D(Camera3D camera)
{
    if (batch.active) RendererBegin3D(camera);
}

void EndMode3D(void)
{
    if (batch.active) RendererEnd3D();
}

void RendererEndFrame(bool offscreen)
{
    BatchFlush();
    // Nothing swaps an offscreen frame, so start the driver on it here rather than at read-back.
    if (offscreen) {
        glFlush();
    } else if (glObjects.drawFramebuffer != 0) {
        // A window's frame drawn through the target: copied to the window's back buffer, as is.
        const int width = glObjects.targetWidth, height = glObjects.targetHeight;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, glObjects.drawFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, glObjects.drawFramebuffer);
    }
}

bool ReadFrameRgba(unsigned char *pixels, int width, int height)
{
    if (glObjects.framebuffer == 0 || width != glObjects.targetWidth || height != glObjects.targetHeight || pixels == nullptr) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, glObjects.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) return false;

    // GL rows run bottom-up; swap them in small chunks so no row buffer is needed.
    const size_t rowBytes = (size_t)width * 4;
    unsigned char chunk[1024];
    for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
        unsigned char *a = pixels + (size_t)top * rowBytes;
        unsigned char *b = pixels + (size_t)bottom * rowBytes;
        for (size_t done = 0; done < rowBytes; done += sizeof(chunk)) {
            size_t n = (rowBytes - done < sizeof(chunk)) ? rowBytes - done : sizeof(chunk);
            memcpy(chunk, a + done, n);
            memcpy(a + done, b + done, n);
            memcpy(b + done, chunk, n);
        }
    }
    return true;
}
