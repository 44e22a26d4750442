// --capture: the show rendered offscreen at a fixed step into a video file with its music.
#pragma once

#include "options.h"

// Captures show time options.fromSeconds to options.toSeconds at options.framesPerSecond into
// options.capturePath. Needs the music file (ShowMusicPath) but no display or sound card.
// Returns the exit status: 0, 1 on a failure (one FATAL line), or 128 + the signal when SIGINT
// or SIGTERM ended it.
int RunCapture(const ShowOptions &options);
