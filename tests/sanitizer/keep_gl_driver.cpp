// Linked into every executable of a sanitizer build (QUILLON_SANITIZE). Mesa unloads its DRI
// driver when the last GL context goes, while blocks it allocated are still reachable only from
// the driver's own globals; the leak check at exit then reports them from an unknown module,
// which no suppression can name. Holding the driver loaded for the whole process keeps those
// blocks reachable, so leak checking stays on for everything else, GL processes included.
#include <dlfcn.h>

#ifdef QUILLON_GL_DRIVER
__attribute__((constructor)) static void KeepGlDriverLoaded(void)
{
    dlopen(QUILLON_GL_DRIVER, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}
#endif
