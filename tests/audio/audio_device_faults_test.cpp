// Faults of the playback device mid-show. Lost: one warning, and the music's clock carries on
// silently from where it was. Stalled (the process stopped and continued): the clock waits for
// the music instead of jumping ahead. A fake device stands in (no driver here can be unplugged
// or stopped on cue); the test is its callback, handing over buffers by calling MixStream.
#include "audio_fixtures.h"
#include "platform/audio/audio_internal.h"

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace {

const int RATE = 44100, BUFFER = 1024;

class FakeDevice : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OpenFakeAudioDevice(RATE, 2);
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override
    {
        CloseAudioDevice();
        AudioTest::TearDown();
    }
    // One callback's worth, as the device thread would take it.
    void Callback(Music music)
    {
        float out[2 * BUFFER] = {};
        MixStream((MusicContext *)music.ctxData, out, BUFFER, AudioCounter());
    }
};

}  // namespace

TEST_F(FakeDevice, WhenLostTheClockCarriesOnSilentlyFromTheSameTime)
{
    const std::string path = Path("song.wav");
    WriteWav(path, RATE, 2, RATE, [](int i, int) { return (int16_t)(1 + i % 1000); });  // 1 s
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    PlayMusicStream(music);
    const int HANDED = 20;  // about 0.46 s
    for (int i = 0; i < HANDED; i++) {
        UpdateMusicStream(music);
        Callback(music);
    }
    const float before = GetMusicTimePlayed(music);
    EXPECT_GT(before, 0.4f);

    testing::internal::CaptureStdout();
    SimulateAudioDeviceLoss();
    UpdateMusicStream(music);
    const float after = GetMusicTimePlayed(music);
    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_GE(after, before) << "never back";
    EXPECT_LE(after, (float)(HANDED * BUFFER) / RATE) << "not past what the device played";

    // The silent clock follows the wall clock to the end of the track, and holds there.
    std::this_thread::sleep_for(100ms);
    EXPECT_GE(GetMusicTimePlayed(music), after + 0.1f);
    std::vector<float> times = ContinueUntil(music, 1.0f, 1ms);
    EXPECT_EQ(times.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    for (float t : KeepReading(music, 5, 1ms)) EXPECT_EQ(t, 1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "WARNING: AUDIO: Playback device lost; playing silently\n") << "one line, once";

    // Played again, it starts from the top on the silent clock.
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    EXPECT_GE(PlayUntil(music, 0.05f, 1ms).back(), 0.05f);
    UnloadMusicStream(music);
}

TEST_F(FakeDevice, AStreamLoadedAfterALossIsSilentFromTheStart)
{
    const std::string path = Path("late.wav");
    WriteWav(path, RATE, 2, RATE / 10, [](int, int) { return (int16_t)100; });
    testing::internal::CaptureStdout();
    SimulateAudioDeviceLoss();
    Music music = LoadMusicStream(path.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(IsMusicValid(music)) << log;
    EXPECT_NE(log.find("WARNING: AUDIO: Playback device lost"), std::string::npos) << log;
    music.looping = false;
    const std::vector<float> times = PlayUntil(music, 0.1f, 1ms);
    EXPECT_EQ(times.back(), 0.1f);
    EXPECT_GE(std::count_if(times.begin(), times.end(), [](float t) { return t > 0.0f && t < 0.1f; }), 5);
    UnloadMusicStream(music);
}

TEST_F(FakeDevice, AfterAStallTheClockGoesOnFromWhereTheMusicStopped)
{
    const std::string path = Path("song.wav");
    WriteWav(path, RATE, 2, RATE, [](int i, int) { return (int16_t)(1 + i % 1000); });
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    PlayMusicStream(music);
    const int HANDED = 10;
    for (int i = 0; i < HANDED; i++) {
        UpdateMusicStream(music);
        Callback(music);
    }
    const float handed = (float)(HANDED * BUFFER) / RATE;
    const float before = GetMusicTimePlayed(music);

    // Stopped for 300 ms: no callbacks, no frames. The clock may play out the last buffer but
    // must not run on with the wall clock past what the device was given.
    std::this_thread::sleep_for(300ms);
    const float stalled = GetMusicTimePlayed(music);
    EXPECT_GE(stalled, before);
    EXPECT_LE(stalled, handed);

    // Continued: the music picks up where it stopped.
    UpdateMusicStream(music);
    Callback(music);
    const float resumed = GetMusicTimePlayed(music);
    EXPECT_GE(resumed, stalled);
    EXPECT_LE(resumed, handed + (float)BUFFER / RATE);
    UnloadMusicStream(music);
}
