// Playback through SDL's disk driver: it writes every float the callback produced, so the file
// shows exactly what was played. The device runs at 44.1 kHz stereo, far faster than real time
// except where a test watches the clock move.
#include "audio_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

const int DEVICE_RATE = 44100;

class DiskPlayback : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        output = Path("device.f32");
        UseDiskDriver(output, false);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    // Reopens the device on a fresh output file.
    void Reopen(bool realTime)
    {
        CloseAudioDevice();
        UseDiskDriver(output, realTime);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override
    {
        CloseAudioDevice();
        AudioTest::TearDown();
    }
    // Closes the device (flushing the driver's file) and returns what it played.
    std::vector<float> Played()
    {
        CloseAudioDevice();
        return ReadFloats(output);
    }
    Music LoadRamp(int frames);
    std::string output;
};

// Distinct, never-zero values so the music stands out from the silence around it.
int16_t Ramp(int frame, int channel)
{
    return channel == 0 ? (int16_t)(1000 + frame * 13 % 30000) : (int16_t)-(1000 + frame * 29 % 30000);
}

// First and one past the last stereo frame holding any sound.
struct Span { size_t first, end; };
Span SoundSpan(const std::vector<float> &out)
{
    const size_t frames = out.size() / 2;
    size_t first = 0, end = frames;
    while (first < frames && out[2 * first] == 0.0f && out[2 * first + 1] == 0.0f) first++;
    while (end > first && out[2 * end - 2] == 0.0f && out[2 * end - 1] == 0.0f) end--;
    return Span{ first, end };
}

// Samples of out from `at` that differ by more than one 16-bit step from the ramp from file frame
// `first` on, `frames` long.
int RampMismatchesFrom(const std::vector<float> &out, size_t at, int first, int frames)
{
    int mismatches = 0;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < 2; c++)
            if (std::fabs(out[2 * (at + (size_t)i) + (size_t)c] - Ramp(first + i, c) / 32768.0f) > 1.0f / 32768.0f) mismatches++;
    return mismatches;
}

}  // namespace

TEST_F(DiskPlayback, PlaysOnceToTheLastSampleWithAClockThatEndsOnTheLength)
{
    ASSERT_NO_FATAL_FAILURE(Reopen(true));  // so the clock is seen on its way, even on a busy machine
    const int FRAMES = 13230;  // 0.3 s
    const std::string path = Path("ramp.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    const float length = GetMusicTimeLength(music);

    const std::vector<float> times = PlayUntil(music, length, 100us);
    ASSERT_EQ(times.back(), length);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the clock went back";
    const auto between = std::count_if(times.begin(), times.end(), [&](float t) { return t > 0.0f && t < length; });
    EXPECT_GE(between, 3) << "the clock jumped instead of advancing";
    for (float t : KeepReading(music, 20, 1ms)) EXPECT_EQ(t, length) << "after the end";
    UnloadMusicStream(music);

    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    ASSERT_EQ(sound.end - sound.first, (size_t)FRAMES) << "played once, no frame missing or repeated";
    EXPECT_EQ(RampMismatchesFrom(out, sound.first, 0, FRAMES), 0);
}

// Rising crossings of level per second of out's left channel over [first, end); a crossing
// counts only after the signal has been well below, so coding noise cannot count twice.
double CrossingsPerSecond(const std::vector<float> &out, size_t first, size_t end, float level)
{
    int crossings = 0;
    bool armed = false;
    for (size_t i = first; i < end; i++) {
        if (out[2 * i] < level - 0.05f) armed = true;
        else if (armed && out[2 * i] >= level) {
            crossings++;
            armed = false;
        }
    }
    return crossings / ((double)(end - first) / DEVICE_RATE);
}

TEST_F(DiskPlayback, EveryDecodableFormatPlaysAtTheRightSpeed)
{
    struct Case { const char *name; int format, rate, channels, frames; };
    const Case cases[] = {
        { "8-bit PCM", SF_FORMAT_PCM_U8, 22050, 1, 5513 },
        { "16-bit PCM", SF_FORMAT_PCM_16, 48000, 2, 12000 },
        { "24-bit PCM", SF_FORMAT_PCM_24, 96000, 1, 24000 },
        { "32-bit PCM", SF_FORMAT_PCM_32, 32000, 2, 8000 },
        { "32-bit float", SF_FORMAT_FLOAT, 44100, 2, 11025 },
        { "64-bit float", SF_FORMAT_DOUBLE, 88200, 1, 22050 },
        { "mu-law", SF_FORMAT_ULAW, 22050, 2, 5513 },
        { "A-law", SF_FORMAT_ALAW, 44100, 1, 11025 },
        { "IMA ADPCM", SF_FORMAT_IMA_ADPCM, 44100, 2, 11025 },
        { "IMA ADPCM", SF_FORMAT_IMA_ADPCM, 22050, 1, 5513 },
    };
    const double TONE = 441.0;
    const float OFFSET = 8000.0f / 32768.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.rate << " Hz, " << c.channels << " channels");
        const std::string path = Path("tone.wav");
        // A quarter second of a 441 Hz tone above a constant offset, so it never touches zero.
        WriteWav(path, c.rate, c.channels, c.frames, [&](int i, int) {
            return (int16_t)(8000 + 6000 * std::sin(2.0 * M_PI * TONE * i / c.rate));
        }, c.format);
        Music music = LoadMusicStream(path.c_str());
        ASSERT_TRUE(IsMusicValid(music));
        music.looping = false;
        // ADPCM rounds up to whole blocks (at most 2,041 frames here), the rest plays exactly.
        const bool blocks = c.format == SF_FORMAT_IMA_ADPCM;
        EXPECT_GE(music.frameCount, (unsigned)c.frames);
        EXPECT_LE(music.frameCount, (unsigned)c.frames + (blocks ? 2041u : 0u));
        const float length = GetMusicTimeLength(music);
        EXPECT_FLOAT_EQ(length, (float)music.frameCount / (float)c.rate);
        const std::vector<float> times = PlayUntil(music, length, 100us);
        EXPECT_EQ(times.back(), length);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        UnloadMusicStream(music);

        const std::vector<float> out = Played();
        const Span sound = SoundSpan(out);
        // The tone lasts as long as written; the padding of the last ADPCM block may trail it.
        const double toneFrames = (double)c.frames * DEVICE_RATE / c.rate;
        const double fileFrames = (double)music.frameCount * DEVICE_RATE / c.rate;
        const double slack = 0.002 * fileFrames + 16;
        EXPECT_GE((double)(sound.end - sound.first), toneFrames - slack);
        EXPECT_LE((double)(sound.end - sound.first), fileFrames + slack);
        const size_t margin = 256, toneEnd = sound.first + (size_t)toneFrames;
        EXPECT_NEAR(CrossingsPerSecond(out, sound.first + margin, toneEnd - margin, OFFSET), TONE, 0.02 * TONE)
            << "the pitch";
        if (c.channels == 1) {
            EXPECT_EQ(out[2 * (sound.first + margin)], out[2 * (sound.first + margin) + 1]) << "mono on both sides";
        }

        ASSERT_NO_FATAL_FAILURE(Reopen(false));  // a fresh output file for the next case
    }
}

TEST_F(DiskPlayback, TheMusicEndsWhereTheDataEnds)
{
    const int FRAMES = 3 * DEVICE_RATE, KEPT = 2 * DEVICE_RATE;  // 16-bit stereo: 4 bytes a frame
    enum Cut { BEFORE_PLAYING, WHILE_PLAYING, IN_THE_HEADER };
    struct Case { const char *name; Cut cut; const char *warning; };
    const Case cases[] = {
        { "truncated before playing", BEFORE_PLAYING, "Music data ends at 2.00 s of 3.00 s" },
        // The ring holds about 1.5 s, so at 0.1 s the decoder has not reached the cut yet.
        { "truncated while playing", WHILE_PLAYING, "Music data ends at 2.00 s of 3.00 s" },
        { "data chunk claims more than the file holds", IN_THE_HEADER, "Data chunk claims 529200 bytes, the file holds 352800" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("cut.wav");
        WriteWav(path, DEVICE_RATE, 2, c.cut == IN_THE_HEADER ? KEPT : FRAMES, Ramp);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        const off_t keptSize = info.st_size - (c.cut == IN_THE_HEADER ? 0 : (FRAMES - KEPT) * 4);
        if (c.cut == IN_THE_HEADER) {
            std::string bytes(44, '\0');  // the data chunk's size is its last field
            FILE *file = fopen(path.c_str(), "r+b");
            ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), file), bytes.size());
            ASSERT_EQ(bytes.substr(36, 4), "data");
            const uint32_t claimed = (uint32_t)FRAMES * 4;
            fseek(file, 40, SEEK_SET);
            fwrite(&claimed, 4, 1, file);  // little-endian, as the machine
            fclose(file);
        }

        testing::internal::CaptureStdout();
        Music music = LoadMusicStream(path.c_str());
        ASSERT_TRUE(IsMusicValid(music));
        music.looping = false;
        if (c.cut == BEFORE_PLAYING) {
            ASSERT_EQ(truncate(path.c_str(), keptSize), 0);
        }
        std::vector<float> times = PlayUntil(music, c.cut == WHILE_PLAYING ? 0.1f : 2.0f, 100us);
        if (c.cut == WHILE_PLAYING) {
            ASSERT_LT(times.back(), 0.5f);
            ASSERT_EQ(truncate(path.c_str(), keptSize), 0);
            const std::vector<float> rest = ContinueUntil(music, 2.0f, 100us);
            times.insert(times.end(), rest.begin(), rest.end());
        }
        EXPECT_EQ(times.back(), 2.0f);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        for (float t : KeepReading(music, 20, 1ms)) EXPECT_EQ(t, 2.0f) << "holds where the data ended";
        UnloadMusicStream(music);
        const std::string log = testing::internal::GetCapturedStdout();
        const std::string warning = "WARNING: FILEIO: [" + path + "] " + c.warning;
        EXPECT_NE(log.find(warning), std::string::npos) << log;
        EXPECT_EQ(log.find("WARNING: "), log.rfind("WARNING: ")) << "one warning: " << log;

        const std::vector<float> out = Played();
        const Span sound = SoundSpan(out);
        ASSERT_EQ(sound.end - sound.first, (size_t)KEPT);
        EXPECT_EQ(RampMismatchesFrom(out, sound.first, 0, KEPT), 0);
        ASSERT_NO_FATAL_FAILURE(Reopen(false));
    }
}

TEST_F(DiskPlayback, LoopingRestartsAtTheEndWithoutAGap)
{
    const int FRAMES = 4410;  // 0.1 s
    const std::string path = Path("loop.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    ASSERT_TRUE(music.looping);
    const float length = GetMusicTimeLength(music);

    PlayMusicStream(music);
    int wraps = 0;
    float last = 0.0f;
    for (int i = 0; i < 20000 && wraps < 2; i++) {
        UpdateMusicStream(music);
        const float t = GetMusicTimePlayed(music);
        ASSERT_LT(t, length);
        if (t < last) wraps++;
        last = t;
        std::this_thread::sleep_for(50us);
    }
    EXPECT_EQ(wraps, 2);
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f) << "stopped and rewound";
    UnloadMusicStream(music);

    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    // Two wraps seen: two whole passes, back to back, and part of a third.
    ASSERT_GT(sound.end - sound.first, (size_t)(2 * FRAMES));
    for (int pass = 0; pass < 2; pass++)
        EXPECT_EQ(RampMismatchesFrom(out, sound.first + (size_t)(pass * FRAMES), 0, FRAMES), 0) << "pass " << pass;
}

TEST_F(DiskPlayback, StopRewindsAndPlayStartsAgainFromTheTop)
{
    const int FRAMES = 8820;  // 0.2 s
    const std::string path = Path("again.wav");
    WriteWav(path, DEVICE_RATE, 2, FRAMES, Ramp);
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    const float length = GetMusicTimeLength(music);

    ASSERT_EQ(PlayUntil(music, length, 100us).back(), length);
    StopMusicStream(music);
    EXPECT_EQ(GetMusicTimePlayed(music), 0.0f);
    const std::vector<float> again = PlayUntil(music, length, 100us);
    EXPECT_EQ(again.back(), length);
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
    UnloadMusicStream(music);

    // Two whole copies: the replay started at the first frame.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    EXPECT_EQ(RampMismatchesFrom(out, sound.first, 0, FRAMES), 0);
    EXPECT_EQ(RampMismatchesFrom(out, sound.end - (size_t)FRAMES, 0, FRAMES), 0);
}

//------------------------------------------------------------------------------------------------
// Seek, pause and volume: what the device is handed afterwards, to the sample
//------------------------------------------------------------------------------------------------
namespace {

// The frames of out that follow silence (the paused or muted gap) from `from` on: where the
// sound resumes after the first gap of at least minGap zero frames.
size_t SoundAfterGap(const std::vector<float> &out, size_t from, size_t minGap)
{
    const size_t frames = out.size() / 2;
    size_t zeros = 0;
    for (size_t i = from; i < frames; i++) {
        const bool silent = out[2 * i] == 0.0f && out[2 * i + 1] == 0.0f;
        if (silent) zeros++;
        else if (zeros >= minGap) return i;
        else zeros = 0;
    }
    return frames;
}


}  // namespace

// The ramp as a WAV at the device's rate, loaded to play once.
Music DiskPlayback::LoadRamp(int frames)
{
    const std::string path = Path("ramp.wav");
    WriteWav(path, DEVICE_RATE, 2, frames, Ramp);
    Music music = LoadMusicStream(path.c_str());
    music.looping = false;
    return music;
}

TEST_F(DiskPlayback, ASeekPlaysTheSongOnFromItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(Reopen(true));
    const int FRAMES = 88200;  // 2 s
    Music music = LoadRamp(FRAMES);
    ASSERT_TRUE(IsMusicValid(music));
    PlayUntil(music, 0.2f, 500us);
    SeekMusicStream(music, 1.5f);
    EXPECT_GE(GetMusicTimePlayed(music), 1.5f);
    const std::vector<float> times = ContinueUntil(music, GetMusicTimeLength(music), 500us);
    EXPECT_EQ(times.back(), GetMusicTimeLength(music));
    UnloadMusicStream(music);

    // The ramp from the start, then with no gap the ramp from the seek's frame to the end.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    size_t jump = sound.first;
    while (jump < sound.end && RampMismatchesFrom(out, jump, (int)(jump - sound.first), 1) == 0) jump++;
    ASSERT_GT(jump - sound.first, (size_t)(0.2 * DEVICE_RATE));
    const int target = 66150;  // 1.5 s
    ASSERT_EQ(sound.end - jump, (size_t)(FRAMES - target)) << "the rest of the song after the target, once";
    EXPECT_EQ(RampMismatchesFrom(out, jump, target, FRAMES - target), 0);
}

// The driver at six times real time takes a buffer every 4 ms, and refilling the ring after a
// seek takes longer than that when the song must be resampled: a seek that let the device mix
// while the new position was still being decoded would leave gaps at these landings.
TEST_F(DiskPlayback, SeeksWhilePlayingJoinTheirLandingsWithoutSilence)
{
    const int RATE = 48000, FRAMES = 10 * RATE;
    const std::string path = Path("tone.wav");
    // A 441 Hz tone above a constant offset, so it never touches zero.
    WriteWav(path, RATE, 2, FRAMES, [](int i, int) { return (int16_t)(8000 + 6000 * std::sin(2.0 * M_PI * 441.0 * i / RATE)); });
    Music music = LoadMusicStream(path.c_str());
    ASSERT_TRUE(IsMusicValid(music));
    music.looping = false;
    PlayUntil(music, 0.2f, 200us);
    const int SEEKS = 48;
    for (int seek = 0; seek < SEEKS; seek++) {
        const float target = 0.5f + (float)(seek * 37 % 80) / 10.0f;
        SeekMusicStream(music, target);
        ContinueUntil(music, target + 0.1f, 200us);
    }
    UnloadMusicStream(music);

    // A silent frame between the first sound and the last is a gap.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    ASSERT_GT(sound.end - sound.first, (size_t)(SEEKS * 0.1 * DEVICE_RATE));
    size_t silent = 0;
    for (size_t i = sound.first; i < sound.end; i++) silent += out[2 * i] == 0.0f && out[2 * i + 1] == 0.0f;
    EXPECT_EQ(silent, 0u);
}

TEST_F(DiskPlayback, PauseHoldsThePositionToTheSampleAndPlaysOnFromThere)
{
    ASSERT_NO_FATAL_FAILURE(Reopen(true));
    const int FRAMES = 44100;  // 1 s
    Music music = LoadRamp(FRAMES);
    ASSERT_TRUE(IsMusicValid(music));
    PlayUntil(music, 0.3f, 500us);
    PauseMusicStream(music);
    const float held = GetMusicTimePlayed(music);
    for (float t : KeepReading(music, 20, 5ms)) ASSERT_EQ(t, held) << "the clock moved while paused";
    SeekMusicStream(music, 0.5f);  // a paused stream moves its mark only
    EXPECT_EQ(GetMusicTimePlayed(music), 0.5f);
    for (float t : KeepReading(music, 10, 5ms)) ASSERT_EQ(t, 0.5f) << "a seek while paused started playing";
    ResumeMusicStream(music);
    const std::vector<float> times = ContinueUntil(music, GetMusicTimeLength(music), 500us);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times.front(), 0.5f);
    UnloadMusicStream(music);

    // The ramp from the start up to at least where it was held, silence while paused, then the
    // ramp from exactly the mark to the end.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    const size_t resumed = SoundAfterGap(out, sound.first, DEVICE_RATE / 20);
    ASSERT_LT(resumed, sound.end);
    size_t before = sound.first;
    while (before < resumed && (out[2 * before] != 0.0f || out[2 * before + 1] != 0.0f)) before++;
    EXPECT_GE((int)(before - sound.first), (int)std::lround(held * DEVICE_RATE)) << "frames before the pause were skipped";
    EXPECT_EQ(RampMismatchesFrom(out, sound.first, 0, (int)(before - sound.first)), 0);
    const int mark = 22050;
    ASSERT_EQ(sound.end - resumed, (size_t)(FRAMES - mark));
    EXPECT_EQ(RampMismatchesFrom(out, resumed, mark, FRAMES - mark), 0);
}

TEST_F(DiskPlayback, MutedMusicKeepsItsClockAndComesBackInPlace)
{
    ASSERT_NO_FATAL_FAILURE(Reopen(true));
    const int FRAMES = 44100;
    Music music = LoadRamp(FRAMES);
    ASSERT_TRUE(IsMusicValid(music));
    PlayUntil(music, 0.2f, 500us);
    SetMusicVolume(music, 0.0f);
    const std::vector<float> muted = ContinueUntil(music, 0.6f, 500us);
    EXPECT_GE(muted.back(), 0.6f) << "the clock stopped with the sound";
    SetMusicVolume(music, 1.0f);
    ContinueUntil(music, GetMusicTimeLength(music), 500us);
    UnloadMusicStream(music);

    // Every frame played once, in place: the ramp or, while muted, silence.
    const std::vector<float> out = Played();
    const Span sound = SoundSpan(out);
    ASSERT_EQ(sound.end - sound.first, (size_t)FRAMES);
    int silent = 0, wrong = 0;
    for (int i = 0; i < FRAMES; i++) {
        const size_t at = sound.first + (size_t)i;
        if (out[2 * at] == 0.0f && out[2 * at + 1] == 0.0f) silent++;
        else wrong += RampMismatchesFrom(out, at, i, 1);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(silent, DEVICE_RATE / 5) << "muting left the sound on";
}
