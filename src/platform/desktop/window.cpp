// Window and GL context on SDL2: opening (live or offscreen), closing, events, cursor, screen
// size. Only SDL's video subsystem is touched; audio opens its own. Frame timing is frame.cpp.
#include "platform/desktop/desktop.h"
#include "platform/keyboard.h"
#include "platform/gl/offscreen.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <epoxy/gl.h>

#include <cstring>
#include <ctime>

// Opens, describes and closes a single SDL window with an OpenGL 3.3 core context, keeping its
// whole state in one shared object. Flags are gathered first, and InitWindow then turns them into
// a video driver, a window, a context, a renderer and a pacing mode, in that order. Each failing
// step undoes the earlier ones and leaves the window not ready. The cursor and full-screen calls
// do nothing until the window is ready, and CloseWindow tears down in reverse, so another
// InitWindow can follow.
DesktopWindow desktopWindow;

// The window a full-screen start returns to when full screen is turned off.
static const int WINDOWED_WIDTH = 1280;
static const int WINDOWED_HEIGHT = 720;

// Flags are ORed in, so successive calls add up and none can be cleared here. InitWindow reads
// them while opening, so set them before it.
void SetConfigFlags(unsigned int flags)
{
    desktopWindow.flags |= flags;
}

// Undoes whatever a failed InitWindow had set up; IsWindowReady stays false.
static void AbandonWindow(void)
{
    // The context goes before the window it was made for. Both handles may still be null,
    // depending on how far InitWindow got.
    if (desktopWindow.context != nullptr) SDL_GL_DeleteContext(desktopWindow.context);
    if (desktopWindow.window != nullptr) SDL_DestroyWindow(desktopWindow.window);
    // Cleared so that a later InitWindow that fails early does not delete the same handles twice.
    desktopWindow.context = nullptr;
    desktopWindow.window = nullptr;
    // Balances one successful SDL_InitSubSystem, which SDL counts; InitWindow therefore returns
    // without coming here when that call itself fails.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

static bool IsHeadlessDriver(const char *driver)
{
    return driver == nullptr || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

// Chooses VSync or self-pacing at the display's refresh rate (60 Hz when unknown).
static void SetUpPacing(int refreshRate)
{
    desktopWindow.pace = false;
    // Offscreen frames are neither synchronised nor paced.
    if (desktopWindow.offscreen) return;
    if ((desktopWindow.flags & FLAG_VSYNC_HINT) == 0) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    // Zero means the driver accepted VSync, so the swap does the waiting and pace stays false.
    if (SDL_GL_SetSwapInterval(1) == 0) return;
    int hz = (refreshRate > 0) ? refreshRate : 60;
    desktopWindow.pace = true;
    // Length of a frame in performance counter ticks: at 1,000,000,000 ticks a second and 60 Hz,
    // 16,666,666. counterFrequency must be set before this runs.
    desktopWindow.framePeriod = desktopWindow.counterFrequency / (uint64_t)hz;
    TraceLog(LOG_INFO, "DISPLAY: VSync refused (%s), pacing frames to %d Hz", SDL_GetError(), hz);
}

void InitWindow(int width, int height, const char *title)
{
    if (desktopWindow.ready) {
        TraceLog(LOG_WARNING, "WINDOW: already open");
        return;
    }
    desktopWindow.offscreen = (desktopWindow.flags & FLAG_OFFSCREEN) != 0;
    // SDL reads the hint when video starts, so it is set before SDL_InitSubSystem. Override
    // priority beats the environment variable; the reset below keeps an earlier offscreen run from
    // affecting a live one.
    if (desktopWindow.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        TraceLog(LOG_FATAL, "WINDOW: SDL video could not start: %s", SDL_GetError());
        return;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!desktopWindow.offscreen && IsHeadlessDriver(driver)) {
        // SDL falls back to its offscreen driver when no display answers; a live show needs one.
        TraceLog(LOG_FATAL, "WINDOW: no display (SDL chose the '%s' video driver; is DISPLAY set?)", driver ? driver : "none");
        AbandonWindow();
        return;
    }

    SDL_DisplayMode mode = {};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        TraceLog(LOG_FATAL, "WINDOW: no display mode: %s", SDL_GetError());
        AbandonWindow();
        return;
    }
    TraceLog(LOG_INFO, "DISPLAY: %dx%d @ %d Hz (SDL video driver %s)", mode.w, mode.h, mode.refresh_rate, driver);

    Uint32 windowFlags = SDL_WINDOW_OPENGL;
    const bool fullscreen = !desktopWindow.offscreen && (desktopWindow.flags & FLAG_FULLSCREEN_MODE) != 0;
    // One missing dimension replaces both: 1920x0 on a 2560x1440 desktop opens at 2560x1440. Full
    // screen then keeps the desktop's mode, while an explicit size asks for a mode of that size.
    if (width <= 0 || height <= 0) {
        width = mode.w;
        height = mode.h;
        if (fullscreen) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (fullscreen) {
        windowFlags |= SDL_WINDOW_FULLSCREEN;
    }
    if (desktopWindow.offscreen) windowFlags |= SDL_WINDOW_HIDDEN;
    else if ((desktopWindow.flags & FLAG_WINDOW_RESIZABLE) != 0) windowFlags |= SDL_WINDOW_RESIZABLE;

    // Attributes must be in place before SDL_CreateWindow, which picks the pixel format from them.
    // The reset drops values left by an earlier opening.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The offscreen target carries its own depth and stencil; the window's must be asked for
    // (SDL's default is 16 bits of depth and no stencil, which opaque text masks would want).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, desktopWindow.offscreen ? 0 : 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, desktopWindow.offscreen ? 0 : 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, desktopWindow.offscreen ? 0 : 1);

    desktopWindow.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, windowFlags);
    if (desktopWindow.window == nullptr && !desktopWindow.offscreen) {
        // A display without a stencil visual still shows the same pictures, only the text slower.
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        desktopWindow.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, windowFlags);
    }
    if (desktopWindow.window == nullptr) {
        TraceLog(LOG_FATAL, "WINDOW: SDL_CreateWindow %dx%d failed: %s", width, height, SDL_GetError());
        AbandonWindow();
        return;
    }
    desktopWindow.context = SDL_GL_CreateContext(desktopWindow.window);
    if (desktopWindow.context == nullptr) {
        TraceLog(LOG_FATAL, "GL: no OpenGL 3.3 core context: %s", SDL_GetError());
        AbandonWindow();
        return;
    }
    // epoxy encodes the version as major * 10 + minor, so 33 is 3.3. It asks the current context,
    // which SDL_GL_CreateContext has just set.
    if (epoxy_gl_version() < 33) {
        TraceLog(LOG_FATAL, "GL: version %s is below 3.3", (const char *)glGetString(GL_VERSION));
        AbandonWindow();
        return;
    }
    TraceLog(LOG_INFO, "GL: %s, %s", (const char *)glGetString(GL_VERSION), (const char *)glGetString(GL_RENDERER));

    if (desktopWindow.offscreen) {
        desktopWindow.screenWidth = desktopWindow.framebufferWidth = width;
        desktopWindow.screenHeight = desktopWindow.framebufferHeight = height;
    } else {
        // The size obtained can differ from the one requested, so it is read back, in window units
        // and in drawable pixels.
        SDL_GetWindowSize(desktopWindow.window, &desktopWindow.screenWidth, &desktopWindow.screenHeight);
        SDL_GL_GetDrawableSize(desktopWindow.window, &desktopWindow.framebufferWidth, &desktopWindow.framebufferHeight);
    }
    if (!RendererInit(desktopWindow.framebufferWidth, desktopWindow.framebufferHeight, desktopWindow.offscreen)) {
        // Runs before AbandonWindow, while the context still exists to delete GL objects in.
        RendererShutdown();
        AbandonWindow();
        return;
    }
    RendererWarmUp(desktopWindow.screenWidth, desktopWindow.screenHeight, desktopWindow.framebufferWidth, desktopWindow.framebufferHeight);
    int depthBits = 0, stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    TraceLog(LOG_INFO, "WINDOW: %dx%d%s, depth %d bits, stencil %d bits", desktopWindow.screenWidth, desktopWindow.screenHeight,
             desktopWindow.offscreen ? " offscreen" : "", depthBits, stencilBits);

    // Read after the warm-up, so its time is not counted, and before SetUpPacing, which divides
    // the frequency.
    desktopWindow.counterFrequency = SDL_GetPerformanceFrequency();
    desktopWindow.counterStart = SDL_GetPerformanceCounter();
    SetUpPacing(mode.refresh_rate);
    desktopWindow.nextDeadline = 0;
    desktopWindow.lastFrameEnd = 0;
    desktopWindow.frameCount = 0;
    desktopWindow.frameTime = 0.0f;
    desktopWindow.shouldClose = false;
    // ToggleFullscreen restores this size; a full-screen start has no windowed size of its own to
    // remember.
    desktopWindow.windowedWidth = fullscreen ? WINDOWED_WIDTH : width;
    desktopWindow.windowedHeight = fullscreen ? WINDOWED_HEIGHT : height;
    ResetKeyboard();
    // The counter is mixed in because time() alone repeats within a second.
    SetRandomSeed((unsigned int)time(nullptr) ^ (unsigned int)desktopWindow.counterStart);
    desktopWindow.ready = true;
    batch.active = desktopWindow.drawingEnabled;
}

bool IsWindowReady(void)
{
    return desktopWindow.ready;
}

// A second call does nothing. Read-back and renderer shut down first, while their context is
// alive.
void CloseWindow(void)
{
    if (!desktopWindow.ready) return;
    batch.active = false;
    ShutdownFrameReadback();
    RendererShutdown();
    desktopWindow.ready = false;
    AbandonWindow();
}

// Both outputs are written even when the result is false; use them only on true.
bool OffscreenFrameSize(int *width, int *height)
{
    *width = desktopWindow.screenWidth;
    *height = desktopWindow.screenHeight;
    return desktopWindow.ready && desktopWindow.offscreen;
}

// InitWindow clears this flag, so a reopened window does not inherit an old close request.
bool WindowShouldClose(void)
{
    return desktopWindow.shouldClose;
}

int GetScreenWidth(void)
{
    return desktopWindow.screenWidth;
}

int GetScreenHeight(void)
{
    return desktopWindow.screenHeight;
}

void HideCursor(void)
{
    if (desktopWindow.ready) SDL_ShowCursor(SDL_DISABLE);
}

void ShowCursor(void)
{
    if (desktopWindow.ready) SDL_ShowCursor(SDL_ENABLE);
}

bool IsWindowFullscreen(void)
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes this bit, so one test covers both kinds of full
    // screen.
    return desktopWindow.ready && (SDL_GetWindowFlags(desktopWindow.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void ToggleFullscreen(void)
{
    if (!desktopWindow.ready || desktopWindow.offscreen) return;
    if (IsWindowFullscreen()) {
        // Full screen is left first, so that the size and position apply to the ordinary window.
        SDL_SetWindowFullscreen(desktopWindow.window, 0);
        SDL_SetWindowSize(desktopWindow.window, desktopWindow.windowedWidth, desktopWindow.windowedHeight);
        SDL_SetWindowPosition(desktopWindow.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Saved before the switch, while the size is still the windowed one: a window resized to
        // 1000x600 comes back at 1000x600.
        SDL_GetWindowSize(desktopWindow.window, &desktopWindow.windowedWidth, &desktopWindow.windowedHeight);
        SDL_SetWindowFullscreen(desktopWindow.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // The new size arrives as an event; the scenes follow it from the next frame.
}
