// Keys and window changes on the page: keyboard events arrive between animation frames and wait
// for the next poll, so a key pressed and released within one frame still counts once. Escape
// ends the show as on the desktop (the browser keeps the first one to leave full screen).
#include "platform/web/web.h"
#include "platform/platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

static const int KEY_CODES = 512;
static const int KEY_QUEUE = 16;

struct KeyState {
    bool pressed[KEY_CODES];
    bool repeated[KEY_CODES];
    bool downAtSomeMoment[KEY_CODES];
    int queue[KEY_QUEUE];  // presses in order
    int queued;
};
static KeyState arrived, polled;  // since the last poll; as the last poll saw them
static bool down[KEY_CODES];
static int taken;
static bool canvasResized = false;
static bool exposed = false;

EM_JS(void, ToggleCanvasFullscreen, (void), {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
});

// The event's key as raylib's code, or KEY_NULL for one the show does not read.
static int RaylibKey(const EmscriptenKeyboardEvent *event)
{
    const char *key = event->key;
    if (strcmp(event->code, "ShiftLeft") == 0) return KEY_LEFT_SHIFT;
    if (strcmp(event->code, "ShiftRight") == 0) return KEY_RIGHT_SHIFT;
    if (strcmp(key, "Escape") == 0) return KEY_ESCAPE;
    if (strcmp(key, "ArrowLeft") == 0) return KEY_LEFT;
    if (strcmp(key, "ArrowRight") == 0) return KEY_RIGHT;
    if (strcmp(key, "Home") == 0) return KEY_HOME;
    if (key[0] == '\0' || key[1] != '\0') return KEY_NULL;
    const char c = key[0];
    // Plus and Minus, on the main keys with or without Shift (= and _ share their keys) or the keypad.
    const bool keypad = strncmp(event->code, "Numpad", 6) == 0;
    if (c == '+' || c == '=') return keypad ? KEY_KP_ADD : KEY_EQUAL;
    if (c == '-' || c == '_') return keypad ? KEY_KP_SUBTRACT : KEY_MINUS;
    if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.') return c;
    return KEY_NULL;
}

static EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent *event, void *)
{
    const int key = RaylibKey(event);
    if (key == KEY_NULL || event->ctrlKey || event->altKey || event->metaKey) return EM_FALSE;
    const bool isDown = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    down[key] = isDown;
    if (!isDown) return EM_FALSE;
    arrived.downAtSomeMoment[key] = true;
    if (key == KEY_ESCAPE) {
        webWindow.shouldClose = true;
        return EM_FALSE;  // the browser leaves full screen with it
    }
    // A browser grants full screen only inside the key's own event handler, not a frame later.
    if (key == KEY_F) {
        if (!event->repeat) ToggleCanvasFullscreen();
        return EM_TRUE;
    }
    if (event->repeat) {
        arrived.repeated[key] = true;
    } else {
        arrived.pressed[key] = true;
        if (arrived.queued < KEY_QUEUE) arrived.queue[arrived.queued++] = key;
    }
    return EM_TRUE;  // Space and the arrows would scroll the page
}

void ListenToKeys(bool on)
{
    memset(&arrived, 0, sizeof arrived);
    memset(&polled, 0, sizeof polled);
    memset(down, 0, sizeof down);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on ? OnKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on ? OnKey : nullptr);
}

void PollInputEvents(void)
{
    polled = arrived;
    for (int key = 0; key < KEY_CODES; key++) polled.downAtSomeMoment[key] = polled.downAtSomeMoment[key] || down[key];
    memset(&arrived, 0, sizeof arrived);
    taken = 0;
    canvasResized = webWindow.ready && FollowCanvasSize();
    exposed = webWindow.repaint && !webWindow.contextLost;
    if (exposed) webWindow.repaint = false;
}

// The browser paces the page; a page never sleeps.
void WaitTime(double) {}

bool IsWindowResized(void) { return canvasResized; }
bool IsWindowExposed(void) { return exposed; }
void ToggleFullscreen(void) { ToggleCanvasFullscreen(); }

EM_JS(int, PageIsFullscreen, (void), { return document.fullscreenElement ? 1 : 0; });
bool IsWindowFullscreen(void) { return PageIsFullscreen() != 0; }

static bool Known(int key) { return key > KEY_NULL && key < KEY_CODES; }
bool IsKeyPressed(int key) { return Known(key) && polled.pressed[key]; }
bool IsKeyPressedRepeat(int key) { return Known(key) && polled.repeated[key]; }
bool IsKeyDown(int key) { return Known(key) && polled.downAtSomeMoment[key]; }
int GetKeyPressed(void) { return taken < polled.queued ? polled.queue[taken++] : KEY_NULL; }
