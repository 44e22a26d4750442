// Command-line options of quillon-demo.
#pragma once

#include "platform/platform.h"

enum class ShowMode { LIVE, SHOT, CAPTURE, HELP, VERSION };
// --quality: what the capture's file is for (capture/video_file.h has the codecs of each).
enum class CaptureQuality { SHARE, MASTER, LOSSLESS };

// ParseOptions fills every field; a zero size means the mode's default.
struct ShowOptions {
    ShowMode mode = ShowMode::LIVE;
    bool windowed = false;          // a window instead of full screen
    int width = 0;                  // window, picture or video size
    int height = 0;
    float startSeconds = 0.0f;      // --start: show time the live show begins at
    bool hud = false;               // --hud: the heads-up display on from the start
    float audioDelay = 0.0f;        // --audio-delay: seconds the sound comes later than the output reports
    bool loop = false;              // --loop: play loopFrom to loopTo over and over
    float loopFrom = 0.0f;
    float loopTo = 0.0f;
    float shotSeconds = 0.0f;       // show time of the frame --shot renders
    const char *shotPath = nullptr;
    const char *capturePath = nullptr;  // --capture: the video file
    int framesPerSecond = 0;        // --capture: frames a second of show time
    float fromSeconds = 0.0f;       // --capture: the range of show time captured
    float toSeconds = 0.0f;
    const char *songPath = nullptr; // --song: the music file; null looks for song.wav (SongLookup)
    MusicSamples madeSong = {};     // the default track made as it plays, when songPath stays null
    CaptureQuality quality = CaptureQuality::SHARE;  // --capture: share, master or lossless
};

// Parses argv. Returns false with a one-line message in error on unknown options or bad values.
bool ParseOptions(int argc, const char *const *argv, ShowOptions *options, char *error, int errorSize);
// The --help text.
const char *UsageText(void);
// The --version text: the program's name and version, one line.
const char *VersionText(void);
