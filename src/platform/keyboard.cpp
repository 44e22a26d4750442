// The keyboard state the desktop and Windows implementations share (keyboard.h).
#include "platform/keyboard.h"
#include "platform/platform.h"

#include <cstring>

// Events set per-code flags and fill a short press queue in one shared state that the queries
// read; BeginKeyboardPoll has to run before a poll's events are noted, or earlier presses are
// reported again.
Keyboard keyboard;

void ResetKeyboard(void) { memset(&keyboard, 0, sizeof keyboard); }

void BeginKeyboardPoll(void)
{
    memset(keyboard.pressed, 0, sizeof keyboard.pressed);
    memset(keyboard.repeated, 0, sizeof keyboard.repeated);
    // Seeded from the held keys, so one released during this poll still reads as down until the
    // next.
    memcpy(keyboard.downInPoll, keyboard.down, sizeof keyboard.down);
    keyboard.queued = keyboard.taken = 0;
}

void NoteKeyEvent(int code, bool down, bool repeat)
{
    if (code <= KEY_NULL || code >= KEY_CODES) return;
    if (down && repeat) {
        keyboard.repeated[code] = true;
    } else if (down) {
        keyboard.pressed[code] = true;
        // A seventeenth press in one poll misses the queue but keeps its pressed flag.
        if (keyboard.queued < KEY_QUEUE) keyboard.queue[keyboard.queued++] = code;
    }
    keyboard.down[code] = down;
    if (down) keyboard.downInPoll[code] = true;
}

// IsKeyDown reads downInPoll, so it changes only after the next BeginKeyboardPoll.
void ReleaseAllKeys(void) { memset(keyboard.down, 0, sizeof keyboard.down); }

static bool Known(int key) { return key > KEY_NULL && key < KEY_CODES; }
bool IsKeyPressed(int key) { return Known(key) && keyboard.pressed[key]; }
bool IsKeyPressedRepeat(int key) { return Known(key) && keyboard.repeated[key]; }
bool IsKeyDown(int key) { return Known(key) && keyboard.downInPoll[key]; }
int GetKeyPressed(void) { return keyboard.taken < keyboard.queued ? keyboard.queue[keyboard.taken++] : KEY_NULL; }
