// Start-up, frame loop and shutdown of the live show, the single-frame render of --shot, and
// the stop signals both the live show and --capture answer.
#pragma once

#include "options.h"

constexpr const char *MUSIC_FILE_NAME = "song.wav";
constexpr int SHOT_FRAMES_PER_SECOND = 60;           // the fixed step of --shot and --start
constexpr unsigned int SHOT_RANDOM_SEED = 20261215;  // the same petal respawns in every replay

// Plays the show with the music of song.wav, from options.startSeconds, until 137 s minus that
// start of wall-clock time have passed, a close is requested or SIGINT or SIGTERM arrives.
// Returns the exit status: 0, or 1 when song.wav or the window fails.
int RunLiveShow(const ShowOptions &options);
// Renders the frame at options.shotSeconds into options.shotPath. Returns the exit status.
int RenderShot(const ShowOptions &options);

// From now on SIGINT and SIGTERM only note that they arrived, so a run can end in order.
void CatchStopSignals(void);
// The stop signal noted since CatchStopSignals, or 0.
int CaughtStopSignal(void);
// Gives SIGINT and SIGTERM back the handlers they had before CatchStopSignals.
void ReleaseStopSignals(void);
