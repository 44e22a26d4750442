// Internal to the Windows platform: the window record that window.cpp, frame.cpp, input.cpp and
// the renderer share. Depends on Win32; nothing outside platform/windows includes it.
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

#include <cstdint>

struct WindowsWindow {
    HWND window;
    HDC deviceContext;
    HGLRC context;
    unsigned int flags;          // accumulated by SetConfigFlags, read by InitWindow
    bool ready;                  // InitWindow succeeded and CloseWindow has not run
    bool offscreen;              // rendering into the renderer's own framebuffer object, window hidden
    bool shouldClose;            // close, Escape, Alt+F4 or the session's end seen by the last poll
    bool drawingEnabled = true;  // SetDrawingEnabled; shapes and clears are skipped when false
    bool framesExact;            // SetWindowFramesExact: a live window's frames drawn offscreen and copied
    bool fullscreen;             // a borderless window over the whole monitor
    bool cursorHidden;           // HideCursor: WM_SETCURSOR sets no cursor over the client area
    int screenWidth, screenHeight;           // client size, what GetScreenWidth/Height report
    int framebufferWidth, framebufferHeight; // pixels rendered, the viewport
    bool pace;                   // EndDrawing sleeps to the refresh rate (VSync refused or not kept)
    int vsyncProbeFrames;        // frames still to time while checking that VSync holds them back; 0 once known
    uint64_t vsyncProbeStart;    // counter at the first timed frame
    int refreshRate;             // Hz, as the display reports it; 60 when it does not
    uint64_t framePeriod;        // performance-counter ticks per displayed frame when pacing
    uint64_t nextDeadline;       // when the next paced frame is due; 0 restarts the cadence
    uint64_t counterFrequency;   // QueryPerformanceFrequency
    uint64_t counterStart;       // counter at InitWindow, GetTime's zero
    uint64_t lastFrameEnd;       // counter at the end of the previous EndDrawing (or first BeginDrawing)
    uint64_t frameCount;         // frames finished by EndDrawing
    float frameTime;             // GetFrameTime
    float fixedFrameTime;        // SetFixedFrameTime; 0 measures
    bool resized;                // the last poll saw a new size
    bool exposed;                // the last poll saw a request to paint again
    int windowedWidth, windowedHeight;  // the client size ToggleFullscreen returns to
    RECT windowedRect;           // where the framed window was before full screen
    HANDLE waitTimer;            // a high-resolution waitable timer for WaitTime and pacing; made on first use
};

extern WindowsWindow windowsWindow;

// The window procedure: keys, close requests, size changes, exposure (input.cpp).
LRESULT CALLBACK ShowWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Reads all pending messages of the thread.
void PollWindowEvents(void);
// Sleeps, then spins, until the next frame of the paced cadence is due.
void PaceFrame(void);
// While VSync is new: after its first frames, paces them itself if swaps did not wait for the
// display (a driver told to ignore VSync, or a display without vertical blanks).
void CheckVsyncHolds(void);
// Sleeps the thread for about seconds without using the processor.
void SleepSeconds(double seconds);
// Counter ticks now (QueryPerformanceCounter).
uint64_t CounterNow(void);
// Windows' text for an error code, without its line break (a buffer reused by every call).
const char *ErrorText(DWORD code);
// Sets a pixel format with 24 bits of depth and 8 of stencil where the window shows frames (none
// offscreen, where the renderer's target carries its own); returns the format's bits.
bool SetPixelFormatFor(HDC deviceContext, bool offscreen, int *depthBits, int *stencilBits);
// An OpenGL 3.3 core context, current on deviceContext; null with the cause in *why.
HGLRC CreateCoreContext(HDC deviceContext, const char **why);
// Whether a GL_VERSION string is 3.3 or later.
bool VersionAtLeast33(const char *version);
// VSync, or pacing at refreshRate (60 Hz when 0) when refused; then CheckVsyncHolds watches it.
void SetUpPacing(int refreshRate);
// A session's end (log-off, shut-down) noted by the console handler or WM_ENDSESSION.
void NoteSessionEnd(void);
