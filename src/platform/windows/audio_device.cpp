// The Windows build's playback device: WASAPI in shared mode, event-driven, on a render thread
// of its own that does all the COM work (it initialises COM, opens the default output, renders,
// and releases everything when CloseAudioDevice stops it). The thread mixes the attached music
// streams (MixStream, shared) into the float buffer WASAPI hands it, and tells each stream what
// the output still holds, from IAudioClock's position heard at its performance-counter time.
// No device, or a failure of any call (a device unplugged: AUDCLNT_E_DEVICE_INVALIDATED), and
// the streams carry on with the silent clock, as on Linux, with the same log lines.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include "platform/audio/audio_internal.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstring>

constexpr REFERENCE_TIME DEVICE_BUFFER_HNS = 400000;  // 40 ms asked of the shared-mode buffer
constexpr DWORD DEVICE_START_WAIT_MS = 10000;         // for the thread to open the device
constexpr DWORD DEVICE_EVENT_WAIT_MS = 2000;          // no buffer event this long: ask anyway
constexpr int64_t HNS_PER_SECOND = 10000000;

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, here rather than through ksmedia.h's GUID definitions.
static const GUID SUBTYPE_FLOAT = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

// The render thread's own: created, used and released there.
struct Wasapi {
    IMMDeviceEnumerator *enumerator;
    IMMDevice *endpoint;
    IAudioClient *client;
    IAudioRenderClient *render;
    IAudioClock *clock;
    HANDLE bufferEvent;
    UINT64 clockFrequency;
    UINT32 bufferFrames;
    uint64_t framesWritten;  // silence included
};

struct AudioDevice {
    bool initialized;   // InitAudioDevice ran (with a device or silently)
    bool open;          // a device, real or fake, is taking frames
    bool fake;          // OpenFakeAudioDevice: no thread, the tests mix
    std::atomic<bool> lost;  // the thread stopped on a failure, or a loss was simulated
    bool lossLogged;
    int rate;
    int channels;
    uint32_t ringFrames;
    SRWLOCK lock;       // held by the thread while it mixes
    HANDLE thread;
    HANDLE stopEvent;
    HANDLE readyEvent;  // the thread has opened the device or given up
    // Written by the thread before readyEvent.
    bool subsystem;     // COM and the device enumerator were there
    char cause[96];     // why there is no device
    uint32_t bufferFrames;
};

static AudioDevice device;

static void Describe(HRESULT result, const char *what)
{
    const char *name = nullptr;
    switch (result) {
    case E_NOTFOUND: name = "no output endpoint"; break;
    case AUDCLNT_E_DEVICE_INVALIDATED: name = "device invalidated"; break;
    case AUDCLNT_E_SERVICE_NOT_RUNNING: name = "audio service not running"; break;
    case AUDCLNT_E_UNSUPPORTED_FORMAT: name = "format not supported"; break;
    case AUDCLNT_E_DEVICE_IN_USE: name = "device in use"; break;
    case E_ACCESSDENIED: name = "access denied"; break;
    case REGDB_E_CLASSNOTREG: name = "no audio driver"; break;  // Wine with its drivers all off
    default: break;
    }
    if (name) snprintf(device.cause, sizeof device.cause, "%s: %s", what, name);
    else snprintf(device.cause, sizeof device.cause, "%s: error 0x%08lX", what, (unsigned long)result);
}

template <typename T> static void Release(T *&object)
{
    if (object) object->Release();
    object = nullptr;
}

static void CloseWasapi(Wasapi &w)
{
    if (w.client) w.client->Stop();
    Release(w.clock);
    Release(w.render);
    Release(w.client);
    Release(w.endpoint);
    Release(w.enumerator);
    if (w.bufferEvent) CloseHandle(w.bufferEvent);
    w.bufferEvent = nullptr;
}

// 32-bit float at the mix format's rate and channels: what the shared mixer writes.
static WAVEFORMATEXTENSIBLE FloatFormat(const WAVEFORMATEX *mix)
{
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = mix->nChannels;
    format.Format.nSamplesPerSec = mix->nSamplesPerSec;
    format.Format.wBitsPerSample = 32;
    format.Format.nBlockAlign = (WORD)(4 * mix->nChannels);
    format.Format.nAvgBytesPerSec = mix->nSamplesPerSec * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? ((const WAVEFORMATEXTENSIBLE *)mix)->dwChannelMask
                           : mix->nChannels == 1                    ? SPEAKER_FRONT_CENTER
                                                                    : SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = SUBTYPE_FLOAT;
    return format;
}

static bool IsFloat(const WAVEFORMATEX *mix)
{
    if (mix->wBitsPerSample != 32) return false;
    if (mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
    return mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
           IsEqualGUID(((const WAVEFORMATEXTENSIBLE *)mix)->SubFormat, SUBTYPE_FLOAT);
}

static bool OpenWasapi(Wasapi &w)
{
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  (void **)&w.enumerator);
    if (FAILED(hr)) {
        Describe(hr, "no device enumerator");
        return false;
    }
    device.subsystem = true;
    hr = w.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &w.endpoint);
    if (FAILED(hr)) return Describe(hr, "no default output"), false;
    hr = w.endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, (void **)&w.client);
    if (FAILED(hr)) return Describe(hr, "no audio client"), false;
    WAVEFORMATEX *mix = nullptr;
    hr = w.client->GetMixFormat(&mix);
    if (FAILED(hr)) return Describe(hr, "no mix format"), false;
    WAVEFORMATEXTENSIBLE format = FloatFormat(mix);
    // A mix format that is not float already: the system converts ours to it.
    const DWORD convert = IsFloat(mix) ? 0 : AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    CoTaskMemFree(mix);
    hr = w.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | convert, DEVICE_BUFFER_HNS,
                              0, &format.Format, nullptr);
    if (FAILED(hr)) return Describe(hr, "initialising the client"), false;
    w.bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!w.bufferEvent) return Describe(HRESULT_FROM_WIN32(GetLastError()), "no event"), false;
    if (FAILED(hr = w.client->SetEventHandle(w.bufferEvent))) return Describe(hr, "the buffer event"), false;
    if (FAILED(hr = w.client->GetBufferSize(&w.bufferFrames))) return Describe(hr, "the buffer size"), false;
    if (FAILED(hr = w.client->GetService(__uuidof(IAudioRenderClient), (void **)&w.render)))
        return Describe(hr, "no render client"), false;
    if (FAILED(hr = w.client->GetService(__uuidof(IAudioClock), (void **)&w.clock))) return Describe(hr, "no clock"), false;
    if (FAILED(hr = w.clock->GetFrequency(&w.clockFrequency)) || w.clockFrequency == 0)
        return Describe(hr, "the clock's frequency"), false;
    BYTE *data = nullptr;
    if (FAILED(hr = w.render->GetBuffer(w.bufferFrames, &data))) return Describe(hr, "the first buffer"), false;
    w.render->ReleaseBuffer(w.bufferFrames, AUDCLNT_BUFFERFLAGS_SILENT);
    w.framesWritten = w.bufferFrames;
    if (FAILED(hr = w.client->Start())) return Describe(hr, "starting"), false;
    device.rate = (int)format.Format.nSamplesPerSec;
    device.channels = format.Format.nChannels;
    device.bufferFrames = w.bufferFrames;
    return true;
}

// Of the frames written by now (`held` of them this buffer and before it still queued), those
// not yet heard: written less the position IAudioClock reports heard, carried to `now`. Where it
// gives no position, what the buffer holds.
static uint64_t HeldFrames(Wasapi &w, uint64_t written, uint64_t held, uint64_t now, HRESULT *failure)
{
    UINT64 position = 0, positionTime = 0;
    const HRESULT hr = w.clock->GetPosition(&position, &positionTime);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) *failure = hr;
    if (FAILED(hr) || hr == S_FALSE) return held;
    const int64_t nowHns = (int64_t)((double)now * (double)HNS_PER_SECOND / (double)AudioCounterFrequency());
    const double since = nowHns > (int64_t)positionTime ? (double)(nowHns - (int64_t)positionTime) / HNS_PER_SECOND : 0.0;
    const double heard = (double)position * device.rate / (double)w.clockFrequency + since * device.rate;
    if (heard >= (double)written) return 0;
    return heard > 0.0 ? (uint64_t)((double)written - heard) : written;
}

// One buffer event's work; false when the device has failed.
static bool RenderOnce(Wasapi &w)
{
    UINT32 padding = 0;
    HRESULT hr = w.client->GetCurrentPadding(&padding);
    if (FAILED(hr)) return false;
    const UINT32 frames = w.bufferFrames - padding;
    if (frames == 0) return true;
    BYTE *data = nullptr;
    if (FAILED(hr = w.render->GetBuffer(frames, &data))) return false;
    const uint64_t now = AudioCounter();
    const uint64_t written = w.framesWritten + frames;
    HRESULT failure = S_OK;
    const uint64_t latency = HeldFrames(w, written, (uint64_t)padding + frames, now, &failure);
    AcquireSRWLockExclusive(&device.lock);
    std::memset(data, 0, (size_t)frames * (size_t)device.channels * sizeof(float));  // float silence is all zero bits
    MixAttachedStreams((float *)data, frames, now, latency);
    ReleaseSRWLockExclusive(&device.lock);
    if (FAILED(hr = w.render->ReleaseBuffer(frames, 0)) || FAILED(failure)) return false;
    w.framesWritten = written;
    return true;
}

static DWORD WINAPI RenderThread(void *)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Wasapi w{};
    const bool opened = SUCCEEDED(com) ? OpenWasapi(w) : (Describe(com, "COM"), false);
    device.open = opened;
    SetEvent(device.readyEvent);
    if (opened) {
        DWORD task = 0;
        const HANDLE priority = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task);
        const HANDLE waits[2] = { device.stopEvent, w.bufferEvent };
        for (;;) {
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, DEVICE_EVENT_WAIT_MS);
            if (woke == WAIT_OBJECT_0 || device.lost.load(std::memory_order_acquire)) break;
            if (!RenderOnce(w)) {
                device.lost.store(true, std::memory_order_release);
                break;
            }
        }
        if (priority) AvRevertMmThreadCharacteristics(priority);
    }
    CloseWasapi(w);
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

//------------------------------------------------------------------------------------------------
// Device
//------------------------------------------------------------------------------------------------
static void Reset(void)
{
    device.initialized = device.open = device.fake = device.lossLogged = device.subsystem = false;
    device.lost.store(false);
    device.rate = device.channels = 0;
    device.ringFrames = device.bufferFrames = 0;
    ForgetAttachedStreams();
    device.thread = device.stopEvent = device.readyEvent = nullptr;
    device.cause[0] = '\0';
    InitializeSRWLock(&device.lock);
}

static void StopThread(void)
{
    if (device.thread) {
        SetEvent(device.stopEvent);
        WaitForSingleObject(device.thread, INFINITE);
        CloseHandle(device.thread);
    }
    if (device.stopEvent) CloseHandle(device.stopEvent);
    if (device.readyEvent) CloseHandle(device.readyEvent);
    device.thread = device.stopEvent = device.readyEvent = nullptr;
}

void InitAudioDevice(void)
{
    if (device.initialized) {
        TraceLog(LOG_WARNING, "AUDIO: Device already initialized");
        return;
    }
    Reset();
    device.initialized = true;
    device.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    device.readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (device.stopEvent && device.readyEvent)
        device.thread = CreateThread(nullptr, 0, RenderThread, nullptr, 0, nullptr);
    if (!device.thread) {
        TraceLog(LOG_WARNING, "AUDIO: No audio subsystem (no render thread); playing silently");
        StopThread();
        return;
    }
    if (WaitForSingleObject(device.readyEvent, DEVICE_START_WAIT_MS) != WAIT_OBJECT_0) {
        snprintf(device.cause, sizeof device.cause, "the device did not open within %lu ms", DEVICE_START_WAIT_MS);
        device.lost.store(true);  // should it open after all, the thread stops at once
    }
    if (!device.open || device.lost.load()) {
        const char *format = device.subsystem ? "AUDIO: No playback device (%s); playing silently"
                                               : "AUDIO: No audio subsystem (%s); playing silently";
        TraceLog(LOG_WARNING, format, device.cause);
        StopThread();
        device.open = false;
        return;
    }
    device.ringFrames = RingFramesFor(device.rate);
    TraceLog(LOG_INFO, "AUDIO: Device initialized: %d Hz, %d channels, %d-frame buffer (%s)", device.rate,
             device.channels, (int)device.bufferFrames, "wasapi");
}

void CloseAudioDevice(void)
{
    if (!device.initialized) return;
    const bool hadDevice = device.open;
    StopThread();  // the thread releases the device and COM
    Reset();
    ForgetReportedLatency();
    if (hadDevice) TraceLog(LOG_INFO, "AUDIO: Device closed");
}

bool IsAudioDeviceReady(void) { return AudioDeviceOpen(); }

bool AudioDeviceOpen(void) { return device.open && !AudioDeviceLost(); }

bool AudioDeviceLost(void)
{
    if (!device.open || !device.lost.load(std::memory_order_acquire)) return false;
    if (!device.lossLogged) {
        device.lossLogged = true;
        TraceLog(LOG_WARNING, "AUDIO: Playback device lost; playing silently");
    }
    return true;
}

void OpenFakeAudioDevice(int rate, int channels)
{
    CloseAudioDevice();
    Reset();
    device.initialized = true;
    device.open = true;
    device.fake = true;
    device.rate = rate;
    device.channels = channels;
    device.ringFrames = RingFramesFor(rate);
    SetFakeAudioTime(0);
    ResetPresentLead();
}

void SimulateAudioDeviceLoss(void) { device.lost.store(true, std::memory_order_release); }

int AudioDeviceRate(void) { return device.rate; }
int AudioDeviceChannels(void) { return device.channels; }
uint32_t AudioRingFrames(void) { return device.ringFrames; }

void LockAudioDevice(void) { AcquireSRWLockExclusive(&device.lock); }

void UnlockAudioDevice(void) { ReleaseSRWLockExclusive(&device.lock); }
