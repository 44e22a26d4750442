// Internal to the renderer: the GL objects that renderer_setup.cpp creates and renderer.cpp
// draws with. Depends on libepoxy.
#pragma once

#include <epoxy/gl.h>

struct GlObjects {
    GLuint program, vao, vertexBuffer, indexBuffer, whiteTexture;
    GLuint framebuffer, colorBuffer, depthBuffer;  // offscreen target; 0 when drawing to the window
    GLint mvpLocation;
    int targetWidth, targetHeight;
};

extern GlObjects glObjects;
