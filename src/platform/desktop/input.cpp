// Events and the keyboard on SDL2: close requests, Escape, the keys the show's controls read
// with raylib's codes, size changes and requests to paint again. A key that goes down and up
// between two polls still counts as pressed once.
#include "platform/desktop/desktop.h"
#include "platform/platform.h"

#include <cstring>
#include <ctime>

static const int KEY_CODES = 512;  // raylib's codes used here are all below this
static const int KEY_QUEUE = 16;   // presses kept in order per poll, as raylib keeps them

struct Keyboard {
    bool down[KEY_CODES];         // now
    bool downInPoll[KEY_CODES];   // at some moment of the last poll
    bool pressed[KEY_CODES];
    bool repeated[KEY_CODES];
    int queue[KEY_QUEUE];         // presses of the last poll, in order
    int queued;
    int taken;                    // how many GetKeyPressed has handed out
};
static Keyboard keyboard;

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

void ResetKeyboard(void)
{
    memset(&keyboard, 0, sizeof keyboard);
}

static void NoteKey(const SDL_KeyboardEvent &key)
{
    const int code = RaylibKey(key.keysym.sym);
    if (code == KEY_NULL) return;
    const bool down = key.state == SDL_PRESSED;
    if (down && key.repeat != 0) {
        keyboard.repeated[code] = true;
    } else if (down) {
        keyboard.pressed[code] = true;
        if (keyboard.queued < KEY_QUEUE) keyboard.queue[keyboard.queued++] = code;
    }
    keyboard.down[code] = down;
    if (down) keyboard.downInPoll[code] = true;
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
    memset(keyboard.pressed, 0, sizeof keyboard.pressed);
    memset(keyboard.repeated, 0, sizeof keyboard.repeated);
    memcpy(keyboard.downInPoll, keyboard.down, sizeof keyboard.down);
    keyboard.queued = keyboard.taken = 0;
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

static bool Known(int key) { return key > KEY_NULL && key < KEY_CODES; }
bool IsKeyPressed(int key) { return Known(key) && keyboard.pressed[key]; }
bool IsKeyPressedRepeat(int key) { return Known(key) && keyboard.repeated[key]; }
bool IsKeyDown(int key) { return Known(key) && keyboard.downInPoll[key]; }
int GetKeyPressed(void) { return keyboard.taken < keyboard.queued ? keyboard.queue[keyboard.taken++] : KEY_NULL; }

void ResetWindowForNextShow(void)
{
    desktopWindow.shouldClose = false;
    desktopWindow.lastFrameEnd = 0;
    desktopWindow.frameTime = 0.0f;
}
