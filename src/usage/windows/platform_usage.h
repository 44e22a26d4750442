// The usage text's lines of the Windows program: no --capture (a video is captured on Linux),
// WAV music only, and the stop requests Windows sends.
#pragma once

#define USAGE_CAPTURE_SYNOPSIS ""

#define USAGE_STOP_REQUESTS "Escape, closing the window, Alt+F4, Ctrl+C or logging off"

#define USAGE_SIZE_OPTION "  --size WxH         window size, or the size of the --shot picture\n"

#define USAGE_CAPTURE_OPTIONS ""

#define USAGE_SONG_OPTION \
    "  --song FILE        play FILE instead of song.wav: a WAV file (8, 16, 24 or 32-bit\n" \
    "                     integer or 32 or 64-bit float PCM); --shot accepts it and needs no music\n"
