// --capture run as a process: the file decoded with FFmpeg and checked for frames, duration and
// music against --shot frames and a generated track; the made track through the lossy encoders,
// clear of full scale; the failures and interruptions that must leave no file behind.
#include "program_run.h"
#include "video_decode.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

extern char **environ;

namespace {

const int TRACK_RATE = 24000;         // an AAC rate, so the capture keeps it unresampled
const double CLICK_SECONDS = 97.0;    // show time where the track's only sound starts

// The tone of the track, 0.2 s from its start, as floats.
float Tone(long i)
{
    return i < TRACK_RATE / 5 ? (float)(0.6 * sin(2.0 * M_PI * 440.0 * (double)i / TRACK_RATE)) : 0.0f;
}

// A stereo track, silent but for the tone from CLICK_SECONDS.
void WriteClickTrack(const fs::path &path, double seconds)
{
    SF_INFO info{};
    info.samplerate = TRACK_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const long frames = lround(seconds * TRACK_RATE), click = lround(CLICK_SECONDS * TRACK_RATE);
    std::vector<float> samples((size_t)frames * 2, 0.0f);
    for (long i = click; i < frames; i++) samples[(size_t)i * 2] = samples[(size_t)i * 2 + 1] = Tone(i - click);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

// The first sample loud enough to be the tone.
template <typename Samples>
long Onset(Samples sample, long count)
{
    long i = 0;
    while (i < count && std::fabs(sample(i)) < 0.1f) i++;
    return i;
}

// Mean absolute difference of the colour channels, 0 to 255.
double MeanDifference(const Image &a, const Image &b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; c++) sum += std::abs((int)a.rgba[i + c] - (int)b.rgba[i + c]);
    }
    return sum / (double)(a.rgba.size() / 4 * 3);
}

Image ShotAt(const std::string &seconds, const fs::path &directory)
{
    ProgramRun run = RunProgram("--shot " + seconds + " shot.png --size 320x180", directory, "env -u DISPLAY");
    EXPECT_EQ(run.status, 0) << run.output;
    return LoadPng(directory / "shot.png");
}

TEST(Capture, RangeIsFrameExactWithItsMusic)
{
    fs::path directory = TempDirectory("capture");
    WriteClickTrack(directory / "song.wav", 98.5);
    ProgramRun run = RunProgram("--capture out.mp4 --from 96 --to 98 --size 320x180", directory, "env -u DISPLAY SDL_AUDIODRIVER=none");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(directory / "out.mp4.partial"));

    // Frame 30 is show time 96.5 s, the sun just before its flash; frame 105 is 97.75 s, the
    // tunnel, whose motion tells neighbouring frames apart.
    Decoded video = Decode(directory / "out.mp4", { 30, 105 });
    EXPECT_EQ(video.frames, 120);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{ 60, 1 }), 0);
    EXPECT_DOUBLE_EQ(video.videoSeconds, 2.0);
    EXPECT_DOUBLE_EQ(video.audioSeconds, 2.0);
    EXPECT_EQ(video.sampleRate, TRACK_RATE);
    EXPECT_EQ(video.channels, 2);
    // The decoder also gives the padding of the last 1,024-sample AAC frame.
    EXPECT_GE(video.left.size(), (size_t)(2 * TRACK_RATE));
    EXPECT_LT(video.left.size(), (size_t)(2 * TRACK_RATE + 1024));

    // The tone starts 1 s into the video, to within a sample or two of AAC's rounding.
    const long onset = Onset([&](long i) { return video.left[(size_t)i]; }, (long)video.left.size());
    EXPECT_NEAR((double)onset, (double)(TRACK_RATE + Onset(Tone, TRACK_RATE)), 2.0);

    // Mean colour differences from --shot, out of 255: flat areas come through almost exactly;
    // the tunnel's saturated edges cost more in 4:2:0 at this size, yet its own moment matches
    // far better than the frames either side.
    ASSERT_EQ(video.kept.size(), 2u);
    EXPECT_LT(MeanDifference(video.kept[0], ShotAt("96.5", directory)), 3.0);
    const double own = MeanDifference(video.kept[1], ShotAt("97.75", directory));
    EXPECT_LT(own, 12.0);
    for (const char *neighbour : { "97.733333", "97.766667" }) {
        EXPECT_LT(own, 0.6 * MeanDifference(video.kept[1], ShotAt(neighbour, directory))) << neighbour;
    }
    fs::remove_all(directory);
}

// The whole show from a folder without song.wav, so with the track the program makes, through
// each lossy encoder a capture uses: AAC rebuilds the peaks between the track's samples, and
// none may reach full scale when decoded.
TEST(Capture, MadeTrackDecodesClearOfFullScale)
{
    struct Case { const char *quality, *file; } cases[] = {
        { "share", "out.mp4" },   // AAC, 96 kb/s a channel
        { "master", "out.mp4" },  // AAC, 160 kb/s a channel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + c.file);
        fs::path directory = TempDirectory("made-peaks");
        ProgramRun run = RunProgram(std::string("--capture ") + c.file + " --quality " + c.quality + " --fps 1 --size 32x18", directory,
                                    "env -u DISPLAY SDL_AUDIODRIVER=none");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("playing the default track"), std::string::npos) << run.output;
        const Decoded video = Decode(directory / c.file, {});
        EXPECT_EQ(video.audioCodec, AV_CODEC_ID_AAC);
        ASSERT_EQ(video.channels, 2);
        // All 137 s of the show's music, both channels.
        ASSERT_GE(video.left.size(), (size_t)137 * 44100);
        ASSERT_EQ(video.right.size(), video.left.size());
        float peak = 0.0f;
        size_t clipped = 0;
        for (const std::vector<float> *channel : { &video.left, &video.right }) {
            for (float sample : *channel) {
                peak = std::max(peak, std::fabs(sample));
                clipped += std::fabs(sample) >= 1.0f;
            }
        }
        printf("%s %s: decoded peak %.2f dBFS\n", c.quality, c.file, 20.0 * std::log10(peak));
        EXPECT_EQ(clipped, 0u) << "samples at or beyond full scale; peak " << 20.0 * std::log10(peak) << " dBFS";
        EXPECT_GT(peak, 0.5f) << "hardly any music";
        fs::remove_all(directory);
    }
}

TEST(Capture, FailsWithOneLineAndNoFile)
{
    struct Case { const char *name; bool song; const char *output; const char *mentions; } cases[] = {
        { "nosong", false, "out.mp4 --song song.wav", "FATAL: FILEIO: [song.wav]" },
        { "unwritable", true, "/nonexistent-dir/out.mp4", "/nonexistent-dir/out.mp4" },
        { "badsize", true, "out.mp4 --size 321x180", "321x180" },
        { "directory", true, ".", "[.]" },
    };
    for (const Case &c : cases) {
        fs::path directory = TempDirectory(c.name);
        if (c.song) WriteClickTrack(directory / "song.wav", 1.0);
        ProgramRun run = RunProgram(std::string("--capture ") + c.output + " --to 1", directory, "env -u DISPLAY");
        EXPECT_NE(run.status, 0) << c.name;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.name << ": " << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.name << ": " << run.output;
        EXPECT_FALSE(fs::exists(directory / "out.mp4")) << c.name;
        EXPECT_FALSE(fs::exists(directory / "out.mp4.partial")) << c.name;
        fs::remove_all(directory);
    }
}

// Starts a capture of the whole show, stops it with the signal once it is writing, and returns
// the exit status.
int InterruptedCapture(const fs::path &directory, int signal)
{
    std::string command = "cd '" + directory.string() + "' && exec env -u DISPLAY '" QUILLON_DEMO_PATH
                          "' --capture out.mp4 --size 320x180 >log.txt 2>&1";
    const char *argv[] = { "sh", "-c", command.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, (char **)argv, environ) != 0) return -1;
    for (int i = 0; i < 300 && !fs::exists(directory / "out.mp4.partial"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the frames
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Capture, InterruptionLeavesNoFile)
{
    for (int signal : { SIGINT, SIGTERM }) {
        fs::path directory = TempDirectory("interrupted");
        WriteClickTrack(directory / "song.wav", 1.0);
        EXPECT_EQ(InterruptedCapture(directory, signal), 128 + signal);
        EXPECT_FALSE(fs::exists(directory / "out.mp4")) << signal;
        EXPECT_FALSE(fs::exists(directory / "out.mp4.partial")) << signal;
        fs::remove_all(directory);
    }
}

}  // namespace
