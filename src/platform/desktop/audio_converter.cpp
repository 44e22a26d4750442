// The desktop's converter of a file's rate and channels to the device's (SDL_AudioStream), and
// the time source the shared music code reads (SDL's performance counter). Depends on SDL2.
#include "platform/audio/audio_internal.h"

#include <SDL.h>

#include <new>

struct MusicConverter {
    // Owned: made in NewMusicConverter, released in FreeMusicConverter.
    SDL_AudioStream *stream;
    int frameBytes;  // of the device's frames, which come out
    int inFrameBytes;
};

// Null on failure, with `cause` set; on success `cause` is left untouched. An SDL cause is SDL's
// own buffer, which a later SDL error may overwrite.
MusicConverter *NewMusicConverter(int channels, int rate, int deviceChannels, int deviceRate, const char **cause)
{
    SDL_AudioStream *stream =
        SDL_NewAudioStream(AUDIO_F32SYS, (Uint8)channels, rate, AUDIO_F32SYS, (Uint8)deviceChannels, deviceRate);
    if (!stream) {
        *cause = SDL_GetError();
        return nullptr;
    }
    MusicConverter *converter = new (std::nothrow) MusicConverter{ stream, deviceChannels * (int)sizeof(float),
                                                                   channels * (int)sizeof(float) };
    // Nothing else holds the stream yet, so it is freed here; the return below then hands back the
    // null.
    if (!converter) {
        SDL_FreeAudioStream(stream);
        *cause = "out of memory";
    }
    return converter;
}

// Reads the stream through the pointer, so the converter must not be null.
void FreeMusicConverter(MusicConverter *converter)
{
    SDL_FreeAudioStream(converter->stream);
    delete converter;
}

bool ConverterPut(MusicConverter *converter, const float *samples, int frames)
{
    return SDL_AudioStreamPut(converter->stream, samples, frames * converter->inFrameBytes) == 0;
}

// Rounds down to whole device frames: with stereo floats at 8 bytes a frame, 4100 bytes ready
// count as 512 frames.
int ConverterAvailable(MusicConverter *converter)
{
    return SDL_AudioStreamAvailable(converter->stream) / converter->frameBytes;
}

// -1 is an SDL error, while 0 means no whole frame came out; `out` needs room for `frames` device
// frames.
int ConverterGet(MusicConverter *converter, float *out, int frames)
{
    const int got = SDL_AudioStreamGet(converter->stream, out, frames * converter->frameBytes);
    return got < 0 ? -1 : got / converter->frameBytes;
}

void ConverterClear(MusicConverter *converter) { SDL_AudioStreamClear(converter->stream); }

// Ticks of the counter DeviceCallback's mixing also passes on, to be divided by
// AudioCounterFrequency for seconds.
uint64_t AudioCounter(void) { return SDL_GetPerformanceCounter(); }
uint64_t AudioCounterFrequency(void) { return SDL_GetPerformanceFrequency(); }
uint64_t AudioMilliseconds(void) { return SDL_GetTicks64(); }
void AudioSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }
