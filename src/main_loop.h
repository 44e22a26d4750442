// Start-up, frame loop and shutdown of the live show, and the single-frame render of --shot.
#pragma once

#include "options.h"

constexpr const char *MUSIC_FILE_NAME = "song.wav";

// Plays the show with the music of song.wav until 137 s of wall-clock time have passed or a
// close is requested. Returns the exit status: 0, or 1 when song.wav or the window fails.
int RunLiveShow(const ShowOptions &options);
// Renders the frame at options.shotSeconds into options.shotPath. Returns the exit status.
int RenderShot(const ShowOptions &options);
