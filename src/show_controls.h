// The viewer's keys, laid out as the common video players have them: what each key asks of the
// live show. Reading them is separate from carrying them out (main_loop), so the table is one.
#pragma once

enum class ControlKind { PLAY_PAUSE, SEEK_BY, SEEK_TO_FRACTION, STEP_FRAMES, FULLSCREEN, MUSIC, HUD, AUDIO_DELAY_BY };

struct Control {
    ControlKind kind;
    float amount;  // SEEK_BY, AUDIO_DELAY_BY: seconds; SEEK_TO_FRACTION: 0 to 0.9 of the show; STEP_FRAMES: frames
};

constexpr int MAX_CONTROLS = 24;  // more keys than this in one poll are not all read

// The controls asked for by the keys of the last poll, in the order they were pressed. Seeks and
// frame steps and the audio delay's nudges repeat while their key is held. Returns how many were written.
int ReadControls(Control *controls, int maxControls);
