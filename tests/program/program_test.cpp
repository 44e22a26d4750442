// The real program, run as a process: frames rendered headless by --shot and probed at known
// pixels, and the failures that must end a run before any window opens.
#include "program_run.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

TEST(Program, ShotOfTheRoadAtTwentySeconds)
{
    Image image = Shot("20", "road");
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    EXPECT_TRUE(PixelIs(image, 200, 100, 10, 5, 20));    // sky: the clear colour, left of the sun
    EXPECT_TRUE(PixelIs(image, 760, 450, 20, 20, 20));   // road strip beside the dashes
    EXPECT_TRUE(PixelIs(image, 395, 320, 255, 255, 100)); // left post, beat 42 is even
    // The floor line 4.9 units ahead lies near row 370, right of the road.
    bool lineFound = false;
    for (int y = 368; y <= 372; y++) {
        const unsigned char *p = image.At(1000, y);
        lineFound = lineFound || (p[0] == 200 && p[1] == 0 && p[2] == 255);
    }
    EXPECT_TRUE(lineFound);
}

TEST(Program, ShotNeedsNoDisplayAndNoSong)
{
    fs::path directory = TempDirectory("bare");
    ProgramRun run = RunProgram("--shot 0 start.png --size 64x36", directory, "env -u DISPLAY SDL_AUDIODRIVER=none");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(directory / "start.png"));
    fs::remove_all(directory);
}

TEST(Program, ShotToAnUnwritablePathFails)
{
    fs::path directory = TempDirectory("unwritable");
    ProgramRun run = RunProgram("--shot 1 /nonexistent-dir/out.png --size 64x36", directory);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("/nonexistent-dir/out.png"), std::string::npos) << run.output;
    fs::remove_all(directory);
}

void WriteWav(const fs::path &path, int frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples((size_t)frames * 2, 0);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

TEST(Program, BadSongFailsBeforeAnyWindow)
{
    struct Case { const char *name; const char *cause; } cases[] = {
        { "missing", "No such file or directory" },
        { "directory", "song.wav" },
        { "empty", "song.wav" },
        { "text", "song.wav" },
    };
    for (const Case &c : cases) {
        fs::path directory = TempDirectory(c.name);
        std::string kind = c.name;
        if (kind == "directory") fs::create_directory(directory / "song.wav");
        if (kind == "empty") { FILE *f = fopen((directory / "song.wav").c_str(), "wb"); fclose(f); }
        if (kind == "text") { FILE *f = fopen((directory / "song.wav").c_str(), "wb"); fputs("not a wav file\n", f); fclose(f); }
        // Asked for by name when missing: with nothing named song.wav the show makes its own music.
        const std::string options = kind == "missing" ? "--windowed --song song.wav" : "--windowed";
        ProgramRun run = RunProgram(options, directory, "env -u DISPLAY SDL_AUDIODRIVER=dummy");
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find("FATAL: FILEIO: [song.wav]"), std::string::npos) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.cause), std::string::npos) << c.name << ": " << run.output;
        // One line and nothing else: no window or audio device was tried.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.name << ": " << run.output;
        fs::remove_all(directory);
    }
}

TEST(Program, LiveShowWithoutDisplayFails)
{
    fs::path directory = TempDirectory("nodisplay");
    WriteWav(directory / "song.wav", 4410);
    ProgramRun run = RunProgram("--windowed", directory, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("FATAL: "), std::string::npos) << run.output;
    fs::remove_all(directory);
}

TEST(Program, HelpAndBadOptions)
{
    fs::path directory = TempDirectory("options");
    ProgramRun help = RunProgram("--help", directory);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--shot SECONDS OUT.png"), std::string::npos) << help.output;
    // Each one line and status 2, before any window or sound is opened.
    struct Case { const char *args; const char *mentions; } cases[] = {
        { "--bogus", "--bogus" },
        { "--audio-delay 1.5", "'1.5'" },
        { "--audio-delay -2", "'-2'" },
        { "--audio-delay nan", "'nan'" },
        { "--audio-delay", "--audio-delay needs SECONDS" },
        { "--shot 20 out.png --audio-delay 0.1", "--audio-delay is for the live show only" },
    };
    for (const Case &c : cases) {
        ProgramRun bad = RunProgram(c.args, directory);
        EXPECT_EQ(bad.status, 2) << c.args;
        EXPECT_NE(bad.output.find(c.mentions), std::string::npos) << bad.output;
        EXPECT_EQ(std::count(bad.output.begin(), bad.output.end(), '\n'), 1) << bad.output;
    }
    fs::remove_all(directory);
}

}  // namespace
