// Helpers of the Windows build's audio tests: a temporary folder per test, 16-bit WAVs written
// byte by byte (there is no libsndfile here), and the fixtures the Linux build wrote.
#pragma once

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Paths and the UTF-8 names the platform takes.
std::filesystem::path FromUtf8(const std::string &name);
std::string Utf8(const std::filesystem::path &path);

class WindowsAudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string &name) const { return Utf8(dir / FromUtf8(name)); }
    std::filesystem::path dir;
};

// A 16-bit PCM WAV; sample(frame, channel) gives each value.
void WriteWav16(const std::string &path, int rate, int channels, int frames,
                const std::function<int16_t(int frame, int channel)> &sample);

// What the Linux build's wav_fixture_maker wrote: each file with what libsndfile makes of it.
struct Fixture {
    bool good;
    std::string file;    // full path
    std::string name;
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    uint64_t checksum = 0;
    std::string cause;   // a bad one's
};
std::vector<Fixture> ReadFixtures(const std::string &directory);

// Calls UpdateMusicStream and GetMusicTimePlayed as a frame loop would until the time reaches
// endTime or a guard of generous seconds passes; every time read, in order.
std::vector<float> PlayUntil(Music music, float endTime, int pollMs, double guardSeconds);
