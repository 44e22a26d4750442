// Internal to the web platform: the canvas record that window.cpp, frame.cpp and input.cpp
// share, and the calls into the page's script; and the steps in which the page's entry
// (page_main.cpp) opens its window. Nothing else includes it.
#pragma once

struct WebWindow {
    unsigned int flags;          // accumulated by SetConfigFlags, read by InitWindow
    bool ready;                  // InitWindow succeeded and CloseWindow has not run
    bool opening;                // StartWindow succeeded and OpenWindowStep has steps left
    bool fixedSize;              // FLAG_OFFSCREEN: the canvas keeps the size asked for
    bool shouldClose;            // Escape seen since the show started
    bool contextLost;            // the browser took the WebGL context away and has not given it back
    bool repaint;                // the context came back empty: IsWindowExposed after the next poll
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

// The page opens its window in steps, each in a task of its own, so that none waits long for the
// browser: StartWindow sizes the canvas and makes the WebGL2 context; each OpenWindowStep then
// starts the shaders' compiles or sets up a part of the renderer (GOING), or finds the browser
// still linking the shaders, which it says without waiting (WAITING), and the last opens the
// window. InitWindow takes the same steps at once, waiting where it must. StartWindow's false and
// FAILED have logged their FATAL line and left no window.
enum class WindowOpening { GOING, WAITING, OPEN, FAILED };
bool StartWindow(int width, int height, const char *title);
WindowOpening OpenWindowStep(void);
