// The real output under Wine: WASAPI through Wine's driver. With a sound server (the test's
// script starts PulseAudio with a null sink) the device opens with the Linux build's log line and
// a track plays to its end in about its own time, its clock never going back, the output's
// latency reported; with no server there is no device, one warning, and the silent clock.
// QUILLON_EXPECT_AUDIO_DEVICE says which the run must get: 1, 0, or unset for either. And when
// the server goes mid-track (the script ends it once the test asks, through the file that
// QUILLON_END_SERVER_FILE names), the music plays on silently from where it was.
#include "platform/audio/audio_internal.h"
#include "windows_fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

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

TEST_F(RealOutput, PlaysOnSilentlyFromWhereItWasWhenTheDeviceGoes)
{
    const char *endServer = getenv("QUILLON_END_SERVER_FILE");
    if (!endServer) GTEST_SKIP() << "run by with_pulseaudio.sh --end-on-request, which ends the server when asked";
    const std::string path = Path("song.wav");
    WriteWav16(path, 44100, 2, 3 * 44100, [](int i, int) { return (int16_t)((i % 100) * 200 - 10000); });  // 3 s
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    PlayMusicStream(music);
    std::vector<float> times = PlayUntil(music, 0.3f, 5, 10.0);
    ASSERT_GE(times.back(), 0.3f);

    testing::internal::CaptureStdout();
    std::ofstream{ FromUtf8(endServer) };  // the script ends the server now
    float beforeLoss = times.back();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (IsAudioDeviceReady() && std::chrono::steady_clock::now() < giveUp) {
        UpdateMusicStream(music);
        beforeLoss = GetMusicTimePlayed(music);
        times.push_back(beforeLoss);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const float afterLoss = GetMusicTimePlayed(music);
    const std::vector<float> rest = PlayUntil(music, 3.0f, 5, 10.0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(IsAudioDeviceReady()) << "the device never went";
    EXPECT_EQ(log, "WARNING: AUDIO: Playback device lost; playing silently\n");
    EXPECT_GE(afterLoss, beforeLoss) << "never back";
    EXPECT_LT(afterLoss, beforeLoss + 0.25f) << "no jump";
    times.push_back(afterLoss);
    times.insert(times.end(), rest.begin(), rest.end());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
    EXPECT_EQ(times.back(), 3.0f) << "played on to its end";
    UnloadMusicStream(music);
    CloseAudioDevice();
}
