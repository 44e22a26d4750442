// Helpers for the audio tests: a temporary directory per test, WAV files written with libsndfile
// (or byte by byte for headers libsndfile would not write), and the disk driver's output.
#pragma once

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it afterwards.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const char *name) const { return dir + "/" + name; }
    std::string dir;
};

// A WAV through libsndfile, 16-bit PCM unless format (an SF_FORMAT_ subtype) says otherwise;
// sample(frame, channel) gives each value.
void WriteWav(const std::string &path, int rate, int channels, int frames,
              const std::function<int16_t(int frame, int channel)> &sample, int format = 0);

// A 44-byte 16-bit PCM header, byte by byte so any field can be wrong, followed by dataBytes
// bytes of payload (value 1). A size of -1 is what the payload needs.
struct RawWav {
    int channels = 2;
    uint32_t rate = 44100;
    uint32_t dataBytes = 400;
    int64_t riffSize = -1, fmtSize = -1, dataSize = -1;
};
std::string RawWavBytes(const RawWav &wav);
void WriteWavHeader(const std::string &path, int channels, int rate, uint32_t dataBytes);

void WriteBytes(const std::string &path, const std::string &bytes);

// A UNIX socket bound at path with nobody listening: open() on it fails with ENXIO.
void MakeSocket(const std::string &path);

// The disk driver's output: interleaved float samples exactly as the callback produced them.
std::vector<float> ReadFloats(const std::string &path);

// Points SDL's disk driver at path, paced in real time or far faster; call before
// InitAudioDevice.
void UseDiskDriver(const std::string &path, bool realTime);

// Plays music from the start, calling UpdateMusicStream and GetMusicTimePlayed as a frame loop
// would (pausing `poll` between reads) until the time reaches endTime or a generous guard
// expires. Returns every time read, in order.
std::vector<float> PlayUntil(Music music, float endTime, std::chrono::microseconds poll);
// The same for a stream already playing.
std::vector<float> ContinueUntil(Music music, float endTime, std::chrono::microseconds poll);

// Further reads after the end, `poll` apart.
std::vector<float> KeepReading(Music music, int reads, std::chrono::microseconds poll);
