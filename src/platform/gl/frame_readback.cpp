// Frame read-back (platform.h): glReadPixels of the offscreen target into pixel buffer objects,
// mapped later. Buffers are made once per capture, never per frame. Depends on GL (gl_api.h);
// builds that never capture (the browser) leave this file out.
#include "platform/gl/gl_api.h"
#include "platform/platform.h"

// Copies offscreen frames into a set of pixel buffers, so that the caller can fetch each one
// later. A slot goes through BeginFrameReadback, MapFrameReadback and EndFrameReadback, and the
// mapped flag keeps it from being refilled or mapped twice while its pixels are in use. Slots
// count from 0 to one below the number given to InitFrameReadback; others are refused.
struct FrameReadback {
    GLuint buffers[FRAME_READBACK_MAX_SLOTS];
    bool mapped[FRAME_READBACK_MAX_SLOTS];
    int slots;
    GLsizeiptr bytes;
};

static FrameReadback readback;

static bool ValidSlot(int slot)
{
    return slot >= 0 && slot < readback.slots;
}

bool InitFrameReadback(int slots)
{
    // A repeated call drops the earlier buffers, so pointers mapped from them end here.
    ShutdownFrameReadback();
    if (glObjects.framebuffer == 0 || slots < 1 || slots > FRAME_READBACK_MAX_SLOTS) {
        TraceLog(LOG_ERROR, "GL: read-back needs an offscreen window and 1 to %d slots", FRAME_READBACK_MAX_SLOTS);
        return false;
    }
    readback.bytes = (GLsizeiptr)glObjects.targetWidth * glObjects.targetHeight * 4;
    glGenBuffers(slots, readback.buffers);
    // Stored before the error check, since ShutdownFrameReadback frees nothing while slots is 0.
    readback.slots = slots;
    for (int i = 0; i < slots; i++) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[i]);
        glBufferData(GL_PIXEL_PACK_BUFFER, readback.bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        TraceLog(LOG_ERROR, "GL: glBufferData of %d read-back buffers failed (glGetError 0x%04X)", slots, error);
        ShutdownFrameReadback();
        return false;
    }
    return true;
}

void ShutdownFrameReadback(void)
{
    if (readback.slots == 0) return;
    // Unmaps while slots still holds the count, because ValidSlot checks against it.
    for (int i = 0; i < readback.slots; i++) EndFrameReadback(i);
    glDeleteBuffers(readback.slots, readback.buffers);
    readback = FrameReadback{};
}

bool BeginFrameReadback(int slot)
{
    if (!ValidSlot(slot) || readback.mapped[slot]) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, glObjects.framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, and the call need
    // not wait for the pixels.
    glReadPixels(0, 0, glObjects.targetWidth, glObjects.targetHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Unbound again: ReadFrameRgba reads into client memory, which a bound pack buffer would redirect.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

const unsigned char *MapFrameReadback(int slot)
{
    if (!ValidSlot(slot) || readback.mapped[slot]) return nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    // Waits here if the copy into this buffer is still under way.
    void *pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, readback.bytes, GL_MAP_READ_BIT);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A failed map leaves the slot unmapped, so EndFrameReadback passes over it.
    readback.mapped[slot] = pixels != nullptr;
    return (const unsigned char *)pixels;
}

void EndFrameReadback(int slot)
{
    if (!ValidSlot(slot) || !readback.mapped[slot]) return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    readback.mapped[slot] = false;
}
