// The run of the show. Start-up opens window and audio, replays the show to the start time and
// starts the music there; each frame reads the show time from the music, advances the show state
// and draws; shutdown releases all in reverse order. Failures of the music file or the window end
// the run before anything is shown. Stop signals end it like a close request.
#include "main_loop.h"

#include "platform/platform.h"
#include "show_frame.h"
#include "show_state.h"

#include <cmath>
#include <csignal>

static const char *const WINDOW_TITLE = "Quillon Demo";

//------------------------------------------------------------------------------------------------
// Stop signals
//------------------------------------------------------------------------------------------------
static volatile sig_atomic_t caughtSignal = 0;
static bool catchingSignals = false;
static struct sigaction previousInterrupt, previousTerminate;

static void NoteStopSignal(int signal)
{
    caughtSignal = signal;
}

void CatchStopSignals(void)
{
    if (catchingSignals) return;
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file writes and waits carry on; the run checks the flag
    caughtSignal = 0;
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
    catchingSignals = true;
}

int CaughtStopSignal(void)
{
    return caughtSignal;
}

void ReleaseStopSignals(void)
{
    if (!catchingSignals) return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    catchingSignals = false;
}

//------------------------------------------------------------------------------------------------
// Live show
//------------------------------------------------------------------------------------------------

static void CountFrame(FrameStats *stats, float frameTime, float t)
{
    if (stats->frames > 0) {
        if (stats->frames == 1 || frameTime < stats->shortestFrame) stats->shortestFrame = frameTime;
        if (frameTime > stats->longestFrame) stats->longestFrame = frameTime;
    }
    stats->frames++;
    stats->lastShowTime = t;
}

// Lays out the show and steps it with drawing off through the frames before the start, as the
// replay of --shot does, so the first live frame continues a fixed-step run. Returns the start
// rounded to that step.
static float ReplayToStart(float startSeconds)
{
    const int startFrame = (int)lround((double)startSeconds * SHOT_FRAMES_PER_SECOND);
    if (startFrame == 0) {
        InitShowLayouts();
        return 0.0f;
    }
    SetRandomSeed(SHOT_RANDOM_SEED);
    InitShowLayouts();
    ReplayShow(ShowReplay{ SHOT_FRAMES_PER_SECOND, startFrame, startFrame - 1, nullptr, nullptr });
    SetFixedFrameTime(0.0f);
    return (float)startFrame / (float)SHOT_FRAMES_PER_SECOND;
}

static const char *SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

const char *ShowMusicPath(const ShowOptions &options)
{
    return options.songPath != nullptr ? options.songPath : MUSIC_FILE_NAME;
}

bool CheckShowMusic(const char *musicPath)
{
    // A missing or undecodable track would otherwise freeze the show at its first picture.
    char why[256];
    if (CheckMusicFile(musicPath, why, (int)sizeof(why))) return true;
    TraceLog(LOG_FATAL, "FILEIO: [%s] Music file could not be opened: %s", musicPath, why);
    return false;
}

bool OpenShowWindow(const ShowOptions &options)
{
    SetConfigFlags(FLAG_VSYNC_HINT);
    if (options.windowed) {
        SetConfigFlags(FLAG_WINDOW_RESIZABLE);
        InitWindow(options.width, options.height, WINDOW_TITLE);
    } else {
        SetConfigFlags(FLAG_FULLSCREEN_MODE);
        InitWindow(0, 0, WINDOW_TITLE);
    }
    if (!IsWindowReady()) return false;
    HideCursor();
    return true;
}

void StartLiveShow(LiveShow *show, float startSeconds, const char *musicPath)
{
    InitAudioDevice();
    show->music = LoadMusicStream(musicPath);
    show->music.looping = false;
    InitShowState();
    const float start = ReplayToStart(startSeconds);
    PlayMusicStream(show->music);
    if (start > 0.0f) SeekMusicStream(show->music, start);
    show->startTime = GetTime();
    show->length = (double)SHOW_LENGTH_SECONDS - (double)start;
    show->stats = FrameStats{ 0, 0.0f, 0.0f, 0.0f };
}

bool LiveShowFrame(LiveShow *show)
{
    if (GetTime() - show->startTime >= show->length) return false;
    float frameTime = GetFrameTime();
    UpdateMusicStream(show->music);
    float t = GetMusicTimePlayed(show->music);
    UpdateShowState(t, frameTime);
    DrawShowFrame(t);
    CountFrame(&show->stats, frameTime, t);
    return !WindowShouldClose() && CaughtStopSignal() == 0;
}

void StopLiveShow(LiveShow *show)
{
    if (CaughtStopSignal() != 0) TraceLog(LOG_INFO, "SHOW: %s received, closing", SignalName(CaughtStopSignal()));
    const FrameStats &stats = show->stats;
    TraceLog(LOG_INFO, "SHOW: %d frames to show time %.2f s, frame time %.1f to %.1f ms", stats.frames,
             (double)stats.lastShowTime, (double)stats.shortestFrame * 1000.0, (double)stats.longestFrame * 1000.0);
    StopMusicStream(show->music);
    UnloadMusicStream(show->music);
    CloseAudioDevice();
}

int RunLiveShow(const ShowOptions &options)
{
    const char *musicPath = ShowMusicPath(options);
    if (!CheckShowMusic(musicPath)) return 1;
    CatchStopSignals();
    if (!OpenShowWindow(options)) {
        ReleaseStopSignals();
        return 1;
    }
    LiveShow show;
    StartLiveShow(&show, options.startSeconds, musicPath);
    if (!WindowShouldClose() && CaughtStopSignal() == 0) {
        while (LiveShowFrame(&show)) {
        }
    }
    StopLiveShow(&show);
    ShowCursor();
    CloseWindow();
    ReleaseStopSignals();
    return 0;
}

double ReplayShotFrame(float seconds)
{
    SetRandomSeed(SHOT_RANDOM_SEED);
    InitShowState();
    InitShowLayouts();
    const int frame = (int)lround((double)seconds * SHOT_FRAMES_PER_SECOND);
    ReplayShow(ShowReplay{ SHOT_FRAMES_PER_SECOND, frame, frame, nullptr, nullptr });
    return (double)frame / SHOT_FRAMES_PER_SECOND;
}

int RenderShot(const ShowOptions &options)
{
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(options.width, options.height, WINDOW_TITLE);
    if (!IsWindowReady()) return 1;
    ReplayShotFrame(options.shotSeconds);
    bool saved = SaveScreenPng(options.shotPath);
    CloseWindow();
    if (saved) TraceLog(LOG_INFO, "SHOT: [%s] %dx%d at %.3f s", options.shotPath, options.width, options.height, (double)options.shotSeconds);
    return saved ? 0 : 1;
}
