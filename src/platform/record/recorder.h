// The recording implementation of the platform layer, for tests: every drawing, window and music
// call is appended to a log with its arguments, and the clock, frame time, music time, screen
// size and close requests come from a script that a test sets up and may change between frames.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

enum class Call {
    SET_CONFIG_FLAGS, INIT_WINDOW, CLOSE_WINDOW, HIDE_CURSOR, SHOW_CURSOR,
    BEGIN_DRAWING, END_DRAWING, CLEAR_BACKGROUND, BEGIN_MODE_3D, END_MODE_3D,
    DRAW_LINE_3D, DRAW_CUBE, DRAW_CYLINDER_EX, DRAW_TRIANGLE_3D, DRAW_CIRCLE_V, DRAW_PIXEL_V, DRAW_TEXT,
    DRAW_RECTANGLE,     // v[0]: top-left corner; size[0], size[1]: width and height
    INIT_AUDIO_DEVICE, CLOSE_AUDIO_DEVICE, LOAD_MUSIC_STREAM, UNLOAD_MUSIC_STREAM,
    PLAY_MUSIC_STREAM, STOP_MUSIC_STREAM, UPDATE_MUSIC_STREAM,
    SEEK_MUSIC_STREAM,  // size[0]: the position
    PAUSE_MUSIC_STREAM, RESUME_MUSIC_STREAM,
    SET_MUSIC_VOLUME,   // size[0]: the volume
    SET_AUDIO_DELAY,    // size[0]: the delay asked for, size[1]: the delay set (clamped)
    TOGGLE_FULLSCREEN,
};

// One call and its arguments. Points go to v in argument order (cube, circle and pixel centres
// and the text's top-left corner in v[0]); sizes to size (cube width/height/length, cylinder
// radii, circle radius); counts to number (cylinder sides, font size, config flags, window width).
struct RecordedCall {
    Call call;
    Vector3 v[3];
    float size[3];
    int number;
    Color color;
    Camera3D camera;
    bool looping;      // music calls: the stream's looping flag
    std::string text;  // window title, music file name, text drawn
};

struct RecorderScript {
    double time;             // GetTime
    float frameTime;         // GetFrameTime, unless a fixed frame time is set
    float musicTime;         // GetMusicTimePlayed of a valid stream; a seek moves it there
    int screenWidth;
    int screenHeight;
    bool closeRequested;     // WindowShouldClose
    bool windowFails;        // InitWindow fails (IsWindowReady false)
    bool musicFileValid;     // CheckMusicFile and LoadMusicStream succeed
    // Runs at every EndDrawing of a frame drawn with drawing on, with the count of such frames,
    // to script the next frame. Frames stepped with drawing off (a replay) only count calls.
    std::function<void(int framesDone)> onEndDrawing;
    // False: calls are only counted (RecordedCount), so a long run neither grows the log nor
    // allocates.
    bool keepCalls = true;
    // Keys: pressed (or repeated) during the next poll, and held down. The hooks run inside the
    // poll, before it takes these up: keys a hook sets are what that poll finds.
    std::vector<int> keysPressed;
    std::vector<int> keysRepeated;
    std::vector<int> keysDown;
    bool musicPaused = false;  // PauseMusicStream sets it, ResumeMusicStream clears it
    bool resized = false;      // IsWindowResized and IsWindowExposed after the next poll
    bool exposed = false;
    // Runs at every PollInputEvents with the count of such polls, to script a paused show.
    std::function<void(int polls)> onPollInputEvents;
    float outputLatency = 0.0f;  // GetAudioOutputLatency
    float audioDelay = 0.0f;     // SetAudioDelay sets it, clamped as the desktop does; GetAudioDelay
};

extern RecorderScript recorder;

// Back to the default script (1920x1080, time 0, valid music) and an empty log.
void ResetRecorder(void);
const std::vector<RecordedCall> &RecordedCalls(void);
void ClearRecordedCalls(void);
// The recorded calls of one kind, in order.
std::vector<RecordedCall> CallsOf(Call call);
// Calls of one kind since ResetRecorder, kept or not.
int RecordedCount(Call call);
