// The Windows build's converter of a file's rate and channels to the device's (the shared
// band-limited one, platform/audio/resampler.h), and the time source the shared music code reads
// (the performance counter).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/audio/audio_internal.h"
#include "platform/audio/resampler.h"

#include <new>

struct MusicConverter {
    // Owned by the wrapper: set once in NewMusicConverter, never null in a converter it returns,
    // and freed in FreeMusicConverter.
    Resampler *resampler;
};

// Returns null on failure and only then writes *cause, so a caller reads the cause only after a
// null result.
MusicConverter *NewMusicConverter(int channels, int rate, int deviceChannels, int deviceRate, const char **cause)
{
    Resampler *resampler = NewResampler(channels, rate, deviceChannels, deviceRate);
    MusicConverter *converter = resampler ? new (std::nothrow) MusicConverter{ resampler } : nullptr;
    if (!converter) {
        // Here the resampler was made but its wrapper was not; nothing else points to it, so it
        // would leak.
        if (resampler) FreeResampler(resampler);
        *cause = "out of memory";
    }
    return converter;
}

void FreeMusicConverter(MusicConverter *converter)
{
    // Reads through the pointer, so converter must not be null, and the resampler has to go before
    // the struct that holds it.
    FreeResampler(converter->resampler);
    delete converter;
}

bool ConverterPut(MusicConverter *converter, const float *samples, int frames)
{
    return ResamplerPut(converter->resampler, samples, frames);
}

int ConverterAvailable(MusicConverter *converter) { return ResamplerAvailable(converter->resampler); }

int ConverterGet(MusicConverter *converter, float *out, int frames)
{
    return ResamplerGet(converter->resampler, out, frames);
}

void ConverterClear(MusicConverter *converter) { ResamplerClear(converter->resampler); }

// Raw ticks, meaningful only over AudioCounterFrequency: at 10000000 ticks a second, a difference
// of 25000 is 2.5 ms.
uint64_t AudioCounter(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (uint64_t)now.QuadPart;
}

uint64_t AudioCounterFrequency(void)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (uint64_t)frequency.QuadPart;
}

// Coarser than AudioCounter, moving in steps of roughly 10 to 16 ms.
uint64_t AudioMilliseconds(void) { return GetTickCount64(); }
void AudioSleep(uint32_t milliseconds) { Sleep(milliseconds); }
