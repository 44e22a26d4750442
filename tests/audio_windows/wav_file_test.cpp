// The Windows build's WAV files, under Wine: every fixture the Linux build wrote that libsndfile
// decodes, this build decodes to the same floats (the maker's checksum of libsndfile's); every
// bad one it refuses with the Linux build's cause, in the same log line. Then what only a
// Windows file system has: a folder, the NUL device, a UTF-8 name.
#include "../audio/sample_checksum.h"
#include "platform/audio/audio_internal.h"
#include "windows_fixtures.h"

#include <cstring>

namespace {

std::vector<float> DecodeAll(const char *path, MusicFile *file)
{
    std::vector<float> samples;
    std::vector<float> chunk(4096 * (size_t)MUSIC_MAX_CHANNELS);
    for (int64_t got; (got = ReadMusicFrames(file, chunk.data(), 4096)) > 0;)
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * file->channels);
    (void)path;
    return samples;
}

// The log line LoadMusicStream gives for a refusal, and that the stream is inert.
void ExpectRefusedStream(const std::string &path, const std::string &why)
{
    testing::internal::CaptureStdout();
    Music music = LoadMusicStream(path.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "WARNING: FILEIO: [" + path + "] Music file could not be opened: " + why + "\n");
    EXPECT_FALSE(IsMusicValid(music));
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
}

}  // namespace

TEST(WavFixtures, DecodeAsLibsndfileDecodesThemOrAreRefusedWithLinuxsCause)
{
    const std::vector<Fixture> fixtures = ReadFixtures(QUILLON_WAV_FIXTURES);
    ASSERT_GE(fixtures.size(), 40u) << "the Linux build's fixtures in " << QUILLON_WAV_FIXTURES;
    int good = 0, bad = 0;
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.name);
        char why[160] = "untouched";
        const bool playable = CheckMusicFile(f.file.c_str(), why, (int)sizeof why);
        if (!f.good) {
            bad++;
            EXPECT_FALSE(playable);
            EXPECT_NE(strstr(why, f.cause.c_str()), nullptr) << "why: " << why;
            ExpectRefusedStream(f.file, why);
            continue;
        }
        good++;
        ASSERT_TRUE(playable) << why;
        EXPECT_STREQ(why, "");
        MusicFile file;
        ASSERT_TRUE(OpenMusicFile(f.file.c_str(), &file, why, (int)sizeof why)) << why;
        EXPECT_EQ(file.frames, f.frames);
        EXPECT_EQ(file.sampleRate, f.sampleRate);
        EXPECT_EQ(file.channels, f.channels);
        EXPECT_EQ(SampleChecksum(DecodeAll(f.file.c_str(), &file)), f.checksum) << "the floats libsndfile decodes";
        CloseMusicFile(&file);
    }
    EXPECT_GE(good, 20);
    EXPECT_GE(bad, 20);
}

using WindowsFiles = WindowsAudioTest;

TEST_F(WindowsFiles, WhatIsNotAFileIsRefusedInLinuxsWords)
{
    std::filesystem::create_directory(dir / "folder.wav");
    struct Case { std::string path, cause; };
    const Case cases[] = {
        { Path("missing.wav"), "No such file or directory" },
        { Path("no folder/song.wav"), "No such file or directory" },
        { Path("folder.wav"), "is a directory" },
        { "NUL", "not a regular file" },
        { "\\\\.\\NUL", "not a regular file" },
        { "", "no file name" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        char why[160] = "untouched";
        EXPECT_FALSE(CheckMusicFile(c.path.c_str(), why, (int)sizeof why));
        EXPECT_EQ(std::string(why), c.cause);
        ExpectRefusedStream(c.path, why);
    }
}

TEST_F(WindowsFiles, AUtf8NameOpensAndPlays)
{
    const std::string path = Path("S\xC3\xA4ng \xE2\x99\xAA \xE6\x9B\xB2.wav");  // "Säng ♪ 曲.wav"
    WriteWav16(path, 22050, 1, 2205, [](int i, int) { return (int16_t)(i * 7); });
    char why[160] = "untouched";
    EXPECT_TRUE(CheckMusicFile(path.c_str(), why, (int)sizeof why)) << why;
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_EQ(music.frameCount, 2205u);
    EXPECT_FLOAT_EQ(GetMusicTimeLength(music), 0.1f);
    UnloadMusicStream(music);
}

TEST_F(WindowsFiles, ANameThatIsNotUtf8IsRefused)
{
    char why[160] = "untouched";
    EXPECT_FALSE(CheckMusicFile("song\xFF.wav", why, (int)sizeof why));
    EXPECT_STREQ(why, "not a UTF-8 file name");
}
