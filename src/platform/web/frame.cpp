// The frame on the page: BeginDrawing/EndDrawing bookkeeping (clears and 3D passes are the
// shared renderer's), and the clock (GetTime, GetFrameTime, fixed steps). The browser presents the
// canvas when the animation-frame callback returns and paces the frames itself.
#include "platform/web/web.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <emscripten/emscripten.h>

// Seconds the page's music clock held still (audio starting, or taken by the system) since the
// show started.
EM_JS(double, ClockHeldSeconds, (void), { return quillonPage.clock.heldSeconds(); });

void BeginDrawing(void)
{
    if (!webWindow.ready) return;
    // The first frame is timed from its own start, not from InitWindow and the loading after it.
    if (webWindow.lastFrameEndMs == 0.0) webWindow.lastFrameEndMs = emscripten_get_now();
    if (batch.active) RendererBeginFrame(webWindow.width, webWindow.height, webWindow.width, webWindow.height);
}

void EndDrawing(void)
{
    if (!webWindow.ready) return;
    if (batch.active) RendererEndFrame(false);
    const double now = emscripten_get_now();
    // Time the music clock held still is no time for the show: the road does not travel on
    // while the music waits.
    const double held = ClockHeldSeconds();
    const double heldInFrame = (held >= webWindow.lastHeld) ? held - webWindow.lastHeld : held;
    const double measured = (now - webWindow.lastFrameEndMs) / 1000.0 - heldInFrame;
    webWindow.frameTime = (webWindow.fixedFrameTime > 0.0f) ? webWindow.fixedFrameTime : (float)(measured > 0.0 ? measured : 0.0);
    webWindow.lastFrameEndMs = now;
    webWindow.lastHeld = held;
    // A new page size reaches the scenes from the next frame, as a resized desktop window does.
    // A frame stepped with drawing off (a replay) leaves the keys for the next drawn frame.
    if (webWindow.drawingEnabled) PollInputEvents();
}

double GetTime(void)
{
    if (!webWindow.ready) return 0.0;
    // The show's length is counted in time the music could play: a show that waited for its
    // audio still runs to its end.
    return (emscripten_get_now() - webWindow.startMs) / 1000.0 - ClockHeldSeconds();
}

float GetFrameTime(void)
{
    return webWindow.frameTime;
}

void SetFixedFrameTime(float seconds)
{
    webWindow.fixedFrameTime = (seconds > 0.0f) ? seconds : 0.0f;
}

// A canvas's drawing buffer draws what a framebuffer object does: every frame is exact.
void SetWindowFramesExact(bool) {}

void SetDrawingEnabled(bool enabled)
{
    // Whatever was submitted while drawing was on is drawn, not left for a later frame.
    if (!enabled && batch.active) BatchFlush();
    bool wasActive = batch.active;
    webWindow.drawingEnabled = enabled;
    batch.active = enabled && webWindow.ready && !webWindow.contextLost;
    // BeginDrawing skipped the 2D projection while off; set it now.
    if (batch.active && !wasActive) RendererBeginFrame(webWindow.width, webWindow.height, webWindow.width, webWindow.height);
}

bool SaveScreenPng(const char *fileName)
{
    // A page writes no files; the canvas itself holds the frame (see the page's ?t= mode).
    TraceLog(LOG_ERROR, "FILEIO: [%s] Failed to save: a web page cannot write files", fileName);
    return false;
}
