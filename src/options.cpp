// Command-line options: live show (full screen or windowed, from a start time), one frame
// rendered to a PNG, or a range of the show captured to a video file.
#include "options.h"

#include "platform_usage.h"
#include "show_state.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ParseSize holds both sides to this limit before narrowing them to int, and its error message
// prints the same constant. At the limit on both sides a picture has 2^28 pixels, so width times
// height still fits an int.
static const int MAX_SIZE = 16384;
static const int MAX_FRAMES_PER_SECOND = 240;

// The lines that differ between the Linux and the Windows program come from platform_usage.h,
// which the build takes from src/usage/linux or src/usage/windows.
// help2man makes the man page's SYNOPSIS of the "Usage:" line and its "or:" lines: each must be
// one whole line, as a wrapped end would land in the DESCRIPTION (tools/make_man.sh).
const char *UsageText(void)
{
    // One literal, joined at compile time, so each USAGE_ macro has to expand to a string literal.
    // The sizes, the 137 s and the 1 s limit are plain text here: a change to the defaults in
    // Finish or to the constants behind the checks has to be repeated by hand. main writes the
    // text with fputs, which is why the percent signs stand single; as a printf format they would
    // be read as conversions.
    return "Usage: quillon-demo [--windowed] [--size WxH] [--start SECONDS | --loop FROM TO] [--hud] [--audio-delay SECONDS] [--song FILE]\n"
           "  or:  quillon-demo --shot SECONDS OUT.png [--size WxH]\n"
           USAGE_CAPTURE_SYNOPSIS
           "\n"
           "Plays \"song.wav\" from the working directory and draws the show in step with it,\n"
           "full screen, for 137 s. " USAGE_STOP_REQUESTS " ends it early.\n"
           "Without song.wav there, it plays its default track, which it makes as it plays.\n"
           "\n"
           "  --windowed         run in a resizable window instead of full screen (default 1280x720)\n"
           USAGE_SIZE_OPTION
           "  --start SECONDS    begin the show and its music at SECONDS of show time (0 to below\n"
           "                     137); the show then ends after 137 - SECONDS seconds\n"
           "  --loop FROM TO     play from FROM to TO seconds of show time and back to FROM, music\n"
           "                     included, over and over until Escape\n"
           "  --hud              start with the heads-up display on (H turns it on and off)\n"
           "  --audio-delay SECONDS\n"
           "                     how much later than the output reports the sound is heard (a\n"
           "                     television's picture processing, some headsets), up to 1 s either\n"
           "                     way (default 0): the picture waits that much longer for the sound\n"
           "  --shot SECONDS OUT.png\n"
           "                     render the frame at SECONDS of show time (0 to 137) into a PNG\n"
           "                     (default 1920x1080) and exit; needs no display, sound or song.wav\n"
           USAGE_CAPTURE_OPTIONS
           USAGE_SONG_OPTION
           "  --version          print the version and exit\n"
           "  --help             show this text\n"
           "\n"
           "Keys while the show plays:\n"
           "  Space, K           pause and play\n"
           "  Left, Right        5 s back, forward (with Shift: one beat)\n"
           "  J, L               10 s back, forward\n"
           "  Home, 0 to 9       to the start; to 0 %, 10 %, ..., 90 % of the show\n"
           "  comma, period      while paused: one frame back, forward\n"
           "  F                  full screen on and off\n"
           "  M                  music off and on\n"
           "  H                  heads-up display on and off\n"
           "  Plus, Minus        audio delay 10 ms longer, shorter (also with Ctrl; up to 1 s either way)\n"
           "  Escape             end the show\n";
}

const char *VersionText(void)
{
    return "quillon-demo " QUILLON_VERSION "\n";
}

// Reads WxH in two strtol calls: for "1280x720" the first stops at the x, the second starts just
// after it and must end at the terminator. The outputs are written only once both numbers pass, so
// a bad value leaves them as they were.
static bool ParseSize(const char *text, int *width, int *height)
{
    char *end = nullptr;
    // strtol reports overflow through errno but never clears it, so an older error would otherwise
    // reject a good number. Clearing once serves both calls, as the first check returns on any
    // error.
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

// A finite number of seconds within [low, high].
static bool ParseSecondsWithin(const char *text, double low, double high, float *seconds)
{
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    // strtod accepts "nan" and "inf" as numbers. A NaN would also slip through the range test
    // below, since both of its comparisons are false for it.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    if (value < low || value > high) return false;
    *seconds = (float)value;
    return true;
}

// Show time: 0 to the show's length.
static bool ParseSeconds(const char *text, float *seconds)
{
    // Both ends are allowed here; --start, which must leave something to play, excludes the upper
    // end itself.
    return ParseSecondsWithin(text, 0.0, (double)SHOW_LENGTH_SECONDS, seconds);
}

static bool ParseAudioDelay(const char *text, float *seconds)
{
    return ParseSecondsWithin(text, -(double)AUDIO_DELAY_LIMIT, (double)AUDIO_DELAY_LIMIT, seconds);
}

// The match is exact and case-sensitive, and an unknown name leaves *quality untouched.
static bool ParseQuality(const char *text, CaptureQuality *quality)
{
    struct Name { const char *name; CaptureQuality quality; } names[] = {
        { "share", CaptureQuality::SHARE }, { "master", CaptureQuality::MASTER }, { "lossless", CaptureQuality::LOSSLESS } };
    for (const Name &n : names) {
        if (strcmp(text, n.name) == 0) {
            *quality = n.quality;
            return true;
        }
    }
    return false;
}

static bool ParseFramesPerSecond(const char *text, int *framesPerSecond)
{
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    // Only whole rates pass: "59.94" stops strtol at the point and is refused.
    if (end == text || *end != '\0' || errno != 0 || value < 1 || value > MAX_FRAMES_PER_SECOND) return false;
    *framesPerSecond = (int)value;
    return true;
}

// Which options were given, for the checks that need all of them.
struct Given {
    // The values in ShowOptions cannot tell a default from the same value typed out, and --loop
    // writes startSeconds as well, so start has to be told apart here. --windowed and --hud need
    // no entry, as their own flags in ShowOptions already say it.
    bool size, start, fps, from, to, loop, quality, audioDelay;
};

// Returns false so that a caller can report and give up in one return statement. message is the
// printf format and may hold at most one %s, filled by value; messages that print numbers call
// snprintf themselves. Text longer than the buffer is cut.
static bool Fail(char *error, int errorSize, const char *message, const char *value = "")
{
    snprintf(error, (size_t)errorSize, message, value);
    return false;
}

// Checks the combinations once every option is read, and fills the defaults.
static bool Finish(ShowOptions *options, Given given, char *error, int errorSize)
{
    // --help and --version return before this function is reached, so the mode is LIVE, SHOT or
    // CAPTURE.
    const ShowMode mode = options->mode;
    if (mode != ShowMode::LIVE && options->windowed) return Fail(error, errorSize, "--windowed is for the live show only");
    if (mode != ShowMode::LIVE && given.start) return Fail(error, errorSize, "--start is for the live show only");
    if (mode != ShowMode::LIVE && (given.loop || options->hud)) return Fail(error, errorSize, "--loop and --hud are for the live show only");
    // A shot or a capture is frame-exact in show time: no output to wait for.
    if (mode != ShowMode::LIVE && given.audioDelay) return Fail(error, errorSize, "--audio-delay is for the live show only");
    // Both options set startSeconds, and without this check whichever came last would win.
    if (given.start && given.loop) return Fail(error, errorSize, "--start and --loop cannot both be given (--loop starts at FROM)");
    if (mode != ShowMode::CAPTURE && (given.fps || given.from || given.to || given.quality)) {
        return Fail(error, errorSize, "--fps, --from, --to and --quality need --capture");
    }
    if (given.size && mode == ShowMode::LIVE && !options->windowed) {
        return Fail(error, errorSize, "--size needs --windowed, --shot or --capture (full screen uses the monitor's size)");
    }
    // A full-screen live show gets no default here, because OpenShowWindow passes 0 by 0 instead
    // of these fields.
    if (!given.size) {
        if (mode == ShowMode::SHOT || mode == ShowMode::CAPTURE) { options->width = 1920; options->height = 1080; }
        else if (options->windowed) { options->width = 1280; options->height = 720; }
    }
    // From here on only captures are concerned.
    if (mode != ShowMode::CAPTURE) return true;
    // H.264 in 4:2:0 takes colour at half resolution: both sides must be even.
    if (options->width % 2 != 0 || options->height % 2 != 0) {
        // The test follows the defaults, so it sees the final size, and it holds for every
        // quality, lossless included.
        snprintf(error, (size_t)errorSize, "bad --size %dx%d for --capture: width and height must be even", options->width, options->height);
        return false;
    }
    if (!given.fps) options->framesPerSecond = 60;
    if (!given.to) options->toSeconds = SHOW_LENGTH_SECONDS;
    // The range is counted in whole frames, from first up to but not including end, so it can be
    // empty though --to is later. From 10 to 10.005 at 60 fps, both round to frame 600 and the
    // range is refused; at 240 fps they give 2400 and 2401, one frame. This needs the rate and
    // --to filled in above.
    long first = lround((double)options->fromSeconds * options->framesPerSecond);
    long end = lround((double)options->toSeconds * options->framesPerSecond);
    if (end <= first) {
        snprintf(error, (size_t)errorSize, "--from %g and --to %g hold no frame at %d fps: --to must be later", (double)options->fromSeconds,
                 (double)options->toSeconds, options->framesPerSecond);
        return false;
    }
    return true;
}

// Makes one pass over argv, storing values and noting in given what was seen, then leaves the
// combinations to Finish, so options may come in any order. On failure error holds the message and
// options may be partly filled. The song, shot and capture paths point into argv, which must
// outlive options.
bool ParseOptions(int argc, const char *const *argv, ShowOptions *options, char *error, int errorSize)
{
    *options = ShowOptions{};
    Given given{};
    const char *badSeconds = "bad %s: expected seconds from 0 to 137";
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // Tells only that another argument follows, not what it looks like, so a negative value
        // such as "--audio-delay -0.05" is taken as a value and not as an option.
        const bool hasValue = i + 1 < argc;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options->mode = ShowMode::HELP;
            // Returns at once: arguments after this one are not looked at, while a mistake before
            // it has already been reported.
            return true;
        } else if (strcmp(arg, "--version") == 0) {
            options->mode = ShowMode::VERSION;
            return true;
        } else if (strcmp(arg, "--song") == 0) {
            if (!hasValue || argv[i + 1][0] == '\0') return Fail(error, errorSize, "--song needs FILE");
            // The increment steps onto the value, and the loop's own increment then moves past it.
            // The other options that take values do the same.
            options->songPath = argv[++i];
        } else if (strcmp(arg, "--windowed") == 0) {
            options->windowed = true;
        } else if (strcmp(arg, "--size") == 0) {
            if (!hasValue) return Fail(error, errorSize, "--size needs a value WxH");
            if (!ParseSize(argv[++i], &options->width, &options->height)) {
                snprintf(error, (size_t)errorSize, "bad --size '%s': expected WxH, each 1 to %d", argv[i], MAX_SIZE);
                return false;
            }
            given.size = true;
        } else if (strcmp(arg, "--start") == 0) {
            if (!hasValue) return Fail(error, errorSize, "--start needs SECONDS");
            // The second test looks at the stored float, after rounding: 136.9999999 is below 137
            // as a double but becomes 137 as a float, and is refused.
            if (!ParseSeconds(argv[++i], &options->startSeconds) || options->startSeconds >= SHOW_LENGTH_SECONDS) {
                return Fail(error, errorSize, "bad --start '%s': expected seconds from 0 to below 137", argv[i]);
            }
            given.start = true;
        } else if (strcmp(arg, "--hud") == 0) {
            options->hud = true;
        } else if (strcmp(arg, "--audio-delay") == 0) {
            if (!hasValue) return Fail(error, errorSize, "--audio-delay needs SECONDS");
            if (!ParseAudioDelay(argv[++i], &options->audioDelay)) {
                return Fail(error, errorSize, "bad --audio-delay '%s': expected seconds from -1 to 1", argv[i]);
            }
            given.audioDelay = true;
        } else if (strcmp(arg, "--loop") == 0) {
            if (i + 2 >= argc) return Fail(error, errorSize, "--loop needs FROM and TO");
            char what[96];
            // Fail fills in a single value, so the two arguments are joined first; very long ones
            // are cut to fit.
            snprintf(what, sizeof(what), "'%s %s'", argv[i + 1], argv[i + 2]);
            // TO must lie at least one step later when both are rounded to sixtieths of a second.
            // From 10 to 10.005 gives 600 and 600 and is refused; to 10.01 gives 601 and passes.
            if (!ParseSeconds(argv[i + 1], &options->loopFrom) || !ParseSeconds(argv[i + 2], &options->loopTo) ||
                lround((double)options->loopTo * 60.0) <= lround((double)options->loopFrom * 60.0)) {
                return Fail(error, errorSize, "bad --loop %s: expected FROM and TO in seconds from 0 to 137, TO later", what);
            }
            i += 2;
            options->loop = true;
            // The live show starts from startSeconds, so its first round begins at FROM like the
            // later ones.
            options->startSeconds = options->loopFrom;
            given.loop = true;
        } else if (strcmp(arg, "--shot") == 0 || strcmp(arg, "--capture") == 0) {
            // The third character is enough, as only "--shot" and "--capture" reach this branch.
            const bool shot = arg[2] == 's';
            // Any mode but LIVE means one of the two came earlier, so giving the same one twice is
            // refused too.
            if (options->mode != ShowMode::LIVE) return Fail(error, errorSize, "only one of --shot and --capture can be given");
            if (shot) {
                if (i + 2 >= argc) return Fail(error, errorSize, "--shot needs SECONDS and OUT.png");
                if (!ParseSeconds(argv[++i], &options->shotSeconds)) {
                    return Fail(error, errorSize, "bad --shot time '%s': expected seconds from 0 to 137", argv[i]);
                }
                options->shotPath = argv[++i];
            } else {
                if (!hasValue || argv[i + 1][0] == '\0') return Fail(error, errorSize, "--capture needs OUT.mp4");
                options->capturePath = argv[++i];
            }
            options->mode = shot ? ShowMode::SHOT : ShowMode::CAPTURE;
        } else if (strcmp(arg, "--fps") == 0) {
            if (!hasValue) return Fail(error, errorSize, "--fps needs a value");
            if (!ParseFramesPerSecond(argv[++i], &options->framesPerSecond)) {
                snprintf(error, (size_t)errorSize, "bad --fps '%s': expected a whole number from 1 to %d", argv[i], MAX_FRAMES_PER_SECOND);
                return false;
            }
            given.fps = true;
        } else if (strcmp(arg, "--quality") == 0) {
            if (!hasValue) return Fail(error, errorSize, "--quality needs share, master or lossless");
            if (!ParseQuality(argv[++i], &options->quality)) {
                return Fail(error, errorSize, "bad --quality '%s': expected share, master or lossless", argv[i]);
            }
            given.quality = true;
        } else if (strcmp(arg, "--from") == 0 || strcmp(arg, "--to") == 0) {
            const bool from = arg[2] == 'f';
            if (!hasValue) return Fail(error, errorSize, "%s needs SECONDS", arg);
            char what[64];
            // This has to come before the parse: it advances i to the value, which the next line
            // reads as argv[i].
            snprintf(what, sizeof(what), "%s '%s'", arg, argv[++i]);
            if (!ParseSeconds(argv[i], from ? &options->fromSeconds : &options->toSeconds)) return Fail(error, errorSize, badSeconds, what);
            (from ? given.from : given.to) = true;
        } else {
            // Arguments without dashes end up here too, as no option takes a bare file name.
            return Fail(error, errorSize, "unknown option '%s' (try --help)", arg);
        }
    }
    return Finish(options, given, error, errorSize);
}
