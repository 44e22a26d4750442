// Internal to the renderer: the GL entry points and the GL objects that renderer_setup.cpp
// creates and the rest of the renderer draws with. One renderer serves two dialects: desktop
// OpenGL 3.3 core (through libepoxy on Linux, the platform's own loader on Windows) and WebGL2
// (OpenGL ES 3.0, emscripten's headers); every difference between them sits in this header,
// marked, with its reason.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten/html5.h>
#elif defined(_WIN32)
#include "platform/windows/gl_loader.h"
#else
#include <epoxy/gl.h>
#endif

// The shader's version line: GLSL 3.30 core, or GLSL ES 3.00 with the default float precision
// its fragment shaders need.
#ifdef __EMSCRIPTEN__
#define GL_DIALECT_SHADER_HEADER "#version 300 es\nprecision highp float;\n"
#else
#define GL_DIALECT_SHADER_HEADER "#version 330 core\n"
#endif

// Whether asking the driver how a call went (glGetError, a framebuffer's status, a program's
// link) is cheap. A browser answers each question with a round trip to its GPU process that waits
// for all the work queued before it, shader compiles and draws included (tens of milliseconds of a
// page's start-up), so the page asks only where a failure can really happen, once the work is done.
#ifdef __EMSCRIPTEN__
constexpr bool GL_ASKING_IS_CHEAP = false;
#else
constexpr bool GL_ASKING_IS_CHEAP = true;
#endif

// Asks the driver to tell, without waiting, whether a program has finished linking
// (GL_COMPLETION_STATUS_KHR); true when it will. A WebGL2 context enables
// KHR_parallel_shader_compile only on request, before the programs are linked. Desktop GL is
// asked how a link went at once, which is cheap there.
#ifndef GL_COMPLETION_STATUS_KHR
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif
inline bool EnableLinkPolling(void)
{
#ifdef __EMSCRIPTEN__
    return emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "KHR_parallel_shader_compile") == EM_TRUE;
#else
    return false;
#endif
}

struct GlObjects {
    GLuint program, vao, vertexBuffer, indexBuffer, whiteTexture;
    GLuint framebuffer, colorBuffer, depthBuffer;  // offscreen target; 0 when there is none
    GLuint drawFramebuffer;                        // what frames are drawn into: the target, or 0 for the window
    GLint mvpLocation;
    GLuint solidProgram;    // the fast renderer's: no texture fetch, for untextured draws
    GLuint pictureProgram;  // the fast renderer's: RGBA texels as they are
    GLuint maskProgram;     // the fast renderer's: full-coverage texels only, for the stencil
    GLint solidMvpLocation, pictureMvpLocation, maskMvpLocation;
    int targetWidth, targetHeight;
    GLint maxTextureSize;  // the largest texture side the driver takes
};

extern GlObjects glObjects;

// Points the vertex attributes at the bound vertex buffer from firstVertex on (renderer_setup.cpp).
void SetVertexLayout(int firstVertex);

// Draws a run of cubes through the static cube index buffer, whose indices count corners from
// the run's first. Desktop GL offsets them with a base vertex (measured fastest on llvmpipe).
// WebGL2 has no glDrawElementsBaseVertex (only an extension headless browsers lack): it moves the
// attribute pointers to the run's first corner and back again for the array draws.
inline void DrawCubeRun(int firstVertex, GLsizei indexCount)
{
#ifdef __EMSCRIPTEN__
    SetVertexLayout(firstVertex);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    SetVertexLayout(0);
#else
    glDrawElementsBaseVertex(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr, firstVertex);
#endif
}
