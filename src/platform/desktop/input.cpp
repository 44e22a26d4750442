// Events and the keyboard on SDL2: close requests, Escape, the keys the show's controls read
// with raylib's codes, size changes and requests to paint again. A key that goes down and up
// between two polls still counts as pressed once.
#include "platform/desktop/desktop.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

#include <ctime>

// SDL's key symbol as raylib's code, or KEY_NULL for a key the show does not read.
static int RaylibKey(SDL_Keycode symbol)
{
    if (symbol >= SDLK_a && symbol <= SDLK_z) return 'A' + (int)(symbol - SDLK_a);
    if (symbol >= SDLK_0 && symbol <= SDLK_9) return KEY_ZERO + (int)(symbol - SDLK_0);
    switch (symbol) {
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_COMMA: return KEY_COMMA;
    case SDLK_PERIOD: return KEY_PERIOD;
    case SDLK_ESCAPE: return KEY_ESCAPE;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_LSHIFT: return KEY_LEFT_SHIFT;
    case SDLK_RSHIFT: return KEY_RIGHT_SHIFT;
    default: return KEY_NULL;
    }
}

static void NoteKey(const SDL_KeyboardEvent &key)
{
    NoteKeyEvent(RaylibKey(key.keysym.sym), key.state == SDL_PRESSED, key.repeat != 0);
}

static void NoteWindowEvent(const SDL_WindowEvent &window)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: desktopWindow.shouldClose = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The offscreen target keeps its size; a live window's viewport follows next frame.
        if (desktopWindow.offscreen) break;
        desktopWindow.screenWidth = window.data1;
        desktopWindow.screenHeight = window.data2;
        SDL_GL_GetDrawableSize(desktopWindow.window, &desktopWindow.framebufferWidth, &desktopWindow.framebufferHeight);
        desktopWindow.resized = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: desktopWindow.exposed = true; break;
    default: break;
    }
}

void PollWindowEvents(void)
{
    BeginKeyboardPoll();
    desktopWindow.resized = false;
    desktopWindow.exposed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: desktopWindow.shouldClose = true; break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) desktopWindow.shouldClose = true;
            NoteKey(event.key);
            break;
        case SDL_KEYUP: NoteKey(event.key); break;
        case SDL_WINDOWEVENT: NoteWindowEvent(event.window); break;
        default: break;
        }
    }
}

void PollInputEvents(void)
{
    if (desktopWindow.ready) PollWindowEvents();
}

void WaitTime(double seconds)
{
    if (seconds <= 0.0) return;
    timespec wait = { (time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9) };
    nanosleep(&wait, nullptr);
}

bool IsWindowResized(void) { return desktopWindow.resized; }
bool IsWindowExposed(void) { return desktopWindow.exposed; }

void ResetWindowForNextShow(void)
{
    desktopWindow.shouldClose = false;
    desktopWindow.lastFrameEnd = 0;
    desktopWindow.frameTime = 0.0f;
}
