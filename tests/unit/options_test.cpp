// Command-line options: accepted forms, defaults and one-line errors.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs argument lists through ParseOptions and compares the filled ShowOptions, or the error text,
// with tables of expected values. The argument-list rows go through Parse, which builds a fresh
// argv, options and error buffer per call, so no row depends on the one before. Tables of accepted
// input assert success before they read any field, while the table of rejected input uses only
// EXPECT checks and so reports all its failing rows in one run. The last test works on the usage
// text instead and searches it for option names and wording.
struct Parsed {
    bool ok;
    ShowOptions options;
    std::string error;
};

// Takes the list by value because it adds an element to it. The vector is gone on return, but its
// elements in these tests are string literals, so a pointer to one that is kept in the options
// stays valid.
Parsed Parse(std::vector<const char *> args)
{
    // Fills the argv[0] slot before the size is read, so Parse({}) passes a count of 1, as a run
    // without arguments does.
    args.insert(args.begin(), "quillon-demo");
    Parsed parsed{};
    // Starts as an empty string so that the copy into parsed.error is valid even when the parser
    // writes no message.
    char error[256] = "";
    parsed.ok = ParseOptions((int)args.size(), args.data(), &parsed.options, error, (int)sizeof(error));
    parsed.error = error;
    return parsed;
}

TEST(Options, AcceptedForms)
{
    // Without --size, a plain live show expects 0 x 0, a windowed one 1280 x 720, and a shot or
    // capture 1920 x 1080. The two 800x600 rows differ only in order: a size read before
    // --windowed must survive it.
    struct Case { std::vector<const char *> args; ShowMode mode; bool windowed; int width, height; } cases[] = {
        { {}, ShowMode::LIVE, false, 0, 0 },
        { { "--windowed" }, ShowMode::LIVE, true, 1280, 720 },
        { { "--windowed", "--size", "800x600" }, ShowMode::LIVE, true, 800, 600 },
        { { "--size", "800x600", "--windowed" }, ShowMode::LIVE, true, 800, 600 },
        { { "--shot", "20", "out.png" }, ShowMode::SHOT, false, 1920, 1080 },
        { { "--shot", "96.75", "out.png", "--size", "1280x720" }, ShowMode::SHOT, false, 1280, 720 },
        { { "--capture", "out.mp4" }, ShowMode::CAPTURE, false, 1920, 1080 },
        { { "--capture", "out.mp4", "--size", "320x180", "--fps", "30" }, ShowMode::CAPTURE, false, 320, 180 },
        { { "--windowed", "--start", "96" }, ShowMode::LIVE, true, 1280, 720 },
        { { "--start", "0" }, ShowMode::LIVE, false, 0, 0 },
        { { "--help" }, ShowMode::HELP, false, 0, 0 },
        { { "--windowed", "--help" }, ShowMode::HELP, true, 0, 0 },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        // Stops the test here, because the fields of a refused command line mean nothing.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.mode, c.mode);
        // Help promises only its mode, so the windowed flag and size in the HELP rows are
        // placeholders that nothing compares.
        if (c.mode == ShowMode::HELP) continue;
        EXPECT_EQ(parsed.options.windowed, c.windowed);
        EXPECT_EQ(parsed.options.width, c.width);
        EXPECT_EQ(parsed.options.height, c.height);
    }
    Parsed shot = Parse({ "--shot", "96.75", "out.png" });
    // Exact equality is fair here: 96.75 has an exact binary value, so parsing loses nothing.
    EXPECT_EQ(shot.options.shotSeconds, 96.75f);
    EXPECT_STREQ(shot.options.shotPath, "out.png");
}

TEST(Options, CaptureRangeAndLiveStart)
{
    // A capture defaults to 60 frames per second over 0 to 137 s, while a live show leaves those
    // fields at zero. The third row puts --to and --fps before --capture, so their need for it
    // can't be judged until the later arguments are known. Its range, 0.5 s at 1 frame per second,
    // is half a frame long and still accepted.
    struct Case { std::vector<const char *> args; int fps; float from, to, start; } cases[] = {
        { { "--capture", "out.mp4" }, 60, 0.0f, 137.0f, 0.0f },
        { { "--capture", "out.mp4", "--fps", "240", "--from", "96", "--to", "98" }, 240, 96.0f, 98.0f, 0.0f },
        { { "--to", "0.5", "--fps", "1", "--capture", "out.mp4" }, 1, 0.0f, 0.5f, 0.0f },
        { { "--start", "136.5" }, 0, 0.0f, 0.0f, 136.5f },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.framesPerSecond, c.fps);
        EXPECT_EQ(parsed.options.fromSeconds, c.from);
        EXPECT_EQ(parsed.options.toSeconds, c.to);
        EXPECT_EQ(parsed.options.startSeconds, c.start);
    }
    // The temporary Parsed lives until the end of this statement, long enough for its path to be
    // compared.
    EXPECT_STREQ(Parse({ "--capture", "show.mp4" }).options.capturePath, "show.mp4");
}

TEST(Options, SongAndVersion)
{
    // No song is a null pointer, not an empty string, hence EXPECT_EQ rather than EXPECT_STREQ.
    EXPECT_EQ(Parse({}).options.songPath, nullptr);
    struct Case { std::vector<const char *> args; ShowMode mode; const char *song; } cases[] = {
        { { "--song", "a.flac" }, ShowMode::LIVE, "a.flac" },
        { { "--windowed", "--song", "b.opus", "--start", "20" }, ShowMode::LIVE, "b.opus" },
        { { "--song", "c.mp3", "--capture", "out.mp4" }, ShowMode::CAPTURE, "c.mp3" },
        { { "--shot", "30", "out.png", "--song", "song.wav" }, ShowMode::SHOT, "song.wav" },
        { { "--song", "--help" }, ShowMode::LIVE, "--help" },  // FILE is taken as given
        { { "--version" }, ShowMode::VERSION, nullptr },
        { { "--capture", "out.mp4", "--version" }, ShowMode::VERSION, nullptr },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        // Labels a failure with the first argument, so each row here needs at least one.
        EXPECT_EQ(parsed.options.mode, c.mode) << c.args[0];
        if (c.mode == ShowMode::VERSION) continue;
        EXPECT_STREQ(parsed.options.songPath, c.song);
    }
    EXPECT_EQ(std::string(VersionText()), std::string("quillon-demo ") + QUILLON_VERSION + "\n");
}

TEST(Options, RejectedWithAOneLineMessage)
{
    // The text a message must contain may be an option the user left out: --size alone must name
    // --windowed, and --fps alone --capture. Quotes in an entry pin the value itself, as a bare 0
    // could also match a digit of some limit. Several rows sit just past an accepted value: 241
    // against 240 frames per second, 321x180 against 320x180, and --start 137 against 136.5. The
    // range 10 to 10.001 s is only 0.06 of a frame at the default 60.
    struct Case { std::vector<const char *> args; const char *mentions; } cases[] = {
        { { "--fullscreen" }, "--fullscreen" },
        { { "song.wav" }, "song.wav" },
        { { "--size" }, "--size" },
        { { "--windowed", "--size", "800" }, "800" },
        { { "--windowed", "--size", "0x600" }, "0x600" },
        { { "--windowed", "--size", "800x-1" }, "800x-1" },
        { { "--windowed", "--size", "800x600x2" }, "800x600x2" },
        { { "--windowed", "--size", "99999x600" }, "99999x600" },
        { { "--size", "800x600" }, "--windowed" },
        { { "--shot", "20" }, "--shot" },
        { { "--shot", "abc", "out.png" }, "abc" },
        { { "--shot", "-1", "out.png" }, "-1" },
        { { "--shot", "137.5", "out.png" }, "137.5" },
        { { "--shot", "nan", "out.png" }, "nan" },
        { { "--shot", "20", "out.png", "--windowed" }, "--windowed" },
        { { "--capture" }, "--capture" },
        { { "--capture", "" }, "--capture" },
        { { "--capture", "out.mp4", "--windowed" }, "--windowed" },
        { { "--capture", "out.mp4", "--shot", "20", "out.png" }, "--shot" },
        { { "--capture", "out.mp4", "--size", "321x180" }, "321x180" },
        { { "--capture", "out.mp4", "--fps", "0" }, "'0'" },
        { { "--capture", "out.mp4", "--fps", "241" }, "241" },
        { { "--capture", "out.mp4", "--fps", "29.97" }, "29.97" },
        { { "--capture", "out.mp4", "--from", "-1" }, "-1" },
        { { "--capture", "out.mp4", "--to", "138" }, "138" },
        { { "--capture", "out.mp4", "--from", "98", "--to", "96" }, "--to" },
        { { "--capture", "out.mp4", "--from", "10", "--to", "10.001" }, "--to" },
        { { "--fps", "30" }, "--capture" },
        { { "--windowed", "--to", "10" }, "--capture" },
        { { "--shot", "20", "out.png", "--quality", "master" }, "--capture" },
        { { "--capture", "out.mkv", "--quality" }, "--quality" },
        { { "--capture", "out.mkv", "--quality", "best" }, "'best'" },
        { { "--capture", "out.mkv", "--quality", "Master" }, "'Master'" },
        { { "--start", "137" }, "137" },
        { { "--start", "-0.5" }, "-0.5" },
        { { "--start" }, "--start" },
        { { "--shot", "20", "out.png", "--start", "10" }, "--start" },
        { { "--song" }, "--song" },
        { { "--song", "" }, "--song" },
        { { "--audio-delay" }, "--audio-delay" },
        { { "--audio-delay", "1.001" }, "'1.001'" },
        { { "--audio-delay", "-1.5" }, "'-1.5'" },
        { { "--audio-delay", "inf" }, "'inf'" },
        { { "--audio-delay", "nan" }, "'nan'" },
        { { "--audio-delay", "0.1s" }, "'0.1s'" },
        { { "--audio-delay", "" }, "''" },
        { { "--audio-delay", "1e400" }, "'1e400'" },
        { { "--shot", "20", "out.png", "--audio-delay", "0.1" }, "--audio-delay" },
        { { "--capture", "out.mp4", "--audio-delay", "0.1" }, "--audio-delay" },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << c.mentions;
        // An empty message fails here too, since no entry in the table is empty.
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
        // Even a trailing newline is refused, so ending the line is left to whoever prints the
        // message.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(Options, AudioDelayWithinItsLimits)
{
    EXPECT_EQ(Parse({}).options.audioDelay, 0.0f);
    // Both limits are inclusive: 1 and -1 pass here, while 1.001 is refused above. A value with a
    // leading minus must be read as the number, not as another option.
    struct Case { std::vector<const char *> args; float delay; } cases[] = {
        { { "--audio-delay", "0.1" }, 0.1f },
        { { "--audio-delay", "-0.25", "--windowed" }, -0.25f },
        { { "--audio-delay", "1" }, AUDIO_DELAY_LIMIT },
        { { "--audio-delay", "-1" }, -AUDIO_DELAY_LIMIT },
        { { "--audio-delay", "0" }, 0.0f },
        { { "--loop", "10", "20", "--audio-delay", "0.04" }, 0.04f },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        // 0.1 and 0.04 have no exact binary form, so equality demands that parsing round to the
        // same float as the literal.
        EXPECT_EQ(parsed.options.audioDelay, c.delay) << c.args[1];
    }
}

TEST(Options, CaptureQuality)
{
    // SHARE is the default, the order relative to --capture is free, and the last of two --quality
    // options wins.
    struct Case { std::vector<const char *> args; CaptureQuality quality; } cases[] = {
        { { "--capture", "out.mp4" }, CaptureQuality::SHARE },
        { { "--capture", "out.mp4", "--quality", "share" }, CaptureQuality::SHARE },
        { { "--quality", "master", "--capture", "out.mp4" }, CaptureQuality::MASTER },
        { { "--capture", "out.mkv", "--quality", "lossless", "--size", "320x180" }, CaptureQuality::LOSSLESS },
        { { "--capture", "out.mkv", "--quality", "master", "--quality", "lossless" }, CaptureQuality::LOSSLESS },
    };
    for (const Case &c : cases) {
        Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.quality, c.quality) << c.args.back();
    }
}

TEST(Options, HelpNamesEveryOption)
{
    std::string usage = UsageText();
    // Entries with a placeholder, such as --loop FROM TO, pin the wording as well as the name. The
    // list is kept by hand, so a new option is checked only once it is added here.
    for (const char *option : { "--windowed", "--size", "--start", "--shot", "--capture", "--fps", "--from", "--to", "--quality", "--help",
                                "--song FILE", "--version", "--loop FROM TO", "--hud", "--audio-delay SECONDS", "Plus, Minus", "song.wav", "137 - SECONDS",
                                "share|master|lossless", ".mkv only" }) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
