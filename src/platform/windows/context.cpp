// The WGL side of the window: its pixel format, an OpenGL 3.3 core context through
// wglCreateContextAttribsARB, and Windows' text for an error code.
#include "platform/windows/win32.h"
#include "platform/gl/gl_api.h"

#include <GL/wglext.h>

#include <cstdio>

// Windows' text for an error code, without its line break.
const char *ErrorText(DWORD code)
{
    static char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) length--;
    if (length == 0) snprintf(text, sizeof text, "error %lu", (unsigned long)code);
    else text[length] = '\0';
    return text;
}

// A pixel format with 24 bits of depth and 8 of stencil where the window shows frames; the
// offscreen target carries its own. Returns the format's depth and stencil bits.
bool SetPixelFormatFor(HDC deviceContext, bool offscreen, int *depthBits, int *stencilBits)
{
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (offscreen ? 0 : PFD_DOUBLEBUFFER);
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    wanted.cAlphaBits = 8;
    wanted.cDepthBits = offscreen ? 0 : 24;
    wanted.cStencilBits = offscreen ? 0 : 8;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(deviceContext, &wanted);
    if (format == 0 || !SetPixelFormat(deviceContext, format, &wanted)) return false;
    PIXELFORMATDESCRIPTOR chosen = {};
    DescribePixelFormat(deviceContext, format, sizeof chosen, &chosen);
    *depthBits = chosen.cDepthBits;
    *stencilBits = chosen.cStencilBits;
    return true;
}

// An OpenGL 3.3 core context: a legacy context first, only to ask its driver for
// wglCreateContextAttribsARB, then the real one on the same pixel format.
HGLRC CreateCoreContext(HDC deviceContext, const char **why)
{
    HGLRC legacy = wglCreateContext(deviceContext);
    if (legacy == nullptr || !wglMakeCurrent(deviceContext, legacy)) {
        *why = "the driver made no OpenGL context";
        if (legacy != nullptr) wglDeleteContext(legacy);
        return nullptr;
    }
    auto createContext = (PFNWGLCREATECONTEXTATTRIBSARBPROC)(void (*)(void))wglGetProcAddress("wglCreateContextAttribsARB");
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (createContext == nullptr) {
        *why = "the driver lacks wglCreateContextAttribsARB";
        return nullptr;
    }
    const int attributes[] = {
        WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
        WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0 };
    HGLRC context = createContext(deviceContext, nullptr, attributes);
    if (context == nullptr || !wglMakeCurrent(deviceContext, context)) {
        *why = "the driver refused a 3.3 core context";
        if (context != nullptr) wglDeleteContext(context);
        return nullptr;
    }
    return context;
}

bool VersionAtLeast33(const char *version)
{
    int major = 0, minor = 0;
    if (version == nullptr || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    return major > 3 || (major == 3 && minor >= 3);
}

