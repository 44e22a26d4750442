// No playback device: a warning, then the silent clock plays the music's time on the
// high-resolution timer so the show keeps in step.
#include "audio_fixtures.h"

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

using SilentClock = AudioTest;

TEST_F(SilentClock, WithoutADeviceTheTimeStillRunsToTheEnd)
{
    const std::string path = Path("quiet.wav");
    WriteWav(path, 44100, 2, 8820, [](int i, int) { return (int16_t)i; });  // 0.2 s

    // A driver SDL does not know, and ALSA with no sound card (the plain case on these machines).
    for (const char *driver : { "no-such-driver", "alsa" }) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        testing::internal::CaptureStdout();
        InitAudioDevice();
        const std::string log = testing::internal::GetCapturedStdout();
        if (IsAudioDeviceReady()) {  // a machine with a real card: nothing silent to test
            CloseAudioDevice();
            continue;
        }
        EXPECT_EQ(log.rfind("WARNING: AUDIO: ", 0), 0u) << log;
        EXPECT_NE(log.find("playing silently"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line: " << log;

        Music music = LoadMusicStream(path.c_str());
        ASSERT_TRUE(IsMusicValid(music));
        music.looping = false;
        const float length = GetMusicTimeLength(music);
        const std::vector<float> times = PlayUntil(music, length, 5ms);
        EXPECT_EQ(times.back(), length);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
        const auto between = std::count_if(times.begin(), times.end(), [&](float t) { return t > 0.0f && t < length; });
        EXPECT_GE(between, 5) << "the clock jumped instead of advancing";
        for (float t : KeepReading(music, 5, 5ms)) EXPECT_EQ(t, length) << "after the end";

        StopMusicStream(music);
        EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
        UnloadMusicStream(music);
        CloseAudioDevice();
    }
}
