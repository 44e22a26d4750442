// Opening music files: what CheckMusicFile and LoadMusicStream refuse and why, and that a
// refused stream is inert. No device is opened here.
#include "audio_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace std::string_literals;

namespace {

// One row of the table: name serves as both the file name inside the test's directory and the
// trace label, so names must be unique and usable in a path.
struct BadFile {
    const char *name;
    // A plain function pointer, so a lambda given here can't capture anything; what it needs must
    // come through path.
    void (*make)(const std::string &path);
    const char *cause;  // expected in the reason given
};

// The WAV rows are built to be wrong in one field: nine channels of 16 bits make 18-byte frames,
// so 1800 bytes is a whole 100 frames and only the count can be refused. In "garbage header" the s
// suffix keeps the embedded zero bytes, and the 0xFF fill makes the two-byte channel field read
// 65535.
const BadFile BAD_FILES[] = {
    { "missing", [](const std::string &) {}, "No such file or directory" },
    { "directory", [](const std::string &p) { mkdir(p.c_str(), 0700); }, "is a directory" },
    { "fifo", [](const std::string &p) { mkfifo(p.c_str(), 0600); }, "not a regular file" },
    { "socket", MakeSocket, "not a regular file" },
    { "empty", [](const std::string &p) { WriteBytes(p, ""); }, "Format not recognised" },
    { "zeros", [](const std::string &p) { WriteBytes(p, std::string(44, '\0')); }, "Format not recognised" },
    { "text", [](const std::string &p) { WriteBytes(p, "this is not audio at all\n"); }, "Format not recognised" },
    { "garbage header", [](const std::string &p) { WriteBytes(p, "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"s + std::string(16, '\xff')); }, "unsupported channel count 65535" },
    { "zero channels", [](const std::string &p) { WriteWavHeader(p, 0, 44100, 400); }, "unsupported channel count 0" },
    { "nine channels", [](const std::string &p) { WriteWavHeader(p, 9, 44100, 1800); }, "unsupported channel count 9" },
    { "absurd rate", [](const std::string &p) { WriteWavHeader(p, 2, 1000000, 400); }, "unsupported sample rate 1000000" },
    { "zero rate", [](const std::string &p) { WriteWavHeader(p, 2, 0, 400); }, "unsupported sample rate 0" },
    { "no frames", [](const std::string &p) { WriteWavHeader(p, 2, 44100, 0); }, "no audio frames" },
};

}  // namespace

using MusicFileTest = AudioTest;

TEST_F(MusicFileTest, BadFilesAreRefusedWithTheirCauseAndLoadAsInertStreams)
{
    for (const BadFile &bad : BAD_FILES) {
        SCOPED_TRACE(bad.name);
        const std::string path = Path(bad.name);
        bad.make(path);

        // Preset to text that holds none of the causes, so a check that returns false without
        // giving a reason fails the search below.
        char why[128] = "untouched";
        EXPECT_FALSE(CheckMusicFile(path.c_str(), why, (int)sizeof why));
        EXPECT_NE(strstr(why, bad.cause), nullptr) << "why: " << why;

        testing::internal::CaptureStdout();
        Music music = LoadMusicStream(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        // Built from why, so loading must log the same reason the check gave, and comparing the
        // whole output rules out any second line.
        const std::string expected = "WARNING: FILEIO: [" + path + "] Music file could not be opened: " + why + "\n";
        EXPECT_EQ(log, expected);
        EXPECT_FALSE(IsMusicValid(music));
        EXPECT_EQ(music.ctxData, nullptr);

        // Every call on it does nothing; its time reads 0.
        music.looping = false;
        // Started before the time is read, so the 0 below can't be put down to a stream that was
        // never played.
        PlayMusicStream(music);
        UpdateMusicStream(music);
        EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
        EXPECT_EQ(GetMusicTimeLength(music), 0.0f);
        StopMusicStream(music);
        UnloadMusicStream(music);
    }
}

TEST_F(MusicFileTest, AGoodFileChecksCleanAndLoadsLooping)
{
    const std::string path = Path("tone.wav");
    // 2205 frames at 22050 Hz last 0.1 s; the highest sample, 2204 * 7 = 15428, fits in 16 bits.
    WriteWav(path, 22050, 1, 2205, [](int i, int) { return (int16_t)(i * 7); });

    // Not empty beforehand, so the check has to clear the buffer on success.
    char why[64] = "stale";
    EXPECT_TRUE(CheckMusicFile(path.c_str(), why, (int)sizeof why));
    EXPECT_STREQ(why, "");

    Music music = LoadMusicStream(path.c_str());  // no device: the silent clock
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_EQ(music.frameCount, 2205u);
    EXPECT_EQ(music.sampleRate, 22050u);
    EXPECT_EQ(music.channels, 1u);
    EXPECT_TRUE(music.looping);
    EXPECT_FLOAT_EQ(GetMusicTimeLength(music), 0.1f);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f) << "not started yet";
    UnloadMusicStream(music);
}
