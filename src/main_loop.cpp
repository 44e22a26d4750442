// The run of the show. Start-up opens window and audio and starts the music; each frame reads
// the show time from the music, advances the show state and draws; shutdown releases all in
// reverse order. Failures of song.wav or the window end the run before anything is shown.
#include "main_loop.h"

#include "platform/platform.h"
#include "show_frame.h"
#include "show_state.h"

#include <cmath>

static const char *const WINDOW_TITLE = "Quillon Demo";
static const int SHOT_FRAMES_PER_SECOND = 60;
static const unsigned int SHOT_RANDOM_SEED = 20261215;  // the same petal respawns in every shot

// What the closing log line reports of the frames drawn.
struct FrameStats {
    int frames;
    float shortestFrame;  // frame times, leaving out the first frame's 0
    float longestFrame;
    float lastShowTime;
};

static void CountFrame(FrameStats *stats, float frameTime, float t)
{
    if (stats->frames > 0) {
        if (stats->frames == 1 || frameTime < stats->shortestFrame) stats->shortestFrame = frameTime;
        if (frameTime > stats->longestFrame) stats->longestFrame = frameTime;
    }
    stats->frames++;
    stats->lastShowTime = t;
}

int RunLiveShow(const ShowOptions &options)
{
    // A missing or undecodable track would otherwise freeze the show at its first picture.
    char why[256];
    if (!CheckMusicFile(MUSIC_FILE_NAME, why, (int)sizeof(why))) {
        TraceLog(LOG_FATAL, "FILEIO: [%s] Music file could not be opened: %s", MUSIC_FILE_NAME, why);
        return 1;
    }

    // ---- Start-up
    SetConfigFlags(FLAG_VSYNC_HINT);
    if (options.windowed) {
        InitWindow(options.width, options.height, WINDOW_TITLE);
    } else {
        SetConfigFlags(FLAG_FULLSCREEN_MODE);
        InitWindow(0, 0, WINDOW_TITLE);
    }
    if (!IsWindowReady()) return 1;
    HideCursor();
    InitAudioDevice();
    Music music = LoadMusicStream(MUSIC_FILE_NAME);
    music.looping = false;
    PlayMusicStream(music);
    InitShowState();
    float showStartTime = (float)GetTime();
    InitShowLayouts();

    // ---- Frame loop
    FrameStats stats = { 0, 0.0f, 0.0f, 0.0f };
    if (!WindowShouldClose()) {
        for (;;) {
            double elapsed = GetTime() - (double)showStartTime;
            if (elapsed >= (double)SHOW_LENGTH_SECONDS) break;
            float frameTime = GetFrameTime();
            UpdateMusicStream(music);
            float t = GetMusicTimePlayed(music);
            UpdateShowState(t, frameTime);
            DrawShowFrame(t);
            CountFrame(&stats, frameTime, t);
            if (WindowShouldClose()) break;
        }
    }
    TraceLog(LOG_INFO, "SHOW: %d frames to show time %.2f s, frame time %.1f to %.1f ms", stats.frames,
             (double)stats.lastShowTime, (double)stats.shortestFrame * 1000.0, (double)stats.longestFrame * 1000.0);

    // ---- Shutdown
    StopMusicStream(music);
    UnloadMusicStream(music);
    CloseAudioDevice();
    ShowCursor();
    CloseWindow();
    return 0;
}

int RenderShot(const ShowOptions &options)
{
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(options.width, options.height, WINDOW_TITLE);
    if (!IsWindowReady()) return 1;
    SetRandomSeed(SHOT_RANDOM_SEED);
    InitShowState();
    InitShowLayouts();
    ReplayShowTo((int)lround((double)options.shotSeconds * SHOT_FRAMES_PER_SECOND), SHOT_FRAMES_PER_SECOND);
    bool saved = SaveScreenPng(options.shotPath);
    CloseWindow();
    if (saved) TraceLog(LOG_INFO, "SHOT: [%s] %dx%d at %.3f s", options.shotPath, options.width, options.height, (double)options.shotSeconds);
    return saved ? 0 : 1;
}
