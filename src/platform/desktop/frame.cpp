// The frame: BeginDrawing/EndDrawing bookkeeping (clears and 3D passes are the shared renderer's),
// the clock (GetTime, GetFrameTime, fixed steps) and self-pacing when VSync is refused.
#include "platform/audio/audio_internal.h"
#include "platform/desktop/desktop.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <ctime>

static const double SPIN_SECONDS = 0.001;  // sleeping overshoots; the last stretch is spun

static uint64_t Now(void)
{
    return SDL_GetPerformanceCounter();
}

void BeginDrawing(void)
{
    if (!desktopWindow.ready) return;
    // The first frame is timed from its own start, not from InitWindow and the loading after it.
    if (desktopWindow.lastFrameEnd == 0) desktopWindow.lastFrameEnd = Now();
    if (batch.active) {
        if (!desktopWindow.offscreen) {
            RendererDrawWindowThroughTarget(desktopWindow.framesExact, desktopWindow.framebufferWidth, desktopWindow.framebufferHeight);
        }
        RendererBeginFrame(desktopWindow.screenWidth, desktopWindow.screenHeight, desktopWindow.framebufferWidth, desktopWindow.framebufferHeight);
    }
}

void EndDrawing(void)
{
    if (!desktopWindow.ready) return;
    // A frame stepped with drawing off is not presented: the window keeps the last drawn one.
    if (batch.active) {
        RendererEndFrame(desktopWindow.offscreen);
        if (!desktopWindow.offscreen) {
            SDL_GL_SwapWindow(desktopWindow.window);
            NoteFramePresented();
        }
        RendererReserveHeap();
    }
    if (desktopWindow.fixedFrameTime > 0.0f) {
        desktopWindow.frameTime = desktopWindow.fixedFrameTime;
        desktopWindow.lastFrameEnd = Now();
    } else {
        if (desktopWindow.pace) PaceFrame();
        uint64_t now = Now();
        desktopWindow.frameTime = (float)((double)(now - desktopWindow.lastFrameEnd) / (double)desktopWindow.counterFrequency);
        desktopWindow.lastFrameEnd = now;
    }
    // A frame stepped with drawing off (a replay) leaves the events for the next drawn frame:
    // keys pressed while a seek replays are then still seen as pressed.
    if (desktopWindow.drawingEnabled) PollWindowEvents();
    desktopWindow.frameCount++;
}

void PaceFrame(void)
{
    uint64_t now = Now();
    // Start a fresh cadence on the first frame or after falling more than a frame behind.
    if (desktopWindow.nextDeadline == 0 || now > desktopWindow.nextDeadline + desktopWindow.framePeriod) {
        desktopWindow.nextDeadline = now + desktopWindow.framePeriod;
        return;
    }
    const uint64_t spinTicks = (uint64_t)(SPIN_SECONDS * (double)desktopWindow.counterFrequency);
    if (desktopWindow.nextDeadline > now + spinTicks) {
        double seconds = (double)(desktopWindow.nextDeadline - now - spinTicks) / (double)desktopWindow.counterFrequency;
        timespec wait = { (time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9) };
        nanosleep(&wait, nullptr);
    }
    while (Now() < desktopWindow.nextDeadline) {
    }
    desktopWindow.nextDeadline += desktopWindow.framePeriod;
}

double GetTime(void)
{
    if (!desktopWindow.ready) return 0.0;
    return (double)(Now() - desktopWindow.counterStart) / (double)desktopWindow.counterFrequency;
}

float GetFrameTime(void)
{
    return desktopWindow.frameTime;
}

void SetFixedFrameTime(float seconds)
{
    desktopWindow.fixedFrameTime = (seconds > 0.0f) ? seconds : 0.0f;
}

void SetWindowFramesExact(bool exact)
{
    desktopWindow.framesExact = exact;
}

void SetDrawingEnabled(bool enabled)
{
    // Whatever was submitted while drawing was on is drawn, not left for a later frame.
    if (!enabled && batch.active) BatchFlush();
    bool wasActive = batch.active;
    desktopWindow.drawingEnabled = enabled;
    batch.active = enabled && desktopWindow.ready;
    // BeginDrawing skipped the target and 2D projection while off; set them now.
    if (batch.active && !wasActive) {
        RendererBeginFrame(desktopWindow.screenWidth, desktopWindow.screenHeight, desktopWindow.framebufferWidth, desktopWindow.framebufferHeight);
    }
}
