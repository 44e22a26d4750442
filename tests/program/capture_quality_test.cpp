// --capture --quality master and lossless run as a process and decoded with FFmpeg, frame by
// frame against --shot of the same show time and size: lossless to the bit, audio included,
// master by PSNR in RGB. And the containers each quality refuses.
#include "program_run.h"
#include "video_decode.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

// Every scene and the moments between them: the title, the road, the skyline and sun, petals,
// arcs, the flash, the tunnel and the closing text.
const char *const TIMES[] = { "0", "20", "30", "50", "75", "96.75", "120", "131" };
const int FRAMES = 3;                 // each range: T, T + 1/60 and T + 2/60
const char *const SIZE = "1280x720";
// A rate AAC does not take: anything that resampled would show.
const int SONG_RATE = 37800;
const int SONG_CHANNELS = 2;
const double SONG_SECONDS = 131.2;
const double MASTER_MIN_PSNR = 45.0;

// Colour bytes that differ, and where the first one is.
std::string CountDifferences(const Image &a, const Image &b)
{
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    long count = 0, first = -1;
    for (size_t i = 0; i < a.rgba.size(); i++) {
        if (i % 4 != 3 && a.rgba[i] != b.rgba[i]) {
            if (first < 0) first = (long)i;
            count++;
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " bytes differ, the first at pixel (" + std::to_string(first / 4 % a.width) + ", " +
           std::to_string(first / 4 / a.width) + ")";
}

// Peak signal-to-noise ratio over R, G and B, in dB.
double Psnr(const Image &a, const Image &b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); i++) {
        if (i % 4 == 3) continue;
        const double d = (double)a.rgba[i] - (double)b.rgba[i];
        sum += d * d;
    }
    const double mse = sum / (double)(a.rgba.size() / 4 * 3);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Show time of frame `frame` of the range starting at `start`, as --shot takes it.
std::string FrameTime(const char *start, int frame)
{
    char text[32];
    snprintf(text, sizeof(text), "%.6f", atof(start) + frame / 60.0);
    return text;
}

// A song of full-range noise, so a single changed bit of any sample shows; and the --shot frames
// of the table, first and last of each range, shared by the tests.
class CaptureQuality : public ::testing::Test {
protected:
    static fs::path directory;
    static std::vector<int16_t> song;
    static std::vector<std::array<Image, 2>> shots;

    static void SetUpTestSuite()
    {
        directory = TempDirectory("capture-quality");
        SF_INFO info{};
        info.samplerate = SONG_RATE;
        info.channels = SONG_CHANNELS;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        song.resize((size_t)std::lround(SONG_SECONDS * SONG_RATE) * SONG_CHANNELS);
        std::mt19937 random(19);
        for (int16_t &sample : song) sample = (int16_t)(random() & 0xFFFFu);
        SNDFILE *file = sf_open((directory / "song.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_write_short(file, song.data(), (sf_count_t)song.size());
        sf_close(file);
        for (const char *time : TIMES) {
            std::array<Image, 2> pair;
            for (int i = 0; i < 2; i++) {
                const std::string name = "shot" + std::to_string(i) + ".png";
                ProgramRun run = RunProgram("--shot " + FrameTime(time, 2 * i) + " " + name + " --size " + SIZE, directory, "env -u DISPLAY");
                EXPECT_EQ(run.status, 0) << run.output;
                pair[(size_t)i] = LoadPng(directory / name);
            }
            shots.push_back(pair);
        }
    }

    static void TearDownTestSuite() { fs::remove_all(directory); }

    // Captures the range at `time` and decodes it.
    static Decoded Capture(const char *time, const char *quality, const char *file)
    {
        char range[64];
        snprintf(range, sizeof(range), "--from %s --to %.6f", time, atof(time) + FRAMES / 60.0);
        ProgramRun run = RunProgram(std::string("--capture ") + file + " --quality " + quality + " --size " + SIZE + " " + range,
                                    directory, "env -u DISPLAY SDL_AUDIODRIVER=none");
        EXPECT_EQ(run.status, 0) << run.output;
        Decoded decoded = Decode(directory / file, { 0, FRAMES - 1 }, ToRgbaBy::EXACT);
        fs::remove(directory / file);
        return decoded;
    }
};

fs::path CaptureQuality::directory;
std::vector<int16_t> CaptureQuality::song;
std::vector<std::array<Image, 2>> CaptureQuality::shots;

TEST_F(CaptureQuality, LosslessEqualsShotsAndSongBitForBit)
{
    for (size_t t = 0; t < std::size(TIMES); t++) {
        SCOPED_TRACE(std::string("show time ") + TIMES[t]);
        const Decoded video = Capture(TIMES[t], "lossless", "out.mkv");
        EXPECT_EQ(video.pixelFormat, AV_PIX_FMT_GBRP);
        EXPECT_EQ(video.frames, FRAMES);
        ASSERT_EQ(video.kept.size(), 2u);
        EXPECT_EQ(CountDifferences(video.kept[0], shots[t][0]), "");
        EXPECT_EQ(CountDifferences(video.kept[1], shots[t][1]), "");

        // The song's own samples from the range's first show time, as many as the range lasts.
        EXPECT_EQ(video.audioCodec, AV_CODEC_ID_FLAC);
        EXPECT_EQ(video.sampleRate, SONG_RATE);
        ASSERT_EQ(video.channels, SONG_CHANNELS);
        const size_t first = (size_t)std::llround(atof(TIMES[t]) * SONG_RATE) * SONG_CHANNELS;
        const size_t count = (size_t)std::llround(FRAMES / 60.0 * SONG_RATE) * SONG_CHANNELS;
        ASSERT_EQ(video.samples.size(), count);
        size_t wrong = 0;
        for (size_t i = 0; i < count; i++) wrong += video.samples[i] != song[first + i] * 65536;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(CaptureQuality, MasterKeepsTheColourOfEveryFrame)
{
    for (size_t t = 0; t < std::size(TIMES); t++) {
        SCOPED_TRACE(std::string("show time ") + TIMES[t]);
        const Decoded video = Capture(TIMES[t], "master", "out.mp4");
        EXPECT_EQ(video.pixelFormat, AV_PIX_FMT_YUV444P);
        EXPECT_EQ(video.profile, FF_PROFILE_H264_HIGH_444_PREDICTIVE);
        EXPECT_EQ(video.audioCodec, AV_CODEC_ID_AAC);
        EXPECT_EQ(video.frames, FRAMES);
        ASSERT_EQ(video.kept.size(), 2u);
        const double psnr[2] = { Psnr(video.kept[0], shots[t][0]), Psnr(video.kept[1], shots[t][1]) };
        printf("master at %s s: %.2f dB, %.2f dB\n", TIMES[t], psnr[0], psnr[1]);
        EXPECT_GE(psnr[0], MASTER_MIN_PSNR);
        EXPECT_GE(psnr[1], MASTER_MIN_PSNR);
    }
}

// Every integer width FLAC holds comes back sample for sample, at the file's rate and channels.
TEST(CaptureLosslessAudio, KeepsEachIntegerWidth)
{
    struct Case { int format, rate, channels; } cases[] = {
        { SF_FORMAT_PCM_U8, 8000, 1 },
        { SF_FORMAT_PCM_16, 44100, 3 },
        { SF_FORMAT_PCM_24, 48000, 2 },
    };
    fs::path directory = TempDirectory("lossless-audio");
    std::mt19937 random(24);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.format & SF_FORMAT_SUBMASK) + ", " + std::to_string(c.rate) + " Hz");
        SF_INFO info{};
        info.samplerate = c.rate;
        info.channels = c.channels;
        info.format = SF_FORMAT_WAV | c.format;
        // Random 32-bit words, which the file keeps to its width.
        std::vector<int32_t> written((size_t)c.rate * (size_t)c.channels);
        for (int32_t &sample : written) sample = (int32_t)random();
        SNDFILE *file = sf_open((directory / "song.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_write_int(file, written.data(), (sf_count_t)written.size());
        sf_close(file);
        file = sf_open((directory / "song.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<int32_t> song(written.size());
        sf_read_int(file, song.data(), (sf_count_t)song.size());
        sf_close(file);

        ProgramRun run = RunProgram("--capture out.mkv --quality lossless --from 0.5 --to 0.6 --size 64x36", directory,
                                    "env -u DISPLAY SDL_AUDIODRIVER=none");
        ASSERT_EQ(run.status, 0) << run.output;
        const Decoded decoded = Decode(directory / "out.mkv", {});
        EXPECT_EQ(decoded.sampleRate, c.rate);
        ASSERT_EQ(decoded.channels, c.channels);
        const size_t first = (size_t)c.rate / 2 * (size_t)c.channels, count = (size_t)c.rate / 10 * (size_t)c.channels;
        ASSERT_EQ(decoded.samples.size(), count);
        size_t wrong = 0;
        for (size_t i = 0; i < count; i++) wrong += decoded.samples[i] != song[first + i];
        EXPECT_EQ(wrong, 0u);
    }
    fs::remove_all(directory);
}

// Refused before anything is read: no song.wav here, and the container is what is named.
TEST(CaptureContainers, RefusedWithOneLineAndStatus2)
{
    struct Case { const char *quality, *file, *names; } cases[] = {
        { "share", "out.webm", ".mp4" },
        { "master", "out.webm", ".mkv" },
        { "master", "out.ogg", ".mkv" },
        { "lossless", "out.mp4", ".mkv" },
        { "lossless", "out.mov", ".mkv" },
        { "lossless", "out.avi", ".mkv" },
        { "lossless", "out.video", ".mkv" },  // unknown: MP4
    };
    fs::path directory = TempDirectory("containers");
    for (const Case &c : cases) {
        ProgramRun run = RunProgram(std::string("--capture ") + c.file + " --quality " + c.quality + " --to 1", directory, "env -u DISPLAY");
        EXPECT_EQ(run.status, 2) << c.quality << " " << c.file << ": " << run.output;
        EXPECT_EQ(run.output.rfind("quillon-demo: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.names), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        EXPECT_TRUE(fs::is_empty(directory)) << c.file;
    }
    fs::remove_all(directory);
}

}  // namespace
