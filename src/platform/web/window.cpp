// The canvas and its WebGL2 context through <emscripten/html5.h>: opening (following the page,
// or at a fixed size for a single frame), closing, Escape, cursor and canvas size.
#include "platform/web/web.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <ctime>

WebWindow webWindow;

static const char *const CANVAS = "#canvas";

// What a page may have when WebGL2 is refused: named in the error, since a silent WebGL 1 or no
// WebGL at all look alike to the user.
EM_JS(int, OfferedWebGlVersion, (void), {
    const probe = document.createElement('canvas');
    if (probe.getContext('webgl2')) return 2;
    return (probe.getContext('webgl') || probe.getContext('experimental-webgl')) ? 1 : 0;
});

EM_JS(int, CanvasHoldsWebGl1, (void), {
    return document.getElementById('canvas').getContext('webgl2') instanceof WebGL2RenderingContext ? 0 : 1;
});

EM_JS(void, SetCanvasCursor, (int visible), {
    const canvas = document.getElementById('canvas');
    if (canvas) canvas.style.cursor = visible ? "" : "none";
});

void SetConfigFlags(unsigned int flags)
{
    webWindow.flags |= flags;
}

bool FollowCanvasSize(void)
{
    if (webWindow.fixedSize) return false;
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    int width = (int)lround(cssWidth * ratio), height = (int)lround(cssHeight * ratio);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == webWindow.width && height == webWindow.height) return false;
    emscripten_set_canvas_element_size(CANVAS, width, height);
    webWindow.width = width;
    webWindow.height = height;
    return true;
}

static void ListenForContextLoss(void);

static void AbandonWindow(void)
{
    if (webWindow.context > 0) emscripten_webgl_destroy_context(webWindow.context);
    webWindow.context = 0;
}

// The WebGL2 context on the canvas, made current; the renderer is set up on it after.
static bool MakeContext(void)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;      // the frame is opaque, as the desktop window
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;     // opaque text masks what lies beneath it
    attributes.antialias = EM_FALSE;  // the desktop draws without multisampling
    attributes.preserveDrawingBuffer = webWindow.fixedSize ? EM_TRUE : EM_FALSE;  // a single frame stays readable
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    // The renderer enables the one extension it uses itself; enabling every extension the browser
    // offers, one by one, took tens of milliseconds before the first picture.
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (context <= 0) {
        const int offered = OfferedWebGlVersion();
        TraceLog(LOG_FATAL, "GL: no WebGL2 context: the browser offers %s", offered == 1 ? "WebGL 1 only" : offered == 2 ? "WebGL2 on another canvas only" : "no WebGL at all");
        return false;
    }
    webWindow.context = (int)context;
    emscripten_webgl_make_context_current(context);
    // A build without WebGL2 enabled gets a WebGL 1 context silently; nothing would draw. Asked of
    // the canvas, not of GL: a GL string waits for the GPU process to finish making the context.
    if (CanvasHoldsWebGl1() != 0) {
        TraceLog(LOG_FATAL, "GL: context is WebGL 1, not WebGL 2.0");
        AbandonWindow();
        return false;
    }
    // Not GL_VERSION's words: each GL string is a wait for the GPU process, up to 50 ms here.
    TraceLog(LOG_INFO, "GL: WebGL 2.0 context");
    return true;
}

// The context made again, with the renderer set up on it at once.
static bool CreateContext(void)
{
    if (!MakeContext()) return false;
    if (!RendererInit(webWindow.width, webWindow.height, false)) {
        RendererShutdown();
        AbandonWindow();
        return false;
    }
    return true;
}

static EM_BOOL OnContextLost(int, const void *, void *)
{
    // Nothing is drawn until the context comes back; the show goes on at the music's time.
    TraceLog(LOG_WARNING, "GL: WebGL context lost");
    webWindow.contextLost = true;
    batch.active = false;
    return EM_TRUE;  // prevents the default, which is to never give the context back
}

static EM_BOOL OnContextRestored(int, const void *, void *)
{
    // Every GL object of the lost context is gone: the renderer's tables are emptied (deleting
    // dead objects does nothing) and a new handle on the restored context gets new ones. Freeing
    // the old handle drops the canvas's event callbacks too, so they are set again.
    RendererShutdown();
    while (glGetError() != GL_NO_ERROR) {
        // the deletions above refer to the lost context's objects: WebGL notes each as an error
    }
    AbandonWindow();
    const bool made = CreateContext();
    ListenForContextLoss();
    if (!made) {
        TraceLog(LOG_ERROR, "GL: WebGL context came back but could not be set up again");
        return EM_TRUE;
    }
    TraceLog(LOG_INFO, "GL: WebGL context restored");
    webWindow.contextLost = false;
    webWindow.repaint = true;  // the restored canvas is empty
    batch.active = webWindow.drawingEnabled;
    return EM_TRUE;
}

static void ListenForContextLoss(void)
{
    emscripten_set_webglcontextlost_callback(CANVAS, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(CANVAS, nullptr, EM_FALSE, OnContextRestored);
}

bool StartWindow(int width, int height, const char *title)
{
    if (webWindow.ready || webWindow.opening) {
        TraceLog(LOG_WARNING, "WINDOW: already open");
        return false;
    }
    emscripten_set_window_title(title);
    webWindow.fixedSize = (webWindow.flags & FLAG_OFFSCREEN) != 0 && width > 0 && height > 0;
    webWindow.width = webWindow.height = 0;
    if (webWindow.fixedSize) {
        // Exactly width x height device pixels, whatever the page's zoom.
        const double ratio = emscripten_get_device_pixel_ratio();
        emscripten_set_canvas_element_size(CANVAS, width, height);
        emscripten_set_element_css_size(CANVAS, width / ratio, height / ratio);
        webWindow.width = width;
        webWindow.height = height;
    } else {
        FollowCanvasSize();
    }

    webWindow.contextLost = false;
    if (!MakeContext()) return false;
    ListenForContextLoss();
    // The shaders' compiles, which take the longest, start in the first step: making the context
    // is a long enough task on its own.
    RendererStartSetUp(webWindow.width, webWindow.height, false);
    webWindow.opening = true;
    return true;
}

static WindowOpening StepWindow(bool wait)
{
    if (!webWindow.opening) return webWindow.ready ? WindowOpening::OPEN : WindowOpening::FAILED;
    // A context lost meanwhile is set up again whole when the browser gives it back.
    if (webWindow.contextLost) return WindowOpening::WAITING;
    switch (RendererSetUpStep(wait)) {
    case RENDERER_SETTING_UP: return WindowOpening::GOING;
    case RENDERER_LINKING: return WindowOpening::WAITING;
    case RENDERER_FAILED:
        webWindow.opening = false;
        RendererShutdown();
        AbandonWindow();
        return WindowOpening::FAILED;
    case RENDERER_READY: break;
    }
    webWindow.opening = false;
    TraceLog(LOG_INFO, "WINDOW: %dx%d canvas%s", webWindow.width, webWindow.height, webWindow.fixedSize ? " at a fixed size" : "");

    ListenToKeys(true);
    webWindow.startMs = emscripten_get_now();
    webWindow.lastFrameEndMs = 0.0;
    webWindow.frameTime = 0.0f;
    webWindow.shouldClose = false;
    SetRandomSeed((unsigned int)time(nullptr) ^ (unsigned int)webWindow.startMs);
    webWindow.ready = true;
    batch.active = webWindow.drawingEnabled;
    return WindowOpening::OPEN;
}

WindowOpening OpenWindowStep(void)
{
    return StepWindow(false);
}

void InitWindow(int width, int height, const char *title)
{
    if (!StartWindow(width, height, title)) return;
    // Each step waits for the driver where it must, so none is taken again.
    WindowOpening opening = WindowOpening::GOING;
    while (opening == WindowOpening::GOING) opening = StepWindow(true);
}

bool IsWindowReady(void)
{
    return webWindow.ready;
}

void CloseWindow(void)
{
    if (!webWindow.ready && !webWindow.opening) return;
    webWindow.opening = false;
    batch.active = false;
    ListenToKeys(false);
    RendererShutdown();
    webWindow.ready = false;
    AbandonWindow();
}

bool WindowShouldClose(void)
{
    return webWindow.shouldClose;
}

void ResetWindowForNextShow(void)
{
    webWindow.shouldClose = false;
    webWindow.lastFrameEndMs = 0.0;
    webWindow.lastHeld = 0.0;
    webWindow.frameTime = 0.0f;
}

int GetScreenWidth(void)
{
    return webWindow.width;
}

int GetScreenHeight(void)
{
    return webWindow.height;
}

void HideCursor(void)
{
    if (webWindow.ready) SetCanvasCursor(0);
}

void ShowCursor(void)
{
    if (webWindow.ready) SetCanvasCursor(1);
}
