// --capture: the show rendered offscreen at a fixed step into a video file with its music.
#pragma once

#include "options.h"

// False, after a one-line usage error on stderr, when the file's container cannot take the
// quality's codecs: a usage error like a bad option (exit status 2).
bool CheckCaptureUsage(const ShowOptions &options);
// Captures show time options.fromSeconds to options.toSeconds at options.framesPerSecond into
// options.capturePath. Needs the music (the file of ShowMusicPath, or the made song) but no
// display or sound card.
// Returns the exit status: 0, 1 on a failure (one FATAL line), or 128 + the signal when SIGINT
// or SIGTERM ended it.
int RunCapture(const ShowOptions &options);
