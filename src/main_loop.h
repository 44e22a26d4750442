// Start-up, frame loop and shutdown of the live show, the single-frame render of --shot, and
// the stop signals both the live show and --capture answer.
#pragma once

#include "options.h"
#include "platform/platform.h"

constexpr const char *MUSIC_FILE_NAME = "song.wav";
constexpr int SHOT_FRAMES_PER_SECOND = 60;           // the fixed step of --shot and --start
constexpr unsigned int SHOT_RANDOM_SEED = 20261215;  // the same petal respawns in every replay

// The music file of a run: options.songPath, or song.wav when there is none.
const char *ShowMusicPath(const ShowOptions &options);
// Plays the show with the music of ShowMusicPath, from options.startSeconds, until 137 s minus that
// start of wall-clock time have passed, a close is requested or SIGINT or SIGTERM arrives.
// Returns the exit status: 0, or 1 when the music file or the window fails.
int RunLiveShow(const ShowOptions &options);
// Renders the frame at options.shotSeconds into options.shotPath. Returns the exit status.
int RenderShot(const ShowOptions &options);

// The live show in steps, for a host that cannot block in a loop (a browser draws one frame per
// animation-frame callback). RunLiveShow is exactly these steps, with the frames in a loop.
struct FrameStats {
    int frames;
    float shortestFrame;  // frame times, leaving out the first frame's 0
    float longestFrame;
    float lastShowTime;
};
struct LiveShow {
    Music music;
    double startTime;  // GetTime when the music started
    double length;     // wall-clock seconds the show runs: 137 minus the start
    FrameStats stats;
};
// False, after a FATAL log line naming it, when the music file cannot be opened or decoded.
bool CheckShowMusic(const char *musicPath);
// Window (full screen, or windowed at the options' size) and hidden cursor; false when it fails.
bool OpenShowWindow(const ShowOptions &options);
// Audio device, music, show state and the replay to startSeconds, then the music starts.
void StartLiveShow(LiveShow *show, float startSeconds, const char *musicPath);
// One frame. False once the show is over: at the wall-clock limit before drawing, or after the
// frame in which a close was requested or a stop signal arrived.
bool LiveShowFrame(LiveShow *show);
// The closing log line, then music and audio device released. The window stays open.
void StopLiveShow(LiveShow *show);
// Lays out the show from the replay's seed and steps it to the frame at seconds, drawing only
// that frame (the picture of --shot). Returns that frame's show time.
double ReplayShotFrame(float seconds);

// From now on SIGINT and SIGTERM only note that they arrived, so a run can end in order.
void CatchStopSignals(void);
// The stop signal noted since CatchStopSignals, or 0.
int CaughtStopSignal(void);
// Gives SIGINT and SIGTERM back the handlers they had before CatchStopSignals.
void ReleaseStopSignals(void);
