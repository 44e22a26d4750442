// The run of the show. Start-up opens window and audio, replays the show to the start time and
// starts the music there; each frame reads the show time from the music, advances the show state
// and draws; shutdown releases all in reverse order. Failures of the music file or the window end
// the run before anything is shown. Stop signals end it like a close request.
#include "main_loop.h"

#include "overlays/hud.h"
#include "platform/platform.h"
#include "show_controls.h"
#include "show_frame.h"
#include "show_seek.h"
#include "show_state.h"

#include <algorithm>
#include <cmath>

static const char *const WINDOW_TITLE = "Quillon Demo";

//------------------------------------------------------------------------------------------------
// Live show
//------------------------------------------------------------------------------------------------

static const double PAUSED_POLL_SECONDS = 0.01;  // how often a paused show looks at its input

static void CountFrame(FrameStats *stats, float frameTime, float t)
{
    if (stats->frames > 0) {
        if (stats->frames == 1 || frameTime < stats->shortestFrame) stats->shortestFrame = frameTime;
        if (frameTime > stats->longestFrame) stats->longestFrame = frameTime;
        if (frameTime > LATE_FRAME_SECONDS) stats->lateFrames++;
    }
    stats->frames++;
    stats->lastShowTime = t;
}

static void MeterFrame(RateMeter *meter, double now, float frameTime)
{
    if (now - meter->secondStart >= 1.0) {
        meter->framesPerSecond = meter->frames;
        meter->worstFrame = meter->longest;
        meter->frames = 0;
        meter->longest = 0.0f;
        meter->secondStart = now;
    }
    meter->frames++;
    if (frameTime > meter->longest) meter->longest = frameTime;
}

// Steps the show with drawing off through the frames before the start, as the replay of --shot
// does, so the first live frame continues a fixed-step run. Returns the start rounded to that
// step.
static float ReplayToStart(float startSeconds)
{
    const int startFrame = (int)lround((double)startSeconds * SHOT_FRAMES_PER_SECOND);
    if (startFrame == 0) {
        InitShowLayouts();
        return 0.0f;
    }
    ReplayToFrame(startFrame, false);
    SetFixedFrameTime(0.0f);
    return ShowFrameTime(startFrame);
}

const char *ShowMusicPath(const ShowOptions &options)
{
    return options.songPath != nullptr ? options.songPath : MUSIC_FILE_NAME;
}

bool PlaysMadeSong(const ShowOptions &options)
{
    return options.songPath == nullptr && options.madeSong.samples != nullptr;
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

//------------------------------------------------------------------------------------------------
// Heads-up display
//------------------------------------------------------------------------------------------------
static const LiveShow *hudShow = nullptr;

static void DrawLiveHud(float t)
{
    if (hudShow == nullptr) return;
    const HudReadings readings = { t, ShowSectionName(t), hudShow->rate.framesPerSecond,
                                   hudShow->rate.worstFrame * 1000.0f, hudShow->paused, hudShow->muted,
                                   GetAudioOutputLatency() * 1000.0f, GetAudioDelay() * 1000.0f };
    DrawHud(readings);
}

static void ShowHud(LiveShow *show, bool on)
{
    show->hud = on;
    hudShow = on ? show : nullptr;
    SetShowOverlay(on ? DrawLiveHud : nullptr);
}

//------------------------------------------------------------------------------------------------
// Live show
//------------------------------------------------------------------------------------------------
void StartLiveShow(LiveShow *show, const ShowOptions &options, const char *musicPath)
{
    // The petals' respawns of a run from the start keep the generator InitWindow seeded.
    const RandomState windowSeeded = GetRandomState();
    TakeShowSnapshots();
    SetRandomState(windowSeeded);
    InitAudioDevice();
    show->music = PlaysMadeSong(options) ? LoadMusicStreamFromSamples(options.madeSong) : LoadMusicStream(musicPath);
    show->music.looping = false;
    InitShowState();
    const float start = ReplayToStart(options.startSeconds);
    SetAudioDelay(options.audioDelay);  // the clock's first reading already waits for it
    PlayMusicStream(show->music);
    if (start > 0.0f) SeekMusicStream(show->music, start);
    show->clockWall = GetTime();
    show->clockBase = start;
    show->stats = FrameStats{ 0, 0, 0.0f, 0.0f, 0.0f };
    show->rate = RateMeter{ show->clockWall, 0, 0.0f, 0, 0.0f };
    show->paused = false;
    show->heldFrame = ShowFrameAt((double)start);
    show->muted = false;
    show->loop = options.loop;
    show->loopFrom = options.loopFrom;
    show->loopTo = options.loopTo;
    ShowHud(show, options.hud);
}

// Draws the replay's frame and puts music and clock there: after a seek, on a pause and on
// playing on. The frame after it takes up with the replay's fixed step as its frame time.
static void ShowReplayFrame(LiveShow *show, int frame)
{
    // Held or landed on, the frame is --shot's to the pixel; the frames played after it need not
    // pay for the copy that takes.
    SetWindowFramesExact(true);
    ReplayToFrame(frame, true);
    SetWindowFramesExact(false);
    SetFixedFrameTime(0.0f);
    const float t = ShowFrameTime(frame);
    SeekMusicStream(show->music, t);
    show->heldFrame = frame;
    show->clockBase = t;
    show->clockWall = GetTime();
    show->stats.lastShowTime = t;
}

void SeekLiveShow(LiveShow *show, double seconds)
{
    const bool pastEnd = std::round(seconds * SHOT_FRAMES_PER_SECOND) > (double)LastShowFrame();
    if (pastEnd && !show->paused) {
        PauseMusicStream(show->music);
        show->paused = true;
    }
    ShowReplayFrame(show, ShowFrameAt(seconds));
}

void SetLiveShowPaused(LiveShow *show, bool paused)
{
    if (paused == show->paused) return;
    show->paused = paused;
    if (paused) {
        // Held on the replay's frame where the music stopped, music and picture at one time.
        PauseMusicStream(show->music);
        ShowReplayFrame(show, ShowFrameAt((double)GetMusicTimePlayed(show->music)));
    } else {
        ShowReplayFrame(show, show->heldFrame);
        ResumeMusicStream(show->music);
    }
}

void SetLiveShowMuted(LiveShow *show, bool muted)
{
    show->muted = muted;
    SetMusicVolume(show->music, muted ? 0.0f : 1.0f);
    if (show->paused && show->hud) ShowReplayFrame(show, show->heldFrame);
}

// A nudge lands on whole milliseconds, so steps of 10 ms add up without drifting off the grid.
static void NudgeAudioDelay(float seconds)
{
    SetAudioDelay(roundf((GetAudioDelay() + seconds) * 1000.0f) / 1000.0f);
}

// Carries out one control; true when it drew a frame.
static bool ApplyControl(LiveShow *show, const Control &control)
{
    const double now = show->paused ? (double)ShowFrameTime(show->heldFrame) : (double)show->stats.lastShowTime;
    switch (control.kind) {
    case ControlKind::PLAY_PAUSE: SetLiveShowPaused(show, !show->paused); return true;
    case ControlKind::SEEK_BY: SeekLiveShow(show, now + (double)control.amount); return true;
    case ControlKind::SEEK_TO_FRACTION: SeekLiveShow(show, (double)control.amount * (double)SHOW_LENGTH_SECONDS); return true;
    case ControlKind::STEP_FRAMES:
        if (!show->paused) return false;
        ShowReplayFrame(show, std::clamp(show->heldFrame + (int)control.amount, 0, LastShowFrame()));
        return true;
    case ControlKind::FULLSCREEN: ToggleFullscreen(); return false;  // a paused show redraws on the resize
    case ControlKind::MUSIC:
        SetLiveShowMuted(show, !show->muted);
        return show->paused && show->hud;
    case ControlKind::HUD:
        ShowHud(show, !show->hud);
        if (show->paused) ShowReplayFrame(show, show->heldFrame);
        return show->paused;
    case ControlKind::AUDIO_DELAY_BY:
        // Only the live clock follows it; a paused show redraws just to show the new value.
        NudgeAudioDelay(control.amount);
        if (show->paused && show->hud) ShowReplayFrame(show, show->heldFrame);
        return show->paused && show->hud;
    }
    return false;
}

static bool GoesOn(void)
{
    return !WindowShouldClose() && CaughtStopSignal() == 0;
}

bool LiveShowFrame(LiveShow *show)
{
    Control controls[MAX_CONTROLS];
    const int count = ReadControls(controls, MAX_CONTROLS);
    bool drew = false;
    for (int i = 0; i < count; i++) drew = ApplyControl(show, controls[i]) || drew;
    if (show->paused) {
        // Nothing is drawn while nothing changes; a new size or a request to paint redraws.
        if (!drew && (IsWindowResized() || IsWindowExposed())) ShowReplayFrame(show, show->heldFrame);
        else if (!drew) PollInputEvents();
        return GoesOn();
    }
    if (drew) return GoesOn();
    const double elapsed = GetTime() - show->clockWall;
    if (show->loop && (double)show->clockBase + elapsed >= (double)show->loopTo) {
        SeekLiveShow(show, (double)show->loopFrom);
        return GoesOn();
    }
    if (elapsed >= (double)SHOW_LENGTH_SECONDS - (double)show->clockBase) return false;
    float frameTime = GetFrameTime();
    UpdateMusicStream(show->music);
    float t = GetMusicTimePlayed(show->music);
    UpdateShowState(t, frameTime);
    DrawShowFrame(t);
    CountFrame(&show->stats, frameTime, t);
    MeterFrame(&show->rate, GetTime(), frameTime);
    return GoesOn();
}

void StopLiveShow(LiveShow *show)
{
    if (CaughtStopSignal() != 0) TraceLog(LOG_INFO, "SHOW: %s received, closing", StopSignalName(CaughtStopSignal()));
    const FrameStats &stats = show->stats;
    TraceLog(LOG_INFO, "SHOW: %d frames to show time %.2f s, frame time %.1f to %.1f ms, %d late (over %.0f ms)", stats.frames,
             (double)stats.lastShowTime, (double)stats.shortestFrame * 1000.0, (double)stats.longestFrame * 1000.0,
             stats.lateFrames, (double)LATE_FRAME_SECONDS * 1000.0);
    ShowHud(show, false);
    StopMusicStream(show->music);
    UnloadMusicStream(show->music);
    CloseAudioDevice();
}

int RunLiveShow(const ShowOptions &options)
{
    const char *musicPath = ShowMusicPath(options);
    if (!PlaysMadeSong(options) && !CheckShowMusic(musicPath)) return 1;
    CatchStopSignals();
    if (!OpenShowWindow(options)) {
        ReleaseStopSignals();
        return 1;
    }
    LiveShow show;
    StartLiveShow(&show, options, musicPath);
    if (!WindowShouldClose() && CaughtStopSignal() == 0) {
        while (LiveShowFrame(&show)) {
            if (show.paused) WaitTime(PAUSED_POLL_SECONDS);
        }
    }
    StopLiveShow(&show);
    ShowCursor();
    CloseWindow();
    ReleaseStopSignals();
    return 0;
}

static int ShotFrame(float seconds)
{
    return (int)lround((double)seconds * SHOT_FRAMES_PER_SECOND);
}

double ReplayShotFrame(float seconds)
{
    ResetShowToSeed();
    const int frame = ShotFrame(seconds);
    ReplayShow(ShowReplay{ SHOT_FRAMES_PER_SECOND, frame, frame, nullptr, nullptr });
    return (double)frame / SHOT_FRAMES_PER_SECOND;
}

void RehearseShotFrame(float seconds)
{
    ResetShowToSeed();
    const int frame = ShotFrame(seconds);
    ReplayShow(ShowReplay{ SHOT_FRAMES_PER_SECOND, frame + 1, frame, nullptr, nullptr, frame });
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
