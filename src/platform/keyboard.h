// The keyboard as raylib reports it, for the implementations whose window system sends key events
// (desktop and Windows): each event is noted as it is read, and a poll keeps what happened during
// it. A key that goes down and up between two polls still counts as pressed once; a key the
// system repeats while held counts as repeated. IsKeyPressed, IsKeyPressedRepeat, IsKeyDown and
// GetKeyPressed read it (keyboard.cpp). No dependencies.
#pragma once

constexpr int KEY_CODES = 512;  // raylib's codes used here are all below this
constexpr int KEY_QUEUE = 16;   // presses kept in order per poll, as raylib keeps them

struct Keyboard {
    bool down[KEY_CODES];         // now
    bool downInPoll[KEY_CODES];   // at some moment of the last poll
    bool pressed[KEY_CODES];
    bool repeated[KEY_CODES];
    int queue[KEY_QUEUE];         // presses of the last poll, in order
    int queued;
    int taken;                    // how many GetKeyPressed has handed out
};

extern Keyboard keyboard;

// Forgets every key, for a window just opened.
void ResetKeyboard(void);
// A new poll: what the last one saw is forgotten, the keys held stay down.
void BeginKeyboardPoll(void);
// One key event, in raylib's code (KEY_NULL is ignored): down or up, and whether the system
// repeats a held key.
void NoteKeyEvent(int code, bool down, bool repeat);
// Keys held when the window loses the keyboard are let go: their releases go elsewhere.
void ReleaseAllKeys(void);
