// Internal to the desktop platform: the window record that window.cpp, frame.cpp and the
// renderer share. Depends on SDL2; nothing outside platform/desktop includes it.
#pragma once

#include <SDL.h>
#include <cstdint>

struct DesktopWindow {
    SDL_Window *window;
    SDL_GLContext context;
    unsigned int flags;          // accumulated by SetConfigFlags, read by InitWindow
    bool ready;                  // InitWindow succeeded and CloseWindow has not run
    bool offscreen;              // rendering into the renderer's own framebuffer object
    bool shouldClose;            // quit, window close or Escape seen by the last poll
    bool drawingEnabled = true;  // SetDrawingEnabled; shapes and clears are skipped when false
    bool framesExact;            // SetWindowFramesExact: a live window's frames drawn offscreen and copied
    int screenWidth, screenHeight;           // window size, what GetScreenWidth/Height report
    int framebufferWidth, framebufferHeight; // pixels rendered, the viewport
    bool pace;                   // EndDrawing sleeps to the refresh rate (VSync refused)
    uint64_t framePeriod;        // performance-counter ticks per displayed frame when pacing
    uint64_t nextDeadline;       // when the next paced frame is due; 0 restarts the cadence
    uint64_t counterFrequency;   // SDL_GetPerformanceFrequency
    uint64_t counterStart;       // counter at InitWindow, GetTime's zero
    uint64_t lastFrameEnd;       // counter at the end of the previous EndDrawing (or first BeginDrawing)
    uint64_t frameCount;         // frames finished by EndDrawing
    float frameTime;             // GetFrameTime
    float fixedFrameTime;        // SetFixedFrameTime; 0 measures
    bool resized;                // the last poll saw a new size
    bool exposed;                // the last poll saw a request to paint again
    int windowedWidth, windowedHeight;  // the size ToggleFullscreen returns to
};

extern DesktopWindow desktopWindow;

// Reads all pending SDL events: close requests, Escape, keys, size changes, exposure.
void PollWindowEvents(void);

// Sleeps, then spins, until the next frame of the paced cadence is due.
void PaceFrame(void);
