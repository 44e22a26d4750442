// The frame: BeginDrawing/EndDrawing bookkeeping (clears and 3D passes are the shared renderer's),
// the clock (GetTime, GetFrameTime, fixed steps) and self-pacing when VSync is refused or not
// kept.
#include "platform/windows/win32.h"
#include "platform/audio/audio_internal.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"
#include "platform/windows/gl_loader.h"

#include <GL/wglext.h>

#include <cstdio>

static const double SPIN_SECONDS = 0.001;  // sleeping overshoots; the last stretch is spun

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

uint64_t CounterNow(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (uint64_t)now.QuadPart;
}

void SleepSeconds(double seconds)
{
    if (seconds <= 0.0) return;
    // Sleep() rounds up to the system's 15.6 ms tick; a high-resolution timer (Windows 10 1803
    // and later) wakes within a millisecond. Older systems and Wine without it fall back to Sleep.
    if (windowsWindow.waitTimer == nullptr) {
        windowsWindow.waitTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (windowsWindow.waitTimer == nullptr) windowsWindow.waitTimer = INVALID_HANDLE_VALUE;
    }
    if (windowsWindow.waitTimer != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER due;
        due.QuadPart = -(LONGLONG)(seconds * 1e7);  // relative, in 100 ns units
        if (SetWaitableTimer(windowsWindow.waitTimer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(windowsWindow.waitTimer, INFINITE);
            return;
        }
    }
    Sleep((DWORD)(seconds * 1000.0 + 0.5));
}

static const int VSYNC_PROBE_FRAMES = 30;

static void StartPacing(int hz, const char *why)
{
    windowsWindow.pace = true;
    windowsWindow.framePeriod = windowsWindow.counterFrequency / (uint64_t)hz;
    windowsWindow.nextDeadline = 0;
    TraceLog(LOG_INFO, "DISPLAY: VSync refused (%s), pacing frames to %d Hz", why, hz);
}

// Chooses VSync or self-pacing at the display's refresh rate (60 Hz when unknown).
void SetUpPacing(int refreshRate)
{
    windowsWindow.pace = false;
    windowsWindow.vsyncProbeFrames = 0;
    windowsWindow.refreshRate = (refreshRate > 0) ? refreshRate : 60;
    if (windowsWindow.offscreen) return;
    auto swapInterval = (PFNWGLSWAPINTERVALEXTPROC)(void (*)(void))wglGetProcAddress("wglSwapIntervalEXT");
    const int wanted = (windowsWindow.flags & FLAG_VSYNC_HINT) != 0 ? 1 : 0;
    if (swapInterval == nullptr) {
        if (wanted != 0) StartPacing(windowsWindow.refreshRate, "no wglSwapIntervalEXT");
        return;
    }
    const bool set = swapInterval(wanted) != FALSE;
    if (wanted == 0) return;
    if (!set) {
        StartPacing(windowsWindow.refreshRate, ErrorText(GetLastError()));
        return;
    }
    windowsWindow.vsyncProbeFrames = VSYNC_PROBE_FRAMES + 1;  // the first frame's start is the probe's
}

void CheckVsyncHolds(void)
{
    if (windowsWindow.vsyncProbeFrames == 0 || windowsWindow.fixedFrameTime > 0.0f) return;
    const uint64_t now = CounterNow();
    if (windowsWindow.vsyncProbeFrames == VSYNC_PROBE_FRAMES + 1) windowsWindow.vsyncProbeStart = now;
    if (--windowsWindow.vsyncProbeFrames > 0) return;
    // Swaps that wait for the display take a refresh period each; half of that is far from it.
    const double seconds = (double)(now - windowsWindow.vsyncProbeStart) / (double)windowsWindow.counterFrequency;
    const double expected = (double)VSYNC_PROBE_FRAMES / (double)windowsWindow.refreshRate;
    if (seconds < 0.5 * expected) {
        char why[96];
        snprintf(why, sizeof why, "accepted, but %d frames took %.1f ms", VSYNC_PROBE_FRAMES, seconds * 1000.0);
        StartPacing(windowsWindow.refreshRate, why);
    }
}

void BeginDrawing(void)
{
    if (!windowsWindow.ready) return;
    // The first frame is timed from its own start, not from InitWindow and the loading after it.
    if (windowsWindow.lastFrameEnd == 0) windowsWindow.lastFrameEnd = CounterNow();
    if (batch.active) {
        if (!windowsWindow.offscreen) {
            RendererDrawWindowThroughTarget(windowsWindow.framesExact, windowsWindow.framebufferWidth, windowsWindow.framebufferHeight);
        }
        RendererBeginFrame(windowsWindow.screenWidth, windowsWindow.screenHeight, windowsWindow.framebufferWidth, windowsWindow.framebufferHeight);
    }
}

void EndDrawing(void)
{
    if (!windowsWindow.ready) return;
    // A frame stepped with drawing off is not presented: the window keeps the last drawn one.
    if (batch.active) {
        RendererEndFrame(windowsWindow.offscreen);
        if (!windowsWindow.offscreen) {
            SwapBuffers(windowsWindow.deviceContext);
            NoteFramePresented();
            CheckVsyncHolds();
        }
        RendererReserveHeap();
    }
    if (windowsWindow.fixedFrameTime > 0.0f) {
        windowsWindow.frameTime = windowsWindow.fixedFrameTime;
        windowsWindow.lastFrameEnd = CounterNow();
    } else {
        if (windowsWindow.pace) PaceFrame();
        uint64_t now = CounterNow();
        windowsWindow.frameTime = (float)((double)(now - windowsWindow.lastFrameEnd) / (double)windowsWindow.counterFrequency);
        windowsWindow.lastFrameEnd = now;
    }
    // A frame stepped with drawing off (a replay) leaves the messages for the next drawn frame:
    // keys pressed while a seek replays are then still seen as pressed.
    if (windowsWindow.drawingEnabled) PollWindowEvents();
    windowsWindow.frameCount++;
}

void PaceFrame(void)
{
    uint64_t now = CounterNow();
    // Start a fresh cadence on the first frame or after falling more than a frame behind.
    if (windowsWindow.nextDeadline == 0 || now > windowsWindow.nextDeadline + windowsWindow.framePeriod) {
        windowsWindow.nextDeadline = now + windowsWindow.framePeriod;
        return;
    }
    const uint64_t spinTicks = (uint64_t)(SPIN_SECONDS * (double)windowsWindow.counterFrequency);
    if (windowsWindow.nextDeadline > now + spinTicks) {
        SleepSeconds((double)(windowsWindow.nextDeadline - now - spinTicks) / (double)windowsWindow.counterFrequency);
    }
    while (CounterNow() < windowsWindow.nextDeadline) {
    }
    windowsWindow.nextDeadline += windowsWindow.framePeriod;
}

double GetTime(void)
{
    if (!windowsWindow.ready) return 0.0;
    return (double)(CounterNow() - windowsWindow.counterStart) / (double)windowsWindow.counterFrequency;
}

float GetFrameTime(void)
{
    return windowsWindow.frameTime;
}

void SetFixedFrameTime(float seconds)
{
    windowsWindow.fixedFrameTime = (seconds > 0.0f) ? seconds : 0.0f;
}

void SetWindowFramesExact(bool exact)
{
    windowsWindow.framesExact = exact;
}

void SetDrawingEnabled(bool enabled)
{
    // Whatever was submitted while drawing was on is drawn, not left for a later frame.
    if (!enabled && batch.active) BatchFlush();
    bool wasActive = batch.active;
    windowsWindow.drawingEnabled = enabled;
    batch.active = enabled && windowsWindow.ready;
    // BeginDrawing skipped the target and 2D projection while off; set them now.
    if (batch.active && !wasActive) {
        RendererBeginFrame(windowsWindow.screenWidth, windowsWindow.screenHeight, windowsWindow.framebufferWidth, windowsWindow.framebufferHeight);
    }
}

void WaitTime(double seconds)
{
    SleepSeconds(seconds);
}
