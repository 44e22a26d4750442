// The program's own WAV reader (the Windows build's) against libsndfile on the same bytes: every
// file it reads decodes to the same floats, bit for bit, from the start and after a seek; every
// file Linux refuses it refuses with the same cause; what only libsndfile reads it refuses by
// name. The reader reads from memory here; Windows reads files (windows/wav_file_test.cpp).
#include "audio_fixtures.h"
#include "platform/audio/audio_internal.h"
#include "platform/audio/wav_reader.h"
#include "wav_cases.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

int64_t ReadString(void *user, void *buffer, int64_t count, int64_t offset)
{
    const std::string &bytes = *(const std::string *)user;
    if (offset < 0 || offset >= (int64_t)bytes.size()) return 0;
    const int64_t n = std::min(count, (int64_t)bytes.size() - offset);
    memcpy(buffer, bytes.data() + offset, (size_t)n);
    return n;
}

// The reader's verdict as OpenMusicFile gives it: its cause, or the shared checks' on what it read.
std::string ReaderCause(const std::string &bytes, WavReader *reader)
{
    char cause[128] = "";
    if (!OpenWavReader(reader, WavSource{ (void *)&bytes, ReadString, (int64_t)bytes.size() }, cause, (int)sizeof cause))
        return cause;
    return reader->frames < 1 ? "no audio frames" : "";
}

std::vector<float> ReadAll(WavReader *reader, int64_t chunkFrames)
{
    std::vector<float> samples;
    std::vector<float> chunk((size_t)(chunkFrames * reader->channels));
    for (;;) {
        const int64_t got = ReadWavFrames(reader, chunk.data(), chunkFrames);
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * reader->channels);
        if (got < chunkFrames) return samples;
    }
}

// Equal bit for bit; the first difference named.
::testing::AssertionResult SameSamples(const std::vector<float> &ours, const std::vector<float> &theirs)
{
    if (ours.size() != theirs.size())
        return ::testing::AssertionFailure() << ours.size() << " samples against libsndfile's " << theirs.size();
    for (size_t i = 0; i < ours.size(); i++) {
        if (memcmp(&ours[i], &theirs[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << ours[i] << " against " << theirs[i];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(WavReader, DecodesEveryGoodFileAsLibsndfileDoes)
{
    for (const WavCase &c : GoodWavCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        Decoded theirs;
        std::string theirCause;
        ASSERT_TRUE(DecodeWithLibsndfile(c.bytes, &theirs, &theirCause)) << theirCause;
        auto reader = std::make_unique<WavReader>();
        ASSERT_EQ(ReaderCause(c.bytes, reader.get()), "");
        EXPECT_EQ(reader->frames, theirs.frames);
        EXPECT_EQ(reader->sampleRate, theirs.sampleRate);
        EXPECT_EQ(reader->channels, theirs.channels);
        EXPECT_TRUE(SameSamples(ReadAll(reader.get(), 333), theirs.samples)) << "read in pieces of 333 frames";

        // From the middle on, as a seek reads.
        const int64_t middle = theirs.frames / 2;
        ASSERT_TRUE(SeekWavReader(reader.get(), middle));
        const std::vector<float> rest(theirs.samples.begin() + middle * theirs.channels, theirs.samples.end());
        EXPECT_TRUE(SameSamples(ReadAll(reader.get(), 4096), rest)) << "after a seek to frame " << middle;
        EXPECT_FALSE(SeekWavReader(reader.get(), theirs.frames + 1));
        EXPECT_FALSE(SeekWavReader(reader.get(), -1));
    }
}

using WavRefusals = AudioTest;

TEST_F(WavRefusals, EveryFileLinuxRefusesIsRefusedWithTheSameCause)
{
    for (const BadWavCase &c : BadWavCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("song.wav");
        WriteBytes(path, c.bytes);
        char why[128] = "";
        EXPECT_FALSE(CheckMusicFile(path.c_str(), why, (int)sizeof why)) << "Linux reads it";
        EXPECT_NE(strstr(why, c.cause.c_str()), nullptr) << "Linux: " << why;
        auto reader = std::make_unique<WavReader>();
        const std::string ours = ReaderCause(c.bytes, reader.get());
        EXPECT_NE(ours.find(c.cause), std::string::npos) << "ours: " << ours;
    }
}

TEST_F(WavRefusals, WhatOnlyLibsndfileReadsIsRefusedByName)
{
    for (const BadWavCase &c : LinuxOnlyWavCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = Path("song.wav");
        WriteBytes(path, c.bytes);
        char why[128] = "";
        EXPECT_TRUE(CheckMusicFile(path.c_str(), why, (int)sizeof why)) << "Linux: " << why;
        auto reader = std::make_unique<WavReader>();
        EXPECT_NE(ReaderCause(c.bytes, reader.get()).find(c.cause), std::string::npos) << ReaderCause(c.bytes, reader.get());
    }
}

// The fuzzer's seeds: whatever the reader takes, libsndfile takes and decodes alike.
TEST(WavReader, DecodesTheFuzzSeedsItTakesAsLibsndfileDoes)
{
    int taken = 0;
    for (const auto &entry : std::filesystem::directory_iterator(QUILLON_FUZZ_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto reader = std::make_unique<WavReader>();
        if (ReaderCause(bytes, reader.get()) != "") continue;
        taken++;
        Decoded theirs;
        std::string cause;
        ASSERT_TRUE(DecodeWithLibsndfile(bytes, &theirs, &cause)) << cause;
        EXPECT_EQ(reader->frames, theirs.frames);
        EXPECT_TRUE(SameSamples(ReadAll(reader.get(), 100), theirs.samples));
    }
    EXPECT_GE(taken, 8) << "the PCM and float seeds";
}
