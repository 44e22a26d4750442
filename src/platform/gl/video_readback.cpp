// Video read-back (platform.h): a shader pass turns the offscreen colour into YUV 4:2:0 packed
// four bytes a texel, and glReadPixels copies it into a ring of pixel buffer objects, mapped
// later. 1.5 bytes a pixel cross instead of 4, and no CPU colour conversion is left. Everything
// is made once per capture, never per frame. Depends on GL (gl_api.h); builds without it leave
// this file out.
//
// Layout of the packed target, top row first as read back: rows 0 to H - 1 hold the Y plane,
// rows H to H + H/2 - 1 the U plane in their left half and the V plane in their right half.
#include "platform/gl/gl_api.h"
#include "platform/platform.h"

static const char *const PASS_VERTEX_SHADER = R"(#version 330 core
void main()
{
    // One triangle over the whole target: (-1, -1), (3, -1), (-1, 3).
    vec2 corner = vec2(float((gl_VertexID & 1) * 4), float((gl_VertexID & 2) * 2)) - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// BT.709 from full-range RGB: luma in 16..235, chroma in 16..240 around 128, rounded to a byte.
// Chroma is taken of the 2x2 block's mean colour, which one bilinear sample at the block's
// centre gives; the conversion is linear, so that is the mean of the four pixels' chroma.
static const char *const PASS_FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D frame;   // the offscreen colour, bottom row first
uniform ivec2 size;        // of the frame, both even
uniform int chromaTexels;  // texels of a U (or V) row; the packed target is twice that wide
out vec4 result;
const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);

float Byte(float value) { return floor(value + 0.5) / 255.0; }
float Y(vec3 rgb) { return Byte(16.0 + 219.0 * dot(rgb, LUMA)); }
float U(vec3 rgb) { return Byte(128.0 + 224.0 / 1.8556 * (rgb.b - dot(rgb, LUMA))); }
float V(vec3 rgb) { return Byte(128.0 + 224.0 / 1.5748 * (rgb.r - dot(rgb, LUMA))); }

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    if (texel.y < size.y) {
        int row = size.y - 1 - texel.y;  // the frame's row that is texel.y'th from the top
        int x = 4 * texel.x;
        vec4 luma;
        for (int i = 0; i < 4; i++) luma[i] = Y(texelFetch(frame, ivec2(min(x + i, size.x - 1), row), 0).rgb);
        result = luma;
        return;
    }
    int block = texel.y - size.y;  // image rows 2 block and 2 block + 1, counted from the top
    bool v = texel.x >= chromaTexels;
    int first = 4 * (v ? texel.x - chromaTexels : texel.x);
    float centreY = float(size.y - 1 - 2 * block);  // between the block's two rows
    vec4 chroma;
    for (int i = 0; i < 4; i++) {
        int column = min(first + i, size.x / 2 - 1);
        vec3 mean = texture(frame, vec2(float(2 * column + 1), centreY) / vec2(size)).rgb;
        chroma[i] = v ? V(mean) : U(mean);
    }
    result = chroma;
}
)";

struct VideoReadback {
    GLuint program, vao, sampler, target, framebuffer;
    GLuint buffers[VIDEO_READBACK_MAX_SLOTS];
    bool mapped[VIDEO_READBACK_MAX_SLOTS];
    int slots;
    int width, height;      // of the frame
    int chromaTexels;       // packed texels of one U or V row
    int packedWidth;        // texels of a packed row: 2 chromaTexels, at least width / 4
    int packedHeight;       // height * 3 / 2
    GLsizeiptr bytes;
};

static VideoReadback readback;

static bool ValidSlot(int slot)
{
    return slot >= 0 && slot < readback.slots;
}

static GLuint CompilePassShader(GLenum type, const char *source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512];
        glGetShaderInfoLog(shader, (GLsizei)sizeof(log), nullptr, log);
        TraceLog(LOG_ERROR, "GL: glCompileShader of the YUV pass failed: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

static bool CreatePassProgram(void)
{
    GLuint vertex = CompilePassShader(GL_VERTEX_SHADER, PASS_VERTEX_SHADER);
    GLuint fragment = CompilePassShader(GL_FRAGMENT_SHADER, PASS_FRAGMENT_SHADER);
    if (vertex != 0 && fragment != 0) {
        readback.program = glCreateProgram();
        glAttachShader(readback.program, vertex);
        glAttachShader(readback.program, fragment);
        glLinkProgram(readback.program);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    if (readback.program != 0) glGetProgramiv(readback.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (readback.program != 0) TraceLog(LOG_ERROR, "GL: glLinkProgram of the YUV pass failed");
        return false;
    }
    glUseProgram(readback.program);
    glUniform1i(glGetUniformLocation(readback.program, "frame"), 0);
    glUniform2i(glGetUniformLocation(readback.program, "size"), readback.width, readback.height);
    glUniform1i(glGetUniformLocation(readback.program, "chromaTexels"), readback.chromaTexels);
    glUseProgram(glObjects.program);
    return true;
}

static bool CreatePackedTarget(void)
{
    glGenTextures(1, &readback.target);
    glBindTexture(GL_TEXTURE_2D, readback.target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, readback.packedWidth, readback.packedHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glGenFramebuffers(1, &readback.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, readback.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, readback.target, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.framebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        TraceLog(LOG_ERROR, "GL: YUV framebuffer %dx%d incomplete (status 0x%04X)", readback.packedWidth, readback.packedHeight, status);
        return false;
    }
    // Bilinear, for the chroma blocks' means; the luma reads exact texels.
    glGenSamplers(1, &readback.sampler);
    glSamplerParameteri(readback.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(readback.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(readback.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(readback.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &readback.vao);  // the pass has no attributes, but core GL wants a VAO bound
    glBindVertexArray(glObjects.vao);
    return true;
}

bool InitVideoReadback(int slots)
{
    ShutdownVideoReadback();
    const int width = glObjects.targetWidth, height = glObjects.targetHeight;
    if (glObjects.framebuffer == 0 || slots < 1 || slots > VIDEO_READBACK_MAX_SLOTS || width % 2 != 0 || height % 2 != 0) {
        TraceLog(LOG_ERROR, "GL: video read-back needs an offscreen window of even size and 1 to %d slots", VIDEO_READBACK_MAX_SLOTS);
        return false;
    }
    readback.width = width;
    readback.height = height;
    readback.chromaTexels = (width / 2 + 3) / 4;
    readback.packedWidth = 2 * readback.chromaTexels;
    readback.packedHeight = height / 2 * 3;
    readback.bytes = (GLsizeiptr)readback.packedWidth * readback.packedHeight * 4;
    readback.slots = slots;
    bool ok = CreatePassProgram() && CreatePackedTarget();
    if (ok) {
        glGenBuffers(slots, readback.buffers);
        for (int i = 0; i < slots; i++) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[i]);
            glBufferData(GL_PIXEL_PACK_BUFFER, readback.bytes, nullptr, GL_STREAM_READ);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) TraceLog(LOG_ERROR, "GL: %d video read-back buffers failed (glGetError 0x%04X)", slots, error);
        ok = error == GL_NO_ERROR;
    }
    if (!ok) ShutdownVideoReadback();
    return ok;
}

void ShutdownVideoReadback(void)
{
    if (readback.slots == 0) return;
    for (int i = 0; i < readback.slots; i++) EndVideoReadback(i);
    glDeleteBuffers(readback.slots, readback.buffers);
    if (readback.framebuffer != 0) glDeleteFramebuffers(1, &readback.framebuffer);
    if (readback.target != 0) glDeleteTextures(1, &readback.target);
    if (readback.sampler != 0) glDeleteSamplers(1, &readback.sampler);
    if (readback.vao != 0) glDeleteVertexArrays(1, &readback.vao);
    if (readback.program != 0) glDeleteProgram(readback.program);
    readback = VideoReadback{};
}

// Draws the packed YUV frame, then puts back every piece of state the renderer keeps bound.
static void DrawPackedFrame(void)
{
    glBindFramebuffer(GL_FRAMEBUFFER, readback.framebuffer);
    glViewport(0, 0, readback.packedWidth, readback.packedHeight);
    glDisable(GL_BLEND);  // the alpha channel carries data
    glUseProgram(readback.program);
    glBindVertexArray(readback.vao);
    glBindTexture(GL_TEXTURE_2D, glObjects.colorTexture);
    glBindSampler(0, readback.sampler);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glBindVertexArray(glObjects.vao);
    glUseProgram(glObjects.program);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.framebuffer);
    glViewport(0, 0, glObjects.targetWidth, glObjects.targetHeight);
}

bool BeginVideoReadback(int slot)
{
    if (!ValidSlot(slot) || readback.mapped[slot]) return false;
    DrawPackedFrame();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readback.framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, readback.packedWidth, readback.packedHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Unbound again: ReadFrameRgba reads into client memory, which a bound pack buffer would redirect.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, glObjects.framebuffer);
    return glGetError() == GL_NO_ERROR;
}

bool MapVideoReadback(int slot, VideoFrame *frame)
{
    if (!ValidSlot(slot) || readback.mapped[slot] || frame == nullptr) return false;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    const unsigned char *bytes = (const unsigned char *)glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, readback.bytes, GL_MAP_READ_BIT);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (bytes == nullptr) return false;
    readback.mapped[slot] = true;
    const int stride = readback.packedWidth * 4;
    const unsigned char *chroma = bytes + (size_t)stride * (size_t)readback.height;
    *frame = VideoFrame{ { bytes, chroma, chroma + readback.chromaTexels * 4 }, { stride, stride, stride } };
    return true;
}

void EndVideoReadback(int slot)
{
    if (!ValidSlot(slot) || !readback.mapped[slot]) return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    readback.mapped[slot] = false;
}
