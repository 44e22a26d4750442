// Fixture helpers of the Windows build's audio tests.
#include "windows_fixtures.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// Builds and reads the audio tests' files and polls a playing track. Names stay UTF-8 strings
// until a file is opened, then go through char8_t here, because a path made from plain char on
// Windows would be read in the narrow code page. WAVs are put together in memory and written in
// one go.
std::filesystem::path FromUtf8(const std::string &name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void WindowsAudioTest::SetUp()
{
    std::random_device random;
    dir = std::filesystem::temp_directory_path() / ("quillon-audio-" + std::to_string(random()));
    // create_directories returns false for a folder that already exists, so a name drawn twice
    // fails the test instead of sharing files.
    ASSERT_TRUE(std::filesystem::create_directories(dir)) << Utf8(dir);
}

void WindowsAudioTest::TearDown()
{
    // With an error code remove_all does not throw, so a file still held open leaves the folder
    // behind without failing the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Lowest byte first, as RIFF stores numbers: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
static void Put(std::string &bytes, int64_t value, int size)
{
    for (int i = 0; i < size; i++) bytes.push_back((char)((value >> (8 * i)) & 0xFF));
}

void WriteWav16(const std::string &path, int rate, int channels, int frames,
                const std::function<int16_t(int frame, int channel)> &sample)
{
    const int64_t dataBytes = (int64_t)frames * channels * 2;
    std::string bytes = "RIFF";
    // Counts what follows this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
    // then the samples.
    Put(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    Put(bytes, 16, 4);
    Put(bytes, 1, 2);
    Put(bytes, channels, 2);
    Put(bytes, rate, 4);
    Put(bytes, (int64_t)rate * channels * 2, 4);
    Put(bytes, channels * 2, 2);
    Put(bytes, 16, 2);
    bytes += "data";
    Put(bytes, dataBytes, 4);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) Put(bytes, sample(i, c), 2);
    std::ofstream out(FromUtf8(path), std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

// A manifest that can't be opened gives an empty list, so callers check the size; a line with too
// few fields throws from at().
std::vector<Fixture> ReadFixtures(const std::string &directory)
{
    std::vector<Fixture> fixtures;
    std::ifstream manifest(FromUtf8(directory) / "manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        Fixture f;
        f.good = fields.at(0) == "good";
        f.file = directory + "/" + fields.at(1);
        if (f.good) {
            f.frames = std::stoll(fields.at(2));
            f.sampleRate = std::stoi(fields.at(3));
            f.channels = std::stoi(fields.at(4));
            f.checksum = std::stoull(fields.at(5));
            f.name = fields.at(6);
        } else {
            f.cause = fields.at(2);
            f.name = fields.at(3);
        }
        fixtures.push_back(f);
    }
    return fixtures;
}

// Reads before it checks, so the last time is the one that reached endTime, or falls short of it
// when the guard ran out.
std::vector<float> PlayUntil(Music music, float endTime, int pollMs, double guardSeconds)
{
    std::vector<float> times;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        UpdateMusicStream(music);
        times.push_back(GetMusicTimePlayed(music));
        if (times.back() >= endTime) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return times;
}
