// A device that reports how much it still holds: the clock reads what is heard, that much behind
// what was handed over, and a viewer's delay on top. A fake device stands in; the test is its
// callback.
#include "audio_fixtures.h"
#include "platform/audio/audio_internal.h"

#include <limits>

namespace {

const int RATE = 44100, BUFFER = 1024, CALLBACKS = 10;

class ReportedLatency : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OpenFakeAudioDevice(RATE, 2);
    }
    void TearDown() override
    {
        SetAudioDelay(0.0f);
        CloseAudioDevice();
        AudioTest::TearDown();
    }
};

}  // namespace

TEST_F(ReportedLatency, TheClockLagsTheHandoverByWhatTheOutputHoldsAndTheViewersDelay)
{
    const std::string path = Path("song.wav");
    WriteWav(path, RATE, 2, RATE, [](int i, int) { return (int16_t)(1 + i % 1000); });  // 1 s
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    struct Case { const char *name; uint64_t latency; float delay; };
    const Case cases[] = {
        { "nothing reported", 0, 0.0f },
        { "two buffers held", 2 * BUFFER, 0.0f },
        { "held, and the sound 50 ms later still", 2 * BUFFER, 0.05f },
        { "a negative delay puts the clock ahead", 0, -0.05f },
    };
    for (const Case &c : cases) {
        PlayMusicStream(music);
        SetAudioDelay(c.delay);
        float out[2 * BUFFER];
        for (int i = 0; i < CALLBACKS; i++) {
            UpdateMusicStream(music);
            // The last handover stamped ahead of every read, so no time has passed since it.
            const uint64_t stamp = i + 1 < CALLBACKS ? AudioCounter() : AudioCounter() + 10 * AudioCounterFrequency();
            MixStream((MusicContext *)music.ctxData, out, BUFFER, stamp, c.latency);
        }
        // Reported: handed over less held. Not: the last buffer counts in as it plays.
        const int heardFrames = c.latency ? CALLBACKS * BUFFER - (int)c.latency : (CALLBACKS - 1) * BUFFER;
        EXPECT_NEAR(GetMusicTimePlayed(music), (float)heardFrames / RATE - c.delay, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(GetAudioOutputLatency(), (float)c.latency / RATE) << c.name;
        StopMusicStream(music);
    }
    UnloadMusicStream(music);
}

TEST_F(ReportedLatency, TheViewersDelayIsHeldWithinItsLimit)
{
    struct Case { float set, kept; };
    const Case cases[] = { { 0.25f, 0.25f }, { -0.3f, -0.3f }, { 5.0f, AUDIO_DELAY_LIMIT },
                           { -5.0f, -AUDIO_DELAY_LIMIT } };
    for (const Case &c : cases) {
        SetAudioDelay(c.set);
        EXPECT_FLOAT_EQ(GetAudioDelay(), c.kept) << c.set;
    }
    SetAudioDelay(0.1f);
    SetAudioDelay(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(GetAudioDelay(), 0.1f) << "NaN keeps what was set";
}
