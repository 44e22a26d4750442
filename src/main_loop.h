// Start-up, frame loop and shutdown of the live show, and the single-frame render of --shot.
#pragma once

#include "options.h"
#include "platform/platform.h"

constexpr const char *MUSIC_FILE_NAME = "song.wav";

// The music file of a run: options.songPath, or song.wav when there is none.
const char *ShowMusicPath(const ShowOptions &options);
// True when the run plays options.madeSong, the track made as it plays, and no file.
bool PlaysMadeSong(const ShowOptions &options);
// Plays the show with the music of ShowMusicPath (or the made song), from options.startSeconds, until 137 s minus that
// start of wall-clock time have passed, a close is requested or SIGINT or SIGTERM arrives.
// Returns the exit status: 0, or 1 when the music file or the window fails.
int RunLiveShow(const ShowOptions &options);
// Renders the frame at options.shotSeconds into options.shotPath. Returns the exit status.
int RenderShot(const ShowOptions &options);

// The live show in steps, for a host that cannot block in a loop (a browser draws one frame per
// animation-frame callback). RunLiveShow is exactly these steps, with the frames in a loop.
constexpr float LATE_FRAME_SECONDS = 0.025f;  // a frame this long is seen as a stutter
struct FrameStats {
    int frames;
    int lateFrames;       // frames longer than LATE_FRAME_SECONDS
    float shortestFrame;  // frame times, leaving out the first frame's 0
    float longestFrame;
    float lastShowTime;
};
// Frames drawn and the longest of them, over whole seconds of wall-clock time.
struct RateMeter {
    double secondStart;
    int frames;
    float longest;
    int framesPerSecond;  // of the last whole second
    float worstFrame;     // seconds, of the last whole second
};
struct LiveShow {
    Music music;
    // The show's own clock: clockBase when GetTime read clockWall, running with the wall clock
    // while playing. The start, every seek and every resume set both; the show ends at 137 s.
    double clockWall;
    float clockBase;
    FrameStats stats;
    RateMeter rate;
    bool paused;
    int heldFrame;  // the replay's frame last drawn by a seek: on screen while paused
    bool muted;
    bool hud;
    bool loop;      // --loop: at loopTo the show seeks back to loopFrom
    float loopFrom;
    float loopTo;
};
// False, after a FATAL log line naming it, when the music file cannot be opened or decoded.
bool CheckShowMusic(const char *musicPath);
// Window (full screen, or windowed at the options' size) and hidden cursor; false when it fails.
bool OpenShowWindow(const ShowOptions &options);
// Snapshots for seeking, audio device, the music of musicPath (or the made song), show state and the replay to the options' start,
// then the music starts.
void StartLiveShow(LiveShow *show, const ShowOptions &options, const char *musicPath);
// One step: the controls of the last poll, then one frame. False once the show is over: at the
// show clock's end before drawing, or after the step in which a close was requested or a stop
// signal arrived. While paused a step draws nothing unless something changed, and polls.
bool LiveShowFrame(LiveShow *show);
// Moves the show to the replay's frame nearest seconds (clamped to the show; past its end it
// pauses on the last frame) and draws it, with the music there too.
void SeekLiveShow(LiveShow *show, double seconds);
// Pauses on the replay's frame nearest the music's position, or plays on from the held frame.
void SetLiveShowPaused(LiveShow *show, bool paused);
// Music off or on; the show keeps the music's clock either way. A paused show with the heads-up
// display on draws its held frame again, as the display names the state.
void SetLiveShowMuted(LiveShow *show, bool muted);
// The closing log line, then music and audio device released. The window stays open.
void StopLiveShow(LiveShow *show);
// Lays out the show from the replay's seed and steps it to the frame at seconds, drawing only
// that frame (the picture of --shot). Returns that frame's show time.
double ReplayShotFrame(float seconds);
// That frame alone, from the seed, stepped with drawing off: its code runs once and nothing is
// drawn. The state it leaves is laid out again by the next ReplayShotFrame.
void RehearseShotFrame(float seconds);
