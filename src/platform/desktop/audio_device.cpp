// The desktop's playback device: a PulseAudio stream where a sound server answers
// (audio_pulse.cpp), else SDL2's audio subsystem (the window code owns video). One device, float
// stereo, whose callback mixes the attached music streams (MixStream, shared). Without a device,
// or when it is lost mid-show, the streams fall back to the silent clock
// (platform/audio/music_stream.cpp). Tests and the fuzzer may open a fake device and mix by hand.
// Depends on SDL2, libpulse and, to mute ALSA's own error printing while SDL probes it, on
// libasound if SDL loaded it.
#include "platform/audio/audio_internal.h"
#include "platform/desktop/audio_pulse.h"
#include "platform/platform.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

struct AudioDevice {
    bool initialized;         // InitAudioDevice ran (with a device or silently)
    bool subsystem;           // SDL's audio subsystem is ours to quit
    SDL_AudioDeviceID id;     // 0: no device, the silent clock stands in
    bool fake;                // OpenFakeAudioDevice: an id with no SDL device behind it
    bool pulse;               // the PulseAudio output, an id with no SDL device behind it
    bool lost;                // gone mid-show; streams turn to the silent clock
    bool lossSimulated;
    int rate;
    int channels;
    uint32_t ringFrames;
};

static AudioDevice device;

//------------------------------------------------------------------------------------------------
// Callback (SDL's audio thread): no locks of ours, no allocation
//------------------------------------------------------------------------------------------------
static void MixStreams(float *out, uint32_t frames, uint64_t latencyFrames)
{
    MixAttachedStreams(out, frames, SDL_GetPerformanceCounter(), latencyFrames);
}

static void DeviceCallback(void *, Uint8 *stream, int len)
{
    std::memset(stream, 0, (size_t)len);  // float silence is all zero bits
    // SDL says nothing of what its output holds: the clock takes each buffer to play out until
    // the next.
    MixStreams((float *)stream, (uint32_t)len / (uint32_t)(sizeof(float) * (size_t)device.channels), 0);
}

//------------------------------------------------------------------------------------------------
// ALSA prints a page of configuration errors to stderr when there is no sound card. SDL reports
// the same failure through SDL_GetError, which goes to the log, so mute ALSA during the probe.
//------------------------------------------------------------------------------------------------
using AlsaErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);

static void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

static void MuteAlsa(bool mute)
{
    // RTLD_NOLOAD: only if SDL's ALSA driver already loaded the library.
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    SetHandler setHandler = (SetHandler)dlsym(alsa, "snd_lib_error_set_handler");
    if (setHandler) setHandler(mute ? IgnoreAlsaError : nullptr);  // null restores ALSA's own
    dlclose(alsa);
}

//------------------------------------------------------------------------------------------------
// Device
//------------------------------------------------------------------------------------------------
// A sound server, asked directly, reports what it holds; with SDL_AUDIODRIVER set, SDL's driver
// is what was asked for.
static bool OpenPulse(void)
{
    if (getenv("SDL_AUDIODRIVER") != nullptr) return false;
    char description[160];
    if (!OpenPulseOutput(AUDIO_DEVICE_RATE, AUDIO_DEVICE_CHANNELS, MixStreams, description, (int)sizeof description)) {
        TraceLog(LOG_INFO, "AUDIO: No sound server (%s); trying SDL's drivers", description);
        return false;
    }
    device.pulse = true;
    device.id = (SDL_AudioDeviceID)-2;
    device.rate = AUDIO_DEVICE_RATE;
    device.channels = AUDIO_DEVICE_CHANNELS;
    device.ringFrames = RingFramesFor(device.rate);
    TraceLog(LOG_INFO, "AUDIO: Device initialized: %d Hz, %d channels (%s)", device.rate, device.channels, description);
    return true;
}

void InitAudioDevice(void)
{
    if (device.initialized) {
        TraceLog(LOG_WARNING, "AUDIO: Device already initialized");
        return;
    }
    device = AudioDevice{};
    ForgetAttachedStreams();
    device.initialized = true;
    if (OpenPulse()) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        TraceLog(LOG_WARNING, "AUDIO: No audio subsystem (%s); playing silently", SDL_GetError());
        return;
    }
    device.subsystem = true;

    SDL_AudioSpec want{}, have{};
    want.freq = AUDIO_DEVICE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = AUDIO_DEVICE_CHANNELS;
    want.samples = AUDIO_DEVICE_BUFFER_FRAMES;
    want.callback = DeviceCallback;
    MuteAlsa(true);
    // Format and channels stay as asked (SDL converts); a native rate spares a second resampling.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    MuteAlsa(false);
    if (device.id == 0) {
        TraceLog(LOG_WARNING, "AUDIO: No playback device (%s); playing silently", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device.subsystem = false;
        return;
    }
    device.rate = have.freq;
    device.channels = have.channels;
    device.ringFrames = RingFramesFor(have.freq);
    SDL_PauseAudioDevice(device.id, 0);
    TraceLog(LOG_INFO, "AUDIO: Device initialized: %d Hz, %d channels, %d-frame buffer (%s)", device.rate,
             device.channels, (int)have.samples, SDL_GetCurrentAudioDriver());
}

void CloseAudioDevice(void)
{
    if (!device.initialized) return;
    const float latency = GetAudioOutputLatency();  // as last reported, for the log
    if (device.pulse) ClosePulseOutput();  // joins the loop's thread
    else if (device.id != 0 && !device.fake) SDL_CloseAudioDevice(device.id);  // joins the audio thread
    if (device.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const bool hadDevice = device.id != 0;
    device = AudioDevice{};
    ForgetAttachedStreams();
    ForgetReportedLatency();
    if (hadDevice) {
        TraceLog(LOG_INFO, "AUDIO: Device closed: output latency %.1f ms; the picture led by %.1f ms (%.1f drawing, %.1f a frame)",
                 (double)latency * 1000.0, PresentLeadSeconds() * 1000.0, MeasuredPresentLead().drawSeconds * 1000.0,
                 MeasuredPresentLead().periodSeconds * 1000.0);
    }
}

bool IsAudioDeviceReady(void) { return AudioDeviceOpen(); }

bool AudioDeviceOpen(void) { return device.id != 0 && !AudioDeviceLost(); }

bool AudioDeviceLost(void)
{
    if (device.lost || device.id == 0) return device.lost;
    // SDL keeps calling back into a removed device and reports it stopped; we never pause it.
    // The server reports its own failures, a lost device among them.
    const bool stopped = device.lossSimulated || (device.pulse && PulseOutputFailed()) ||
                         (!device.fake && !device.pulse && SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED);
    if (!stopped) return false;
    device.lost = true;
    TraceLog(LOG_WARNING, "AUDIO: Playback device lost; playing silently");
    return true;
}

void OpenFakeAudioDevice(int rate, int channels)
{
    device = AudioDevice{};
    ForgetAttachedStreams();
    device.initialized = true;
    device.fake = true;
    device.id = (SDL_AudioDeviceID)-1;
    device.rate = rate;
    device.channels = channels;
    device.ringFrames = RingFramesFor(rate);
    SetFakeAudioTime(0);
    ResetPresentLead();
}

void SimulateAudioDeviceLoss(void)
{
    if (device.pulse) StopPulseMixing();
    else if (device.id != 0 && !device.fake) SDL_PauseAudioDevice(device.id, 1);  // no more callbacks
    device.lossSimulated = true;
}

void LockAudioDevice(void)
{
    if (device.pulse) LockPulseOutput();
    else if (device.id != 0 && !device.fake) SDL_LockAudioDevice(device.id);
}

void UnlockAudioDevice(void)
{
    if (device.pulse) UnlockPulseOutput();
    else if (device.id != 0 && !device.fake) SDL_UnlockAudioDevice(device.id);
}

int AudioDeviceRate(void) { return device.rate; }
int AudioDeviceChannels(void) { return device.channels; }
uint32_t AudioRingFrames(void) { return device.ringFrames; }
