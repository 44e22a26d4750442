// Fixture helpers of the audio tests: temporary files, WAV writing, disk-driver output.
#include "audio_fixtures.h"

#include <sndfile.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

void AudioTest::SetUp()
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillon-audio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
}

void AudioTest::TearDown()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void WriteWav(const std::string &path, int rate, int channels, int frames,
              const std::function<int16_t(int frame, int channel)> &sample, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (format ? format : SF_FORMAT_PCM_16);
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);  // float files hold -1..1
    std::vector<int16_t> data((size_t)frames * (size_t)channels);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) data[(size_t)i * (size_t)channels + (size_t)c] = sample(i, c);
    EXPECT_EQ(sf_writef_short(file, data.data(), frames), frames);
    sf_close(file);
}

std::string RawWavBytes(const RawWav &wav)
{
    std::string bytes;
    auto put = [&](int64_t value, int size) {
        for (int i = 0; i < size; i++) bytes.push_back((char)((value >> (8 * i)) & 0xFF));
    };
    auto sizeOr = [](int64_t size, int64_t needed) { return size >= 0 ? size : needed; };
    bytes += "RIFF";
    put(sizeOr(wav.riffSize, 36 + (int64_t)wav.dataBytes), 4);
    bytes += "WAVEfmt ";
    put(sizeOr(wav.fmtSize, 16), 4);
    put(1, 2);  // PCM
    put(wav.channels, 2);
    put(wav.rate, 4);
    put((int64_t)wav.rate * wav.channels * 2, 4);
    put(wav.channels * 2, 2);
    put(16, 2);
    bytes += "data";
    put(sizeOr(wav.dataSize, wav.dataBytes), 4);
    bytes.append(wav.dataBytes, '\1');
    return bytes;
}

void WriteWavHeader(const std::string &path, int channels, int rate, uint32_t dataBytes)
{
    RawWav wav;
    wav.channels = channels;
    wav.rate = (uint32_t)rate;
    wav.dataBytes = dataBytes;
    WriteBytes(path, RawWavBytes(wav));
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

std::vector<float> ReadFloats(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<float> samples((size_t)in.tellg() / sizeof(float));
    in.seekg(0);
    in.read((char *)samples.data(), (std::streamsize)(samples.size() * sizeof(float)));
    return samples;
}

void UseDiskDriver(const std::string &path, bool realTime)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // Unset, the driver waits a buffer's duration per buffer. 4 ms per 1,024-frame buffer is 6
    // times real time, so the ring's 1.5 s last a quarter of a second: a test thread kept off
    // the processor that long by a busy machine would leave a gap that is not the stream's. With
    // 0 it writes about 90 MB of silence a second, which a test stuck in its guard loop would
    // pile up in $TMPDIR.
    if (realTime) unsetenv("SDL_DISKAUDIODELAY");
    else setenv("SDL_DISKAUDIODELAY", "4", 1);
}

std::vector<float> PlayUntil(Music music, float endTime, std::chrono::microseconds poll)
{
    PlayMusicStream(music);
    return ContinueUntil(music, endTime, poll);
}

std::vector<float> ContinueUntil(Music music, float endTime, std::chrono::microseconds poll)
{
    std::vector<float> times;
    // Only a guard against a stream that never ends, far above any expected duration.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000 + (int)(4000 * endTime));
    while (std::chrono::steady_clock::now() < giveUp) {
        UpdateMusicStream(music);
        times.push_back(GetMusicTimePlayed(music));
        if (times.back() >= endTime) break;
        std::this_thread::sleep_for(poll);
    }
    return times;
}

std::vector<float> KeepReading(Music music, int reads, std::chrono::microseconds poll)
{
    std::vector<float> times;
    for (int i = 0; i < reads; i++) {
        std::this_thread::sleep_for(poll);
        UpdateMusicStream(music);
        times.push_back(GetMusicTimePlayed(music));
    }
    return times;
}

void MakeSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, (const sockaddr *)&address, sizeof address), 0) << strerror(errno);
    close(fd);
}
