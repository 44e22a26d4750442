// The real output under Wine: WASAPI through Wine's driver. With a sound server (the test's
// script starts PulseAudio with a null sink) the device opens with the Linux build's log line and
// a track plays to its end in about its own time, its clock never going back, the output's
// latency reported; with no server there is no device, one warning, and the silent clock.
// QUILLON_EXPECT_AUDIO_DEVICE says which the run must get: 1, 0, or unset for either.
#include "platform/audio/audio_internal.h"
#include "windows_fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

using RealOutput = WindowsAudioTest;

TEST_F(RealOutput, PlaysThroughTheDeviceOrSilentlyWithoutOne)
{
    const char *expect = getenv("QUILLON_EXPECT_AUDIO_DEVICE");
    const std::string path = Path("song.wav");
    WriteWav16(path, 44100, 2, 44100, [](int i, int) { return (int16_t)((i % 100) * 200 - 10000); });  // 1 s

    testing::internal::CaptureStdout();
    InitAudioDevice();
    const std::string log = testing::internal::GetCapturedStdout();
    const bool ready = IsAudioDeviceReady();
    if (expect) {
        ASSERT_EQ(ready, strcmp(expect, "1") == 0) << log;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line: " << log;
    if (ready) {
        EXPECT_EQ(log.rfind("INFO: AUDIO: Device initialized: ", 0), 0u) << log;
        EXPECT_NE(log.find(" channels, "), std::string::npos) << log;
        EXPECT_NE(log.find("-frame buffer (wasapi)"), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.rfind("WARNING: AUDIO: No ", 0), 0u) << log;
        EXPECT_NE(log.find("; playing silently"), std::string::npos) << log;
    }

    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    const auto start = std::chrono::steady_clock::now();
    PlayMusicStream(music);
    const std::vector<float> times = PlayUntil(music, 1.0f, 5, 10.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(times.back(), 1.0f) << "played to its end";
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
    EXPECT_GE(std::count_if(times.begin(), times.end(), [](float t) { return t > 0.0f && t < 1.0f; }), 20)
        << "it ran rather than jumped";
    EXPECT_GE(took, 0.95) << "no faster than the music";
    const float latency = GetAudioOutputLatency();
    if (ready) {
        EXPECT_GT(latency, 0.0f) << "the device holds what it was handed before it is heard";
        EXPECT_LT(latency, 1.0f);
        RecordProperty("latency_ms", (int)(latency * 1000.0f));
    } else {
        EXPECT_EQ(latency, 0.0f);
    }
    RecordProperty("seconds_to_play_one", (int)(took * 1000.0));
    UnloadMusicStream(music);

    testing::internal::CaptureStdout();
    CloseAudioDevice();
    const std::string closing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(closing, ready ? "INFO: AUDIO: Device closed\n" : "");
}
