// The OpenGL functions beyond 1.1, fetched from the current context's driver.
#include "platform/windows/gl_loader.h"

#define QUILLON_GL_DEFINE(type, name) type quillon_##name = nullptr;
QUILLON_GL_FUNCTIONS(QUILLON_GL_DEFINE)
#undef QUILLON_GL_DEFINE

// Some drivers answer a missing function with a small integer rather than null.
static PROC Fetch(const char *name)
{
    PROC proc = wglGetProcAddress(name);
    const intptr_t value = (intptr_t)proc;
    return (value >= -1 && value <= 3) ? nullptr : proc;
}

bool LoadGlFunctions(const char **missing)
{
#define QUILLON_GL_LOAD(type, name)                      \
    quillon_##name = (type)(void (*)(void))Fetch(#name); \
    if (quillon_##name == nullptr) {                     \
        *missing = #name;                                \
        return false;                                    \
    }
    QUILLON_GL_FUNCTIONS(QUILLON_GL_LOAD)
#undef QUILLON_GL_LOAD
    return true;
}
