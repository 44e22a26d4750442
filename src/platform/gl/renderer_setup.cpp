// Renderer set-up and tear-down: the shader pair, the vertex stream and static cube index
// buffer, the white texel, the text atlas, the offscreen target (RGBA8 + 24-bit depth), and GL
// state fixed for the whole run (blending, back-face culling, LEQUAL depth), at once or in steps.
// Depends on GL (gl_api.h).
#include "platform/gl/renderer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/overdraw.h"

#include <cstddef>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

GlObjects glObjects;

const uint16_t CUBE_INDEX_PATTERN[CUBE_INDEX_COUNT] = {
    1, 3, 7, 1, 7, 5,  // +x
    0, 4, 6, 0, 6, 2,  // -x
    2, 6, 7, 2, 7, 3,  // +y
    0, 1, 5, 0, 5, 4,  // -y
    4, 5, 7, 4, 7, 6,  // +z
    0, 2, 3, 0, 3, 1,  // -z
};

static const char *const VERTEX_SHADER = GL_DIALECT_SHADER_HEADER R"(
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 2) in vec4 vertexColor;
uniform mat4 mvp;
out vec2 fragTexCoord;
out vec4 fragColor;
void main()
{
    fragTexCoord = vertexTexCoord;
    fragColor = vertexColor;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// A fragment shader whose main runs body, statements over the interpolated fragTexCoord and
// fragColor and texture0 that set finalColor; and one writing colour, an expression of them.
#define FRAGMENT_SHADER_RUNNING(body) \
    GL_DIALECT_SHADER_HEADER \
    "in vec2 fragTexCoord;\n" \
    "in vec4 fragColor;\n" \
    "uniform sampler2D texture0;\n" \
    "out vec4 finalColor;\n" \
    "void main()\n" \
    "{\n" \
    body \
    "}\n"
#define FRAGMENT_SHADER_WRITING(colour) FRAGMENT_SHADER_RUNNING("    finalColor = " colour ";\n")

// Both textures are single-channel coverage (the white texel is full coverage), read as alpha
// over white: one shader for shapes and glyphs, with no texture swizzle, which WebGL2 lacks.
static const char *const FRAGMENT_SHADER = FRAGMENT_SHADER_WRITING("vec4(1.0, 1.0, 1.0, texture(texture0, fragTexCoord).r) * fragColor");
// The fast renderer's untextured shapes: they read full coverage from the white texel, and
// colour times 1.0 is the colour to the bit, so without the texture fetch llvmpipe shades their
// pixels faster.
static const char *const SOLID_FRAGMENT_SHADER = FRAGMENT_SHADER_WRITING("fragColor");
// Opaque text's mask (text_mask.cpp): the texels of full coverage, where a glyph drawn with
// alpha 255 replaces what lies beneath. Only the stencil is written.
static const char *const MASK_FRAGMENT_SHADER = FRAGMENT_SHADER_RUNNING(
    "    if (texture(texture0, fragTexCoord).r < 1.0) discard;\n"
    "    finalColor = fragColor;\n");
// Disc pictures (disc_picture.cpp) are RGBA, copied as they are.
static const char *const PICTURE_FRAGMENT_SHADER = FRAGMENT_SHADER_WRITING("texture(texture0, fragTexCoord)");

// The set-up in progress, one step a call of RendererSetUpStep. The programs go first, so the
// driver compiles them while the other steps are taken.
enum SetUpStep { SET_UP_PROGRAMS, SET_UP_BUFFERS, SET_UP_TEXTURES, SET_UP_LINK, SET_UP_CHECK, SET_UP_DONE, SET_UP_FAILED };
constexpr int PROGRAM_COUNT = 4;
static GLuint *const PROGRAMS[PROGRAM_COUNT] = { &glObjects.program, &glObjects.solidProgram, &glObjects.pictureProgram, &glObjects.maskProgram };
static const char *const FRAGMENT_SOURCES[PROGRAM_COUNT] = { FRAGMENT_SHADER, SOLID_FRAGMENT_SHADER, PICTURE_FRAGMENT_SHADER, MASK_FRAGMENT_SHADER };
static struct {
    SetUpStep step;
    int framebufferWidth, framebufferHeight;
    bool offscreen;
    bool linkPollable;  // the driver tells without waiting whether a link is done
    GLuint vertex, fragments[PROGRAM_COUNT];  // kept for the link's logs until it is checked
} setUp;

// Compiling and linking are only started here: asking how they went waits for the driver (in a
// browser, a round trip to its GPU process for each question), so every program is started first
// and asked about after, while the driver works through them.
static GLuint StartShader(GLenum type, const char *source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

static GLuint StartProgram(GLuint vertex, GLuint fragment)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    return program;
}

static bool ShaderCompiled(GLuint shader)
{
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    char log[512];
    glGetShaderInfoLog(shader, (GLsizei)sizeof(log), nullptr, log);
    TraceLog(LOG_FATAL, "GL: glCompileShader failed: %s", log);
    return false;
}

// A program that failed to link is explained by its shaders' logs, or by its own.
static bool ProgramLinked(GLuint program, GLuint vertex, GLuint fragment)
{
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "texture0"), 0);
        return true;
    }
    if (ShaderCompiled(vertex) && ShaderCompiled(fragment)) {
        char log[512];
        glGetProgramInfoLog(program, (GLsizei)sizeof(log), nullptr, log);
        TraceLog(LOG_FATAL, "GL: glLinkProgram failed: %s", log);
    }
    return false;
}

static void StartPrograms(void)
{
    setUp.linkPollable = EnableLinkPolling();  // before the first link, or that link is never told
    setUp.vertex = StartShader(GL_VERTEX_SHADER, VERTEX_SHADER);
    for (int i = 0; i < PROGRAM_COUNT; i++) {
        setUp.fragments[i] = StartShader(GL_FRAGMENT_SHADER, FRAGMENT_SOURCES[i]);
        *PROGRAMS[i] = StartProgram(setUp.vertex, setUp.fragments[i]);
    }
}

// Whether every link is done, asked without waiting; where the driver cannot tell, asking how a
// link went is what waits.
static bool ProgramsDone(void)
{
    if (!setUp.linkPollable) return true;
    for (int i = 0; i < PROGRAM_COUNT; i++) {
        GLint done = GL_FALSE;
        glGetProgramiv(*PROGRAMS[i], GL_COMPLETION_STATUS_KHR, &done);
        if (done != GL_TRUE) return false;
    }
    return true;
}

static void DeleteShaders(void)
{
    for (GLuint &fragment : setUp.fragments) {
        if (fragment != 0) glDeleteShader(fragment);
        fragment = 0;
    }
    if (setUp.vertex != 0) glDeleteShader(setUp.vertex);
    setUp.vertex = 0;
}

static bool FinishPrograms(void)
{
    bool linked = true;
    for (int i = 0; i < PROGRAM_COUNT && linked; i++) linked = ProgramLinked(*PROGRAMS[i], setUp.vertex, setUp.fragments[i]);
    // Attached shaders go with their programs; RendererShutdown deletes the programs on failure.
    DeleteShaders();
    if (!linked) return false;
    glUseProgram(glObjects.program);  // the textured program stays in use between flushes
    glObjects.mvpLocation = glGetUniformLocation(glObjects.program, "mvp");
    glObjects.solidMvpLocation = glGetUniformLocation(glObjects.solidProgram, "mvp");
    glObjects.pictureMvpLocation = glGetUniformLocation(glObjects.pictureProgram, "mvp");
    glObjects.maskMvpLocation = glGetUniformLocation(glObjects.maskProgram, "mvp");
    return true;
}

void SetVertexLayout(int firstVertex)
{
    const GLsizei stride = (GLsizei)sizeof(Vertex);
    const size_t base = (size_t)firstVertex * sizeof(Vertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void *)(base + offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void *)(base + offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (const void *)(base + offsetof(Vertex, r)));
}

static void CreateBuffers(void)
{
    glGenVertexArrays(1, &glObjects.vao);
    glBindVertexArray(glObjects.vao);

    glGenBuffers(1, &glObjects.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, glObjects.vertexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    SetVertexLayout(0);

    // Cube i of a draw uses corners 8i..8i+7 counted from the draw's base vertex. The indices are
    // written as they are made: a vector zeroes them first, a call an index in the page's
    // size-optimised build.
    const size_t indexCount = (size_t)MAX_CUBES_PER_DRAW * CUBE_INDEX_COUNT;
    std::unique_ptr<uint16_t[]> indices(new uint16_t[indexCount]);
    uint16_t *index = indices.get();
    for (int cube = 0; cube < MAX_CUBES_PER_DRAW; cube++) {
        for (int i = 0; i < CUBE_INDEX_COUNT; i++) *index++ = (uint16_t)(cube * CUBE_VERTEX_COUNT + CUBE_INDEX_PATTERN[i]);
    }
    glGenBuffers(1, &glObjects.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glObjects.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indexCount * sizeof(uint16_t)), indices.get(), GL_STATIC_DRAW);

    // A 1x1 full-coverage texel stays bound so untextured shapes and atlas glyphs share one shader.
    const unsigned char white = 255;
    glGenTextures(1, &glObjects.whiteTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, glObjects.whiteTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

static void DeleteOffscreenTarget(void)
{
    if (glObjects.framebuffer != 0) glDeleteFramebuffers(1, &glObjects.framebuffer);
    if (glObjects.colorBuffer != 0) glDeleteRenderbuffers(1, &glObjects.colorBuffer);
    if (glObjects.depthBuffer != 0) glDeleteRenderbuffers(1, &glObjects.depthBuffer);
    glObjects.framebuffer = glObjects.colorBuffer = glObjects.depthBuffer = 0;
    glObjects.targetWidth = glObjects.targetHeight = 0;
}

static bool CreateOffscreenTarget(int width, int height, int failureLevel)
{
    glGenRenderbuffers(1, &glObjects.colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, glObjects.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &glObjects.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, glObjects.depthBuffer);
    // 24-bit depth as before; the stencil beside it costs no memory more and no clear more.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &glObjects.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, glObjects.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, glObjects.colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, glObjects.depthBuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        TraceLog(failureLevel, "GL: offscreen framebuffer %dx%d incomplete (status 0x%04X)", width, height, status);
        return false;
    }
    glObjects.targetWidth = width;
    glObjects.targetHeight = height;
    return true;
}

// llvmpipe allocates and frees megabytes for every draw. By default glibc hands that memory
// back to the kernel at each free, and every frame then pays for page faults all over again
// (measured: 1,600 cubes took 7 ms to draw instead of 0.9 ms). Keep it mapped instead.
static void KeepDriverMemoryMapped(void)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

// The driver's working set keeps shifting after start-up: its upload buffers and scene blocks
// land in whatever free holes fit, and a shift that found none grew the heap mid-show (by 2 MB
// over a show at 1280x720, at section starts). So once, after the first frame, the heap is grown
// by DRIVER_HEAP_RESERVE and its pages touched: later growth lands on pages already resident.
// A block larger than all free memory can only come from the heap's top.
static const size_t DRIVER_HEAP_RESERVE = 4 * 1024 * 1024;
void RendererReserveHeap(void)
{
#ifdef __GLIBC__
    static bool reserved = false;
    if (reserved) return;
    reserved = true;
    const size_t size = mallinfo2().fordblks + DRIVER_HEAP_RESERVE;
    volatile unsigned char *block = (volatile unsigned char *)malloc(size);
    if (block == nullptr) return;
    for (size_t page = 0; page < size; page += 4096) block[page] = 0;
    free((void *)block);
#endif
}

// GL state fixed for the whole run.
static void SetFixedState(void)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void RendererStartSetUp(int framebufferWidth, int framebufferHeight, bool offscreen)
{
    KeepDriverMemoryMapped();
    rendererPath = ChooseRendererPath();
    glObjects = GlObjects{};
    batch.vertexCount = 0;
    batch.commandCount = 0;
    setUp = {};
    setUp.step = SET_UP_PROGRAMS;
    setUp.framebufferWidth = framebufferWidth;
    setUp.framebufferHeight = framebufferHeight;
    setUp.offscreen = offscreen;
}

RendererSetUp RendererSetUpStep(bool wait)
{
    switch (setUp.step) {
    case SET_UP_PROGRAMS:
        StartPrograms();
        break;
    case SET_UP_BUFFERS:
        CreateBuffers();
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glObjects.maxTextureSize);
        SetFixedState();
        break;
    case SET_UP_TEXTURES:
        if (!CreateFontTexture() ||
            (setUp.offscreen && !CreateOffscreenTarget(setUp.framebufferWidth, setUp.framebufferHeight, LOG_FATAL))) {
            setUp.step = SET_UP_FAILED;
            return RENDERER_FAILED;
        }
        glObjects.drawFramebuffer = glObjects.framebuffer;
        break;
    case SET_UP_LINK: {
        if (!wait && !ProgramsDone()) return RENDERER_LINKING;
        if (!FinishPrograms()) {
            setUp.step = SET_UP_FAILED;
            return RENDERER_FAILED;
        }
        break;
    }
    case SET_UP_CHECK: {
        // Asked once the links are done, in a step of its own: in a browser it waits for the GPU
        // process to work through all the set-up queued before it (35 ms here).
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            TraceLog(LOG_FATAL, "GL: renderer set-up failed (glGetError 0x%04X)", error);
            setUp.step = SET_UP_FAILED;
            return RENDERER_FAILED;
        }
        break;
    }
    case SET_UP_DONE: return RENDERER_READY;
    case SET_UP_FAILED: return RENDERER_FAILED;
    }
    setUp.step = (SetUpStep)(setUp.step + 1);
    return setUp.step == SET_UP_DONE ? RENDERER_READY : RENDERER_SETTING_UP;
}

bool RendererInit(int framebufferWidth, int framebufferHeight, bool offscreen)
{
    RendererStartSetUp(framebufferWidth, framebufferHeight, offscreen);
    RendererSetUp state = RENDERER_SETTING_UP;
    while (state == RENDERER_SETTING_UP || state == RENDERER_LINKING) state = RendererSetUpStep(true);
    return state == RENDERER_READY;
}

void RendererDrawWindowThroughTarget(bool through, int framebufferWidth, int framebufferHeight)
{
    glObjects.drawFramebuffer = 0;
    if (!through) return;
    if (glObjects.framebuffer == 0 || framebufferWidth != glObjects.targetWidth || framebufferHeight != glObjects.targetHeight) {
        DeleteOffscreenTarget();
        // Deleting the half-made target binds the window's framebuffer again.
        if (!CreateOffscreenTarget(framebufferWidth, framebufferHeight, LOG_WARNING)) {
            DeleteOffscreenTarget();
            return;
        }
    }
    glObjects.drawFramebuffer = glObjects.framebuffer;
}

// Draws a throwaway frame of 4,096 cubes in 3D, seen whole, and clears it again. llvmpipe keeps
// the working memory of the heaviest frame it has drawn (see KeepDriverMemoryMapped), so that
// step is taken before the first real frame; RendererReserveHeap covers what shifts later. 2,048 cubes
// fell short of the skyline's first frame (+0.9 MB then); 4,096 cost 2 MB more from the start.
void RendererWarmUp(int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight)
{
    const int columns = 64, rows = 64;
    bool wasActive = batch.active;
    batch.active = true;
    RendererBeginFrame(screenWidth, screenHeight, framebufferWidth, framebufferHeight);
    Camera3D camera = { { 0.0f, 0.0f, 40.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, 60.0f, CAMERA_PERSPECTIVE };
    RendererBegin3D(camera);
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            Vector3 centre = { ((float)column - 31.5f) * 0.6f, ((float)row - 31.5f) * 0.6f, 0.0f };
            DrawCube(centre, 0.4f, 0.4f, 0.4f, Color{ 255, 255, 255, 128 });
        }
    }
    RendererEnd3D();
    glFinish();
    RendererClear(Color{ 0, 0, 0, 255 });
    batch.active = wasActive;
}

void RendererShutdown(void)
{
    DeleteShaders();  // a set-up left before its links were checked
    setUp.step = SET_UP_FAILED;
    batch.vertexCount = 0;
    batch.commandCount = 0;
    DeleteDiscPictures();
    DeleteOffscreenTarget();
    DeleteFontTexture();
    if (glObjects.whiteTexture != 0) glDeleteTextures(1, &glObjects.whiteTexture);
    if (glObjects.indexBuffer != 0) glDeleteBuffers(1, &glObjects.indexBuffer);
    if (glObjects.vertexBuffer != 0) glDeleteBuffers(1, &glObjects.vertexBuffer);
    if (glObjects.vao != 0) glDeleteVertexArrays(1, &glObjects.vao);
    if (glObjects.program != 0) glDeleteProgram(glObjects.program);
    if (glObjects.solidProgram != 0) glDeleteProgram(glObjects.solidProgram);
    if (glObjects.pictureProgram != 0) glDeleteProgram(glObjects.pictureProgram);
    if (glObjects.maskProgram != 0) glDeleteProgram(glObjects.maskProgram);
    glObjects = GlObjects{};
}
