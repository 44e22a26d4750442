// Fuzz target: the input as song.wav, opened the way the show opens it (CheckMusicFile, then
// LoadMusicStream) and played on a fake device for up to three seconds of stream, the test
// acting as the device callback. Besides crashes it stops on a broken promise: time outside the
// track or going back, a check and a load that disagree. Built for
// libFuzzer (QUILLON_FUZZ=ON) or linked with replay_main.cpp to run saved inputs.
#include "platform/audio/audio_internal.h"
#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static const int DEVICE_RATE = 44100, BUFFER_FRAMES = 1024;
static const int CALLBACKS = 3 * DEVICE_RATE / BUFFER_FRAMES;

static int memoryFile = -1;
static char path[64];
static float output[2 * BUFFER_FRAMES];

static void Require(bool holds, const char *promise)
{
    if (holds) return;
    fprintf(stderr, "wav fuzz: broken: %s\n", promise);
    abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The show's log lines would drown the fuzzer's.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    OpenFakeAudioDevice(DEVICE_RATE, 2);
    // A file in memory, opened by path like song.wav and seen as a regular file.
    memoryFile = memfd_create("song.wav", MFD_CLOEXEC);
    snprintf(path, sizeof path, "/proc/self/fd/%d", memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Require(memoryFile >= 0, "a memory file to write the input to");
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data, size, 0) != (ssize_t)size) return 0;

    char why[256] = "untouched";
    const bool playable = CheckMusicFile(path, why, (int)sizeof why);
    Require(playable == (why[0] == '\0'), "a cause exactly when refused");
    Music music = LoadMusicStream(path);
    Require(playable == IsMusicValid(music), "CheckMusicFile and LoadMusicStream agree");
    if (!IsMusicValid(music)) return 0;
    Require(music.channels >= 1 && music.channels <= MUSIC_MAX_CHANNELS, "a channel count in range");
    Require(music.sampleRate >= 1 && music.sampleRate <= MUSIC_MAX_RATE, "a sample rate in range");
    const float length = GetMusicTimeLength(music);
    Require(length > 0.0f, "a track with a length");

    music.looping = size > 0 && (data[size - 1] & 1);  // both ways, decided by the input
    PlayMusicStream(music);
    const MusicContext *context = (const MusicContext *)music.ctxData;
    float last = 0.0f;
    for (int i = 0; i < CALLBACKS; i++) {
        UpdateMusicStream(music);
        for (float &sample : output) sample = 0.0f;
        MixStream((MusicContext *)music.ctxData, output, BUFFER_FRAMES, AudioCounter());
        const float t = GetMusicTimePlayed(music);
        Require(t >= 0.0f && t <= length, "time within the track");
        Require(music.looping || t >= last, "time never going back");
        last = t;
        // A looping track ends too when its decoder cannot seek back (GSM 6.10 cannot).
        if (context->state.load() == MUSIC_ENDED) {
            Require((float)context->endSeconds <= length, "an end within the track");
            break;
        }
    }
    StopMusicStream(music);
    Require(GetMusicTimePlayed(music) == 0.0f, "a stopped track at 0");
    UnloadMusicStream(music);
    return 0;
}
