// The music's clock in the Windows build, under Wine, on a fake device (the test is the render
// thread, handing over buffers by calling MixStream): it never goes back, holds while paused,
// lands exactly on a seek, runs on the timer without a device, and plays on silently from where
// it was when the device is lost.
#include "platform/audio/audio_internal.h"
#include "windows_fixtures.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const int RATE = 48000, BUFFER = 480;  // a WASAPI period of 10 ms

class FakeDevice : public WindowsAudioTest {
protected:
    void SetUp() override
    {
        WindowsAudioTest::SetUp();
        OpenFakeAudioDevice(RATE, 2);
        ASSERT_TRUE(IsAudioDeviceReady());
        path = Path("song.wav");
        WriteWav16(path, 44100, 2, 3 * 44100, [](int i, int c) { return (int16_t)((i * (c + 1)) % 30000); });  // 3 s
        music = LoadMusicStream(path.c_str());
        ASSERT_TRUE(IsMusicValid(music));
        music.looping = false;
    }
    void TearDown() override
    {
        UnloadMusicStream(music);
        CloseAudioDevice();
        WindowsAudioTest::TearDown();
    }
    // `buffers` periods, each read once after its handover; every time read.
    std::vector<float> Run(int buffers)
    {
        std::vector<float> times;
        float out[2 * BUFFER];
        for (int i = 0; i < buffers; i++) {
            UpdateMusicStream(music);
            MixStream((MusicContext *)music.ctxData, out, BUFFER, AudioCounter(), 2 * BUFFER);
            times.push_back(GetMusicTimePlayed(music));
        }
        return times;
    }
    std::string path;
    Music music{};
};

}  // namespace

TEST_F(FakeDevice, NeverGoesBackHoldsWhilePausedAndLandsOnASeek)
{
    PlayMusicStream(music);
    std::vector<float> times = Run(100);  // about a second handed over
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
    EXPECT_GT(times.back(), 0.9f);
    EXPECT_LE(times.back(), 100.0f * BUFFER / RATE);

    PauseMusicStream(music);
    const float held = GetMusicTimePlayed(music);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (float t : Run(10)) EXPECT_EQ(t, held) << "held while paused";

    struct Seek { float to; };
    for (const Seek s : { Seek{ 2.5f }, Seek{ 0.25f }, Seek{ 1.0f } }) {
        ResumeMusicStream(music);
        SeekMusicStream(music, s.to);
        EXPECT_EQ(GetMusicTimePlayed(music), s.to) << "exactly where it was sent";
        times = Run(20);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "after the seek to " << s.to;
        EXPECT_GE(times.front(), s.to);
        EXPECT_LE(times.back(), s.to + 20.0f * BUFFER / RATE + 1e-4f);
    }
}

TEST_F(FakeDevice, PlaysToItsLastFrameAndEnds)
{
    PlayMusicStream(music);
    std::vector<float> times = Run(400);  // 4 s handed over, more than the track
    // Its last frames are heard once what the output held of them has played.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (times.back() < GetMusicTimeLength(music) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        times.push_back(GetMusicTimePlayed(music));
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(times.back(), GetMusicTimeLength(music));
}

TEST_F(FakeDevice, WhenTheDeviceIsLostItPlaysOnSilentlyFromWhereItWas)
{
    PlayMusicStream(music);
    const float before = Run(50).back();
    testing::internal::CaptureStdout();
    SimulateAudioDeviceLoss();
    const auto start = std::chrono::steady_clock::now();  // before `after`: the bound below holds
    const float after = GetMusicTimePlayed(music);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "WARNING: AUDIO: Playback device lost; playing silently\n");
    EXPECT_GE(after, before) << "never back";
    EXPECT_LT(after, before + 0.25f) << "no jump";
    EXPECT_FALSE(IsAudioDeviceReady());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    UpdateMusicStream(music);
    const float later = GetMusicTimePlayed(music);
    const double slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(later, after + 0.19f) << "the timer carries it on";
    EXPECT_LE(later, after + (float)slept + 0.01f);
}

using NoDevice = WindowsAudioTest;

TEST_F(NoDevice, WithoutADeviceTheClockRunsOnTheTimerToTheEnd)
{
    const std::string path = Path("quiet.wav");
    WriteWav16(path, 44100, 2, 8820, [](int i, int) { return (int16_t)i; });  // 0.2 s
    Music music = LoadMusicStream(path.c_str());  // no InitAudioDevice: the silent clock
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    PlayMusicStream(music);
    const std::vector<float> times = PlayUntil(music, 0.2f, 5, 5.0);
    EXPECT_EQ(times.back(), 0.2f);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(std::count_if(times.begin(), times.end(), [](float t) { return t > 0.0f && t < 0.2f; }), 5)
        << "it ran rather than jumped";
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    UnloadMusicStream(music);
}
