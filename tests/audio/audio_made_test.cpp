// Music made while it plays (LoadMusicStreamFromSamples): no frame is played before it is made.
// Played, sought past what is made, or on the silent clock, the stream waits with its clock held,
// then plays the very samples from where it stood. The test is the maker, moving framesMade, and
// a fake device's callback.
#include "audio_fixtures.h"
#include "platform/audio/audio_internal.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

const int RATE = 44100, BUFFER = 1024, FRAMES = 3 * RATE;

// A ramp that never repeats within a buffer, distinct per channel.
int16_t SampleAt(int frame, int channel) { return (int16_t)((frame * 7 + channel * 5000) % 30000 - 15000); }

struct Maker {
    std::vector<short> samples;
    unsigned int made = 0;
};

unsigned int FramesMade(void *maker) { return ((Maker *)maker)->made; }

class MadeMusic : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        maker.samples.resize((size_t)FRAMES * 2);
        for (int i = 0; i < FRAMES; i++) {
            for (int c = 0; c < 2; c++) maker.samples[(size_t)i * 2 + c] = SampleAt(i, c);
        }
    }
    Music Load()
    {
        Music music = LoadMusicStreamFromSamples(MusicSamples{ maker.samples.data(), FRAMES, RATE, 2, FramesMade, &maker });
        music.looping = false;
        return music;
    }
    // One callback's worth, as the device thread would take it.
    std::vector<float> Callback(Music music)
    {
        std::vector<float> out(2 * BUFFER, 0.0f);
        MixStream((MusicContext *)music.ctxData, out.data(), BUFFER, AudioCounter());
        return out;
    }
    Maker maker;
};

}  // namespace

TEST_F(MadeMusic, WaitsForEachFrameThenPlaysTheSamplesFromWhereItStood)
{
    OpenFakeAudioDevice(RATE, 2);
    ASSERT_TRUE(IsAudioDeviceReady());
    Music music = Load();
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_EQ(GetMusicTimeLength(music), 3.0f);

    struct Step { const char *name; float seekTo; unsigned int madeWhileWaiting; };
    const Step steps[] = {
        { "the start, nothing made", -1.0f, 0 },
        { "a seek past what is made", 2.5f, 2 * RATE },
        { "a seek back into what is made, then on past it", 0.5f, RATE / 2 + 2 * BUFFER },
    };
    PlayMusicStream(music);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        maker.made = step.madeWhileWaiting;
        if (step.seekTo >= 0.0f) SeekMusicStream(music, step.seekTo);
        const float at = std::max(step.seekTo, 0.0f);
        const int first = (int)(at * RATE);
        // Until the rest is made the clock holds at the last frame made (the device is handed
        // silence), however long it waits; then the samples from where it stood, in order.
        std::vector<float> heard;
        for (int i = 0; i < 16; i++) {
            if (i == 8) maker.made = FRAMES;
            UpdateMusicStream(music);
            const std::vector<float> out = Callback(music);
            heard.insert(heard.end(), out.begin(), out.end());
            const float t = GetMusicTimePlayed(music);
            EXPECT_GE(t, at);
            if (i < 8) {
                EXPECT_LE(t, std::max(at, (float)maker.made / RATE)) << "ran past what was made, callback " << i;
            }
        }
        EXPECT_GT(GetMusicTimePlayed(music), at + 0.05f) << "did not go on once made";
        // No frame of the source is all zero: dropping the silence leaves exactly what was played.
        std::vector<float> played;
        for (size_t i = 0; i < heard.size(); i += 2) {
            if (heard[i] != 0.0f || heard[i + 1] != 0.0f) played.insert(played.end(), { heard[i], heard[i + 1] });
        }
        ASSERT_GE(played.size(), (size_t)2 * 4 * BUFFER);
        for (size_t i = 0; i < played.size() / 2; i++) {
            for (int c = 0; c < 2; c++) {
                ASSERT_EQ(played[i * 2 + c], (float)SampleAt(first + (int)i, c) / 32768.0f) << "frame " << i << " after " << at << " s";
            }
        }
    }
    UnloadMusicStream(music);
    CloseAudioDevice();
}

TEST_F(MadeMusic, OnTheSilentClockTheTimeHoldsAtTheLastFrameMade)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStdout();
    InitAudioDevice();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(IsAudioDeviceReady());
    maker.made = RATE / 10;
    Music music = Load();
    ASSERT_TRUE(IsMusicValid(music));
    PlayMusicStream(music);
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.1f) << "ran past what was made";
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.1f);
    maker.made = FRAMES;
    std::this_thread::sleep_for(100ms);
    const float later = GetMusicTimePlayed(music);
    EXPECT_GE(later, 0.19f) << "it went on from where it held, in real time";
    EXPECT_LT(later, 0.5f) << "it jumped over the time it waited";
    UnloadMusicStream(music);
    CloseAudioDevice();
}

TEST_F(MadeMusic, OnTheSilentClockASeekPastWhatIsMadeHoldsThereThenGoesOn)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStdout();
    InitAudioDevice();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(IsAudioDeviceReady());
    maker.made = RATE / 10;
    Music music = Load();
    ASSERT_TRUE(IsMusicValid(music));
    PlayMusicStream(music);
    SeekMusicStream(music, 2.0f);  // as --start does, far past what is made
    EXPECT_EQ(GetMusicTimePlayed(music), 2.0f);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(GetMusicTimePlayed(music), 2.0f) << "ran on before the music there was made";
    maker.made = 5 * RATE / 2;  // made to 2.5 s, not to the end
    std::this_thread::sleep_for(100ms);
    const float later = GetMusicTimePlayed(music);
    EXPECT_GE(later, 2.09f) << "it went on from the seek, in real time";
    EXPECT_LT(later, 2.5f) << "it jumped";
    UnloadMusicStream(music);
    CloseAudioDevice();
}
