// Command-line options of quillon-demo.
#pragma once

enum class ShowMode { LIVE, SHOT, HELP };

struct ShowOptions {
    ShowMode mode;
    bool windowed;       // a window instead of full screen
    int width;           // 0: the mode's default size
    int height;
    float shotSeconds;   // show time of the frame --shot renders
    const char *shotPath;
};

// Parses argv. Returns false with a one-line message in error on unknown options or bad values.
bool ParseOptions(int argc, const char *const *argv, ShowOptions *options, char *error, int errorSize);
// The --help text.
const char *UsageText(void);
