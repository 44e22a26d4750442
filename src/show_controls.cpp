// The key table. Shift turns the arrows' 5 s into one beat, as a finer step through the music.
#include "show_controls.h"

#include "platform/platform.h"
#include "show_state.h"

// One row of the key table. ReadControls takes a fresh press of any row's key, but asks about held
// keys only where repeats is set, so holding Space toggles once.
struct KeyControl {
    int key;
    Control control;
    bool repeats;  // held down, the key acts again at the system's repeat rate
};

static const float ARROW_SECONDS = 5.0f;
static const float JUMP_SECONDS = 10.0f;
static const float DELAY_STEP_SECONDS = 0.01f;

static const KeyControl KEY_CONTROLS[] = {
    { KEY_SPACE, { ControlKind::PLAY_PAUSE, 0.0f }, false },
    { KEY_K, { ControlKind::PLAY_PAUSE, 0.0f }, false },
    { KEY_LEFT, { ControlKind::SEEK_BY, -ARROW_SECONDS }, true },
    { KEY_RIGHT, { ControlKind::SEEK_BY, ARROW_SECONDS }, true },
    { KEY_J, { ControlKind::SEEK_BY, -JUMP_SECONDS }, true },
    { KEY_L, { ControlKind::SEEK_BY, JUMP_SECONDS }, true },
    { KEY_HOME, { ControlKind::SEEK_TO_FRACTION, 0.0f }, false },
    { KEY_ZERO, { ControlKind::SEEK_TO_FRACTION, 0.0f }, false },
    { KEY_ONE, { ControlKind::SEEK_TO_FRACTION, 0.1f }, false },
    { KEY_TWO, { ControlKind::SEEK_TO_FRACTION, 0.2f }, false },
    { KEY_THREE, { ControlKind::SEEK_TO_FRACTION, 0.3f }, false },
    { KEY_FOUR, { ControlKind::SEEK_TO_FRACTION, 0.4f }, false },
    { KEY_FIVE, { ControlKind::SEEK_TO_FRACTION, 0.5f }, false },
    { KEY_SIX, { ControlKind::SEEK_TO_FRACTION, 0.6f }, false },
    { KEY_SEVEN, { ControlKind::SEEK_TO_FRACTION, 0.7f }, false },
    { KEY_EIGHT, { ControlKind::SEEK_TO_FRACTION, 0.8f }, false },
    { KEY_NINE, { ControlKind::SEEK_TO_FRACTION, 0.9f }, false },
    { KEY_COMMA, { ControlKind::STEP_FRAMES, -1.0f }, true },
    { KEY_PERIOD, { ControlKind::STEP_FRAMES, 1.0f }, true },
    { KEY_F, { ControlKind::FULLSCREEN, 0.0f }, false },
    { KEY_M, { ControlKind::MUSIC, 0.0f }, false },
    { KEY_H, { ControlKind::HUD, 0.0f }, false },
    // Control may be held or not: Ctrl+Plus and Ctrl+Minus as the video players have them, and
    // the =/+ key needs no Shift for its Plus.
    { KEY_EQUAL, { ControlKind::AUDIO_DELAY_BY, DELAY_STEP_SECONDS }, true },
    { KEY_KP_ADD, { ControlKind::AUDIO_DELAY_BY, DELAY_STEP_SECONDS }, true },
    { KEY_MINUS, { ControlKind::AUDIO_DELAY_BY, -DELAY_STEP_SECONDS }, true },
    { KEY_KP_SUBTRACT, { ControlKind::AUDIO_DELAY_BY, -DELAY_STEP_SECONDS }, true },
};

// Returns null for a key without a row, which ReadControls then skips.
static const KeyControl *Find(int key)
{
    for (const KeyControl &entry : KEY_CONTROLS) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Works on a copy, so the shared table keeps its 5 s steps.
static Control Shifted(const KeyControl &entry, bool shift)
{
    Control control = entry.control;
    if (shift && (entry.key == KEY_LEFT || entry.key == KEY_RIGHT)) {
        // Only the sign of the table's amount survives: Shift with Left turns -5 s into minus one
        // beat. J and L keep their 10 s.
        control.amount = control.amount > 0.0f ? BEAT_SECONDS : -BEAT_SECONDS;
    }
    return control;
}

int ReadControls(Control *controls, int maxControls)
{
    // Read once per call, so one Shift state applies to every press and repeat gathered below.
    const bool shift = IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
    int count = 0;
    // Every press, in order: three taps of a key within one frame step three times.
    for (int key = GetKeyPressed(); key != KEY_NULL; key = GetKeyPressed()) {
        const KeyControl *entry = Find(key);
        // When the array is full the loop still runs on to KEY_NULL, dropping further presses
        // instead of writing past the end.
        if (entry != nullptr && count < maxControls) controls[count++] = Shifted(*entry, shift);
    }
    // Repeats follow all fresh presses and share the same limit, so a full array leaves them out.
    for (const KeyControl &entry : KEY_CONTROLS) {
        if (entry.repeats && IsKeyPressedRepeat(entry.key) && count < maxControls) controls[count++] = Shifted(entry, shift);
    }
    return count;
}
