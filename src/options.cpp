// Command-line options: live show (full screen or windowed) or one frame rendered to a PNG.
#include "options.h"

#include "show_state.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const int MAX_SIZE = 16384;

const char *UsageText(void)
{
    return "Usage: quillon-demo [--windowed] [--size WxH]\n"
           "       quillon-demo --shot SECONDS OUT.png [--size WxH]\n"
           "\n"
           "Plays \"song.wav\" from the working directory and draws the show in step with it,\n"
           "full screen, for 137 s. Escape or closing the window ends it early.\n"
           "\n"
           "  --windowed         run in a window instead of full screen (default 1280x720)\n"
           "  --size WxH         window size, or the size of the --shot picture\n"
           "  --shot SECONDS OUT.png\n"
           "                     render the frame at SECONDS of show time (0 to 137) into a PNG\n"
           "                     (default 1920x1080) and exit; needs no display, sound or song.wav\n"
           "  --help             show this text\n";
}

static bool ParseSize(const char *text, int *width, int *height)
{
    char *end = nullptr;
    errno = 0;
    long w = strtol(text, &end, 10);
    if (end == text || *end != 'x' || errno != 0) return false;
    const char *rest = end + 1;
    long h = strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || errno != 0) return false;
    if (w < 1 || h < 1 || w > MAX_SIZE || h > MAX_SIZE) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

static bool ParseSeconds(const char *text, float *seconds)
{
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    if (value < 0.0 || value > (double)SHOW_LENGTH_SECONDS) return false;
    *seconds = (float)value;
    return true;
}

bool ParseOptions(int argc, const char *const *argv, ShowOptions *options, char *error, int errorSize)
{
    *options = ShowOptions{ ShowMode::LIVE, false, 0, 0, 0.0f, nullptr };
    bool sizeGiven = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options->mode = ShowMode::HELP;
            return true;
        } else if (strcmp(arg, "--windowed") == 0) {
            options->windowed = true;
        } else if (strcmp(arg, "--size") == 0) {
            if (i + 1 >= argc) { snprintf(error, (size_t)errorSize, "--size needs a value WxH"); return false; }
            if (!ParseSize(argv[++i], &options->width, &options->height)) {
                snprintf(error, (size_t)errorSize, "bad --size '%s': expected WxH, each 1 to %d", argv[i], MAX_SIZE);
                return false;
            }
            sizeGiven = true;
        } else if (strcmp(arg, "--shot") == 0) {
            if (i + 2 >= argc) { snprintf(error, (size_t)errorSize, "--shot needs SECONDS and OUT.png"); return false; }
            if (!ParseSeconds(argv[++i], &options->shotSeconds)) {
                snprintf(error, (size_t)errorSize, "bad --shot time '%s': expected seconds from 0 to %g", argv[i], (double)SHOW_LENGTH_SECONDS);
                return false;
            }
            options->shotPath = argv[++i];
            options->mode = ShowMode::SHOT;
        } else {
            snprintf(error, (size_t)errorSize, "unknown option '%s' (try --help)", arg);
            return false;
        }
    }
    if (options->mode == ShowMode::SHOT && options->windowed) {
        snprintf(error, (size_t)errorSize, "--windowed and --shot cannot be combined");
        return false;
    }
    if (sizeGiven && options->mode == ShowMode::LIVE && !options->windowed) {
        snprintf(error, (size_t)errorSize, "--size needs --windowed or --shot (full screen uses the monitor's size)");
        return false;
    }
    if (!sizeGiven) {
        if (options->mode == ShowMode::SHOT) { options->width = 1920; options->height = 1080; }
        else if (options->windowed) { options->width = 1280; options->height = 720; }
    }
    return true;
}
