// Playback through SDL's disk driver: it writes every float the callback produced, so the file
// shows exactly what was played. The device runs at 44.1 kHz stereo, far faster than real time
// except where a test watches the clock move.
#include "audio_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

namespace {

const int DEVICE_RATE = 44100;

class DiskPlayback : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        output = Path("device.f32");
        UseDiskDriver(output, false);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    // Reopens the device on a fresh output file.
    void Reopen(bool realTime)
    {
        CloseAudioDevice();
        UseDiskDriver(output, realTime);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override
    {
        CloseAudioDevice();
        AudioTest::TearDown();
    }
    // Closes the device (flushing the driver's file) and returns what it played.
    std::vector<float> Played()
    {
        CloseAudioDevice();
        return ReadFloats(output);
    }
    std::string output;
};

// Distinct, never-zero values so the music stands out from the silence around it.
int16_t Ramp(int frame, int channel)
{
    return channel == 0 ? (int16_t)(1000 + frame * 13 % 30000) : (int16_t)-(1000 + frame * 29 % 30000);
}

// First and one past the last stereo frame holding any sound.
struct Span { size_t first, end; };
Span SoundSpan(const std::vector<float> &out)
{
    const size_t frames = out.size() / 2;
    size_t first = 0, end = frames;
    while (first < frames && out[2 * first] == 0.0f && out[2 * first + 1] == 0.0f) first++;
    while (end > first && out[2 * end - 2] == 0.0f && out[2 * end - 1] == 0.0f) end--;
    return Span{ first, end };
}

// Frames of out from `at` that differ from the ramp by more than one 16-bit step.
int RampMismatches(const std::vector<float> &out, size_t at, int frames)
{
    int mismatches = 0;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < 2; c++)
            if (std::fabs(out[2 * (at + (size_t)i) + (size_t)c] - Ramp(i, c) / 32768.0f) > 1.0f / 32768.0f) mismatches++;
    return mismatches;
}

}  // namespace

TEST_F(DiskPlayback, PlaysOnceToTheLastSampleWithAClockThatEndsOnTheLength)
{
    ASSERT_NO_FATAL_FAILURE(Reopen(true));  // so the clock is seen on its way, even on a busy machine
    const int FRAMES = 13230;  // 0.3 s
    const std::string path = Path("ramp.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    const float length = GetMusicTimeLength(music);

    const std::vector<float> times = PlayUntil(music, length, 100us);
    ASSERT_EQ(times.back(), length);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
    const auto between = std::count_if(times.begin(), times.end(), [&](float t) { return t > 0.0f && t < length; });
    EXPECT_GE(between, 3) << "the clock jumped instead of advancing";
    for (float t : KeepReading(music, 20, 1ms)) EXPECT_EQ(t, length) << "after the end";
    UnloadMusicStream(music);

    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    ASSERT_EQ(sound.end - sound.first, (size_t)FRAMES) << "played once, no frame missing or repeated";
    EXPECT_EQ(RampMismatches(out, sound.first, FRAMES), 0);
}

TEST_F(DiskPlayback, OtherRatesAndChannelCountsPlayAtTheRightSpeed)
{
    struct Case { int rate, channels, frames; };
    const Case cases[] = { { 22050, 1, 11025 }, { 48000, 2, 19200 }, { 96000, 1, 24000 } };
    const double TONE = 441.0, OFFSET = 8000.0 / 32768.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        const std::string path = Path(("tone" + std::to_string(c.rate) + ".wav").c_str());
        // A 441 Hz tone above a constant offset, so it never touches zero.
        WriteWav(path, c.rate, c.channels, c.frames, [&](int i, int) {
            return (int16_t)(8000 + 6000 * std::sin(2.0 * M_PI * TONE * i / c.rate));
        });
        Music music = LoadMusicStream(path.c_str());
        ASSERT_TRUE(IsMusicValid(music));
        music.looping = false;
        const float length = GetMusicTimeLength(music);
        EXPECT_FLOAT_EQ(length, (float)c.frames / (float)c.rate);
        const std::vector<float> times = PlayUntil(music, length, 100us);
        EXPECT_EQ(times.back(), length);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        UnloadMusicStream(music);

        const std::vector<float> out = Played();
        const Span sound = SoundSpan(out);
        const double expectedFrames = (double)c.frames * DEVICE_RATE / c.rate;
        EXPECT_NEAR((double)(sound.end - sound.first), expectedFrames, 0.002 * expectedFrames + 16);
        // The tone keeps its pitch: count its rising crossings of the offset in the middle.
        int crossings = 0;
        const size_t margin = 256;
        for (size_t i = sound.first + margin; i + 1 < sound.end - margin; i++)
            if (out[2 * i] < OFFSET && out[2 * i + 2] >= OFFSET) crossings++;
        const double seconds = (double)(sound.end - sound.first - 2 * margin) / DEVICE_RATE;
        EXPECT_NEAR(crossings / seconds, TONE, 0.02 * TONE);
        if (c.channels == 1) {
            EXPECT_EQ(out[2 * (sound.first + margin)], out[2 * (sound.first + margin) + 1]) << "mono on both sides";
        }

        ASSERT_NO_FATAL_FAILURE(Reopen(false));  // a fresh output file for the next case
    }
}

TEST_F(DiskPlayback, AShortReadEndsTheMusicWhereTheDataEnds)
{
    const int FRAMES = 44100, KEPT = 22050;
    const std::string path = Path("cut.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    // The data shrinks under the open stream: the decoder meets the end halfway through.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    ASSERT_EQ(truncate(path.c_str(), info.st_size - (FRAMES - KEPT) * 4), 0);

    const std::vector<float> times = PlayUntil(music, 0.5f, 100us);
    EXPECT_EQ(times.back(), 0.5f);
    for (float t : KeepReading(music, 20, 1ms)) EXPECT_EQ(t, 0.5f) << "holds where the data ended";
    UnloadMusicStream(music);

    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    ASSERT_EQ(sound.end - sound.first, (size_t)KEPT);
    EXPECT_EQ(RampMismatches(out, sound.first, KEPT), 0);
}

TEST_F(DiskPlayback, LoopingRestartsAtTheEndWithoutAGap)
{
    const int FRAMES = 4410;  // 0.1 s
    const std::string path = Path("loop.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    ASSERT_TRUE(music.looping);
    const float length = GetMusicTimeLength(music);

    PlayMusicStream(music);
    int wraps = 0;
    float last = 0.0f;
    for (int i = 0; i < 20000 && wraps < 2; i++) {
        UpdateMusicStream(music);
        const float t = GetMusicTimePlayed(music);
        ASSERT_LT(t, length);
        if (t < last) wraps++;
        last = t;
        std::this_thread::sleep_for(50us);
    }
    EXPECT_EQ(wraps, 2);
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f) << "stopped and rewound";
    UnloadMusicStream(music);

    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    // Two wraps seen: two whole passes, back to back, and part of a third.
    ASSERT_GT(sound.end - sound.first, (size_t)(2 * FRAMES));
    for (int pass = 0; pass < 2; pass++)
        EXPECT_EQ(RampMismatches(out, sound.first + (size_t)(pass * FRAMES), FRAMES), 0) << "pass " << pass;
}

TEST_F(DiskPlayback, StopRewindsAndPlayStartsAgainFromTheTop)
{
    const int FRAMES = 8820;  // 0.2 s
    const std::string path = Path("again.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    const float length = GetMusicTimeLength(music);

    ASSERT_EQ(PlayUntil(music, length, 100us).back(), length);
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    const std::vector<float> again = PlayUntil(music, length, 100us);
    EXPECT_EQ(again.back(), length);
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
    UnloadMusicStream(music);

    // Two whole copies: the replay started at the first frame.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    EXPECT_EQ(RampMismatches(out, sound.first, FRAMES), 0);
    EXPECT_EQ(RampMismatches(out, sound.end - (size_t)FRAMES, FRAMES), 0);
}
