// OpenGL on Windows: opengl32.dll exports only OpenGL 1.1; everything newer the renderer calls is
// fetched from the context's driver through wglGetProcAddress once a context is current. Each
// such function is a pointer named after it, so the renderer's calls read as elsewhere.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// winuser.h names DrawTextA or DrawTextW so; the show's DrawText is platform.h's.
#undef DrawText

#include <GL/gl.h>
#include <GL/glext.h>

// Exactly the functions beyond OpenGL 1.1 that platform/gl calls.
#define QUILLON_GL_FUNCTIONS(X)                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                    \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                      \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                          \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                              \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                    \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                    \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                      \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                          \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                    \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                        \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                      \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                          \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)                  \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                      \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                          \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                              \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                            \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                      \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                              \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                          \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                        \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                        \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                      \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                            \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                              \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                        \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                          \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

// Only declares the pointers; gl_loader.cpp expands the same list to define them as null and again
// to fetch them, so the three cannot drift apart. The name stands next to ##, which keeps the
// preprocessor from expanding it first. The list therefore still yields quillon_glActiveTexture,
// and the plain string "glActiveTexture" for the driver, in files where the defines below are in
// force. Passing the name through one more macro would lose that.
#define QUILLON_GL_DECLARE(type, name) extern type quillon_##name;
// An OpenGL 1.1 function such as glClear must stay out of the list: wglGetProcAddress does not
// return those, so LoadGlFunctions would fail on it with every driver that follows this rule.
QUILLON_GL_FUNCTIONS(QUILLON_GL_DECLARE)
#undef QUILLON_GL_DECLARE

// Fetches every function of the list from the current context. False, with the first missing
// function's name in *missing, when the driver lacks one.
bool LoadGlFunctions(const char **missing);

// A macro cannot produce a #define, so these lines are kept by hand, one for each entry of the
// list. A new function needs both: with only one of them, its calls do not compile, or name a
// pointer nobody declared. They stand after the GL headers, whose own declarations must not be
// renamed. Until LoadGlFunctions succeeds a call may go through a null pointer. If glBindBuffer
// were missing on a first load, glActiveTexture and glAttachShader would be set and everything
// from glBindBuffer on would still be null.
#define glActiveTexture quillon_glActiveTexture
#define glAttachShader quillon_glAttachShader
#define glBindBuffer quillon_glBindBuffer
#define glBindFramebuffer quillon_glBindFramebuffer
#define glBindRenderbuffer quillon_glBindRenderbuffer
#define glBindVertexArray quillon_glBindVertexArray
#define glBlitFramebuffer quillon_glBlitFramebuffer
#define glBufferData quillon_glBufferData
#define glCheckFramebufferStatus quillon_glCheckFramebufferStatus
#define glCompileShader quillon_glCompileShader
#define glCreateProgram quillon_glCreateProgram
#define glCreateShader quillon_glCreateShader
#define glDeleteBuffers quillon_glDeleteBuffers
#define glDeleteFramebuffers quillon_glDeleteFramebuffers
#define glDeleteProgram quillon_glDeleteProgram
#define glDeleteRenderbuffers quillon_glDeleteRenderbuffers
#define glDeleteShader quillon_glDeleteShader
#define glDeleteVertexArrays quillon_glDeleteVertexArrays
// Part of core OpenGL only since 3.2, the latest arrival in the list, so a driver that stops at
// 3.0 can fail the load here even though it has the framebuffer and vertex array functions.
#define glDrawElementsBaseVertex quillon_glDrawElementsBaseVertex
#define glEnableVertexAttribArray quillon_glEnableVertexAttribArray
#define glFramebufferRenderbuffer quillon_glFramebufferRenderbuffer
#define glFramebufferTexture2D quillon_glFramebufferTexture2D
#define glGenBuffers quillon_glGenBuffers
#define glGenFramebuffers quillon_glGenFramebuffers
#define glGenRenderbuffers quillon_glGenRenderbuffers
#define glGenVertexArrays quillon_glGenVertexArrays
#define glGetProgramInfoLog quillon_glGetProgramInfoLog
// The defines replace whole names only, so glGetProgramiv and glGetProgramInfoLog never affect
// each other. They also have no parameters, so a name used without a call, as in a comparison with
// nullptr, becomes the pointer too.
#define glGetProgramiv quillon_glGetProgramiv
#define glGetShaderInfoLog quillon_glGetShaderInfoLog
#define glGetShaderiv quillon_glGetShaderiv
#define glGetUniformLocation quillon_glGetUniformLocation
#define glLinkProgram quillon_glLinkProgram
#define glMapBufferRange quillon_glMapBufferRange
#define glRenderbufferStorage quillon_glRenderbufferStorage
#define glShaderSource quillon_glShaderSource
#define glUniform1i quillon_glUniform1i
#define glUniformMatrix4fv quillon_glUniformMatrix4fv
#define glUnmapBuffer quillon_glUnmapBuffer
#define glUseProgram quillon_glUseProgram
// Last in the list and so fetched last: after a first load, a pointer here that is not null means
// that all the others were found. Pointers from wglGetProcAddress belong to the context that was
// current, so a context with another pixel format or driver needs LoadGlFunctions again, which
// overwrites each one as it goes.
#define glVertexAttribPointer quillon_glVertexAttribPointer
