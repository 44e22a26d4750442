// Internal to the renderer: the GL entry points and the GL objects that renderer_setup.cpp
// creates and the rest of the renderer draws with. One renderer serves two dialects: desktop
// OpenGL 3.3 core (through libepoxy) and WebGL2 (OpenGL ES 3.0, emscripten's headers); every
// difference between them is a GL_DIALECT_* constant here, used where it matters.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

struct GlObjects {
    GLuint program, vao, vertexBuffer, indexBuffer, whiteTexture;
    GLuint framebuffer, colorBuffer, depthBuffer;  // offscreen target; 0 when drawing to the window
    GLint mvpLocation;
    GLuint solidProgram;  // the same shaders without the texture fetch, for untextured draws
    GLint solidMvpLocation;
    int targetWidth, targetHeight;
};

extern GlObjects glObjects;
