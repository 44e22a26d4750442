// Internal to the web platform: the canvas record that window.cpp, frame.cpp and the page entry
// share, and the calls into the page's script (web/page.js). Nothing outside platform/web
// includes it.
#pragma once

struct WebWindow {
    unsigned int flags;          // accumulated by SetConfigFlags, read by InitWindow
    bool ready;                  // InitWindow succeeded and CloseWindow has not run
    bool fixedSize;              // FLAG_OFFSCREEN: the canvas keeps the size asked for
    bool shouldClose;            // Escape seen since the show started
    bool contextLost;            // the browser took the WebGL context away and has not given it back
    bool drawingEnabled = true;  // SetDrawingEnabled; shapes and clears are skipped when false
    int width, height;           // canvas pixels: screen and framebuffer alike
    int context;                 // the WebGL2 context's handle; 0 when none
    double startMs;              // emscripten_get_now at InitWindow, GetTime's zero
    double lastFrameEndMs;       // end of the previous EndDrawing; 0 before the first frame
    double lastHeld;             // the music clock's held seconds at the previous EndDrawing
    float frameTime;             // GetFrameTime
    float fixedFrameTime;        // SetFixedFrameTime; 0 measures
};

extern WebWindow webWindow;

// Sizes the canvas to its place on the page in device pixels; true when the size changed.
bool FollowCanvasSize(void);
// Keys on the page's window on and off: pressed keys wait for the next poll (input.cpp).
void ListenToKeys(bool on);
// True when the last poll found a new canvas size.
extern bool canvasResized;
// Before a show starts again on the same page: forgets an Escape seen during the last one, and
// its frame timing, so the first frame has frame time 0 as after InitWindow.
void ResetForNextShow(void);
