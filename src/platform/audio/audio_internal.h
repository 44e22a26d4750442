// Internal to the audio of the platforms with a device of their own (the desktop's, Windows'):
// the music streams, and the pieces they share (ring, play clock, file checks), written once.
// Each such platform provides the seams below: the decoder, the converter, the device and the
// time source. Only those platforms' audio files and their tests include it.
//
// Threads: the main thread decodes (UpdateMusicStream) into each stream's ring; the device
// callback on the output's thread mixes the rings and counts the frames it hands over. They
// share only atomics; the main thread locks the device just to restart or detach a stream.
#pragma once

#include "platform/audio/audio_ring.h"
#include "platform/audio/heard_clock.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdint>

//------------------------------------------------------------------------------------------------
// Tunables
//------------------------------------------------------------------------------------------------
constexpr int AUDIO_DEVICE_RATE = 44100;          // asked of the device; it may pick another rate
constexpr int AUDIO_DEVICE_CHANNELS = 2;          // stereo; the output converts if the device differs
constexpr int AUDIO_DEVICE_BUFFER_FRAMES = 1024;  // one callback, about 23 ms at 44.1 kHz
constexpr int AUDIO_MAX_STREAMS = 4;              // music streams mixed at once
constexpr int MUSIC_READ_FRAMES = 4096;           // frames decoded per read
constexpr int MUSIC_MAX_CHANNELS = 8;             // refuse more
constexpr int MUSIC_MAX_RATE = 384000;            // refuse higher sample rates as broken headers

//------------------------------------------------------------------------------------------------
// Play clock: what the callback last handed to the device, read by the main thread
//------------------------------------------------------------------------------------------------
struct ClockSample {
    uint64_t framesBefore;  // device frames consumed before the last callback
    uint64_t framesAfter;   // ... and after it: the frames handed to the device so far
    uint64_t stamp;         // performance counter when that callback ran
    uint64_t latencyFrames;  // of the frames handed over by `stamp`, those the output still
                             // held then (not yet heard), as it reports; 0 when it reports nothing
};

// A sequence lock: the callback is the only writer, the reader retries while a write is open.
struct PlayClock {
    std::atomic<uint32_t> sequence;
    std::atomic<uint64_t> framesBefore;
    std::atomic<uint64_t> framesAfter;
    std::atomic<uint64_t> stamp;
    std::atomic<uint64_t> latencyFrames;
};

void PublishClock(PlayClock &clock, ClockSample sample);  // callback side (or under the device lock)
ClockSample ReadClock(const PlayClock &clock);             // main thread

// Device frames heard by `now`: the frames before the last callback plus the time since it, less
// lagSeconds, never past the frames handed over less capSeconds (HeardFrames). Moves smoothly
// between callbacks.
double SmoothFrames(ClockSample sample, uint64_t now, uint64_t ticksPerSecond, int rate);
double SmoothFrames(ClockSample sample, uint64_t now, uint64_t ticksPerSecond, int rate, double lagSeconds,
                    double capSeconds);

//------------------------------------------------------------------------------------------------
// Music sources: a file or made samples
//------------------------------------------------------------------------------------------------
// The platform's decoder of one open file (libsndfile on the desktop, the WAV reader on
// Windows); opaque here.
struct MusicDecoder;

// A file being decoded, or samples made while they play (decoder null).
struct MusicFile {
    MusicDecoder *decoder;
    MusicSamples made;  // samples null for a file
    int64_t madeAt;     // the next made frame to read
    int64_t frames;
    int sampleRate;
    int channels;
    int64_t dataClaimed;  // a data chunk longer than the file: the bytes it claims ...
    int64_t dataPresent;  // ... and those there are; both 0 otherwise
};

// Opens a regular file without blocking on FIFOs or devices, decodes its header and checks it
// is playable. On failure returns false with the cause in why and nothing left open.
bool OpenMusicFile(const char *fileName, MusicFile *out, char *why, int whySize);
void CloseMusicFile(MusicFile *file);
// Made samples as a source: nothing to open.
MusicFile MadeMusicSource(MusicSamples samples);
// Frames of the source that can be read now: all of a file's, the made ones of made samples.
int64_t MusicFramesReady(const MusicFile *file);
// Reads up to `frames` frames as floats from where the source stands: fewer at its end, 0 past
// it or on a read error. Made samples are read only as far as they are made.
int64_t ReadMusicFrames(MusicFile *file, float *out, int64_t frames);
bool SeekMusicFile(MusicFile *file, int64_t frame);

//------------------------------------------------------------------------------------------------
// The WAV header read apart from the decoder, to name the cause of a refusal plainly and to
// notice a data chunk longer than the file
//------------------------------------------------------------------------------------------------
struct WavHeader {
    bool hasFmt;
    int channels;
    int64_t sampleRate;
    bool hasData;
    int64_t dataOffset;   // where the samples start
    int64_t dataClaimed;  // bytes the data chunk says it holds
};

WavHeader PeekWavHeader(MusicDecoder *decoder, int64_t fileSize);
// The limits OpenMusicFile applies to what a header or the decoder reports: writes the cause
// into `cause`, or leaves it untouched when channels and rate are playable.
void FormatCause(int channels, int64_t sampleRate, char *cause, size_t size);

//------------------------------------------------------------------------------------------------
// Seam: the decoder (desktop: libsndfile; Windows: wav_reader.h on a CreateFileW handle)
//------------------------------------------------------------------------------------------------
struct MusicFormat {
    int64_t frames;
    int sampleRate;
    int channels;
};

// Opens fileName for reading if it is a regular file, without blocking on a FIFO or a device;
// null with the cause in why otherwise.
MusicDecoder *OpenMusicDecoder(const char *fileName, char *why, int whySize);
int64_t MusicDecoderFileSize(MusicDecoder *decoder);
// Raw bytes of the file at `offset`, for PeekWavHeader; returns how many it read.
int64_t MusicDecoderPeek(MusicDecoder *decoder, void *buffer, int64_t count, int64_t offset);
// Reads the header: false with the decoder's cause when it cannot decode the file.
bool StartMusicDecoder(MusicDecoder *decoder, MusicFormat *format, char *cause, int causeSize);
int64_t DecodeMusicFrames(MusicDecoder *decoder, float *out, int64_t frames);
bool SeekMusicDecoder(MusicDecoder *decoder, int64_t frame);
void CloseMusicDecoder(MusicDecoder *decoder);

//------------------------------------------------------------------------------------------------
// Seam: the converter of a file's rate and channels to the device's (desktop: SDL_AudioStream;
// Windows: resampler.h)
//------------------------------------------------------------------------------------------------
struct MusicConverter;

// Null with the cause in *cause when it cannot be made.
MusicConverter *NewMusicConverter(int channels, int rate, int deviceChannels, int deviceRate, const char **cause);
void FreeMusicConverter(MusicConverter *converter);
bool ConverterPut(MusicConverter *converter, const float *samples, int frames);  // false on failure
int ConverterAvailable(MusicConverter *converter);                               // device frames ready
// Up to `frames` device frames into out; how many it gave, or -1 on failure.
int ConverterGet(MusicConverter *converter, float *out, int frames);
void ConverterClear(MusicConverter *converter);

//------------------------------------------------------------------------------------------------
// Seam: the time source (desktop: SDL's performance counter; Windows: QueryPerformanceCounter)
//------------------------------------------------------------------------------------------------
uint64_t AudioCounter(void);
uint64_t AudioCounterFrequency(void);
uint64_t AudioMilliseconds(void);
void AudioSleep(uint32_t milliseconds);

//------------------------------------------------------------------------------------------------
// Music streams
//------------------------------------------------------------------------------------------------
enum MusicState { MUSIC_STOPPED = 0, MUSIC_PLAYING, MUSIC_ENDED, MUSIC_PAUSED };

struct MusicContext {
    MusicFile source;
    char name[128];            // the file name, for the log
    double length;             // seconds of the whole file
    bool silent;               // no device: the silent clock stands in
    bool looping;              // copied from the Music by Play and Update (it is passed by value)

    // Device path: decode -> converter (file rate/channels to the device's) -> ring -> callback.
    MusicConverter *converter;
    float *readBuffer;         // MUSIC_READ_FRAMES * channels of the file
    AudioRing ring;            // in device frames
    int deviceRate;

    // Main thread only.
    int64_t framesSinceRewind; // file frames decoded since the start or the last loop
    int64_t framesDecoded;     // file frames decoded since PlayMusicStream, loops included
    bool fileEnded;            // the decoder ran dry
    uint64_t ringTarget;       // once it has: device frames the whole play comes to
    int64_t silenceFed;        // file frames of silence pushed through the resampler since
    double endSeconds;         // where a finished stream stops: its length, or where data ended
    double floorSeconds;       // the last reported position; time never goes back
    uint64_t silentStart;      // silent clock: counter at PlayMusicStream
    HeardGlide glide;          // the lag behind the handover the clock subtracts (heard_clock.h)

    // Shared with the callback.
    std::atomic<int> state;            // MusicState; the callback only turns PLAYING into ENDED
    std::atomic<bool> producerDone;    // every frame of the track is in the ring
    std::atomic<float> volume;         // SetMusicVolume: the gain the callback mixes with
    uint64_t consumed;                 // callback only (reset under the device lock)
    PlayClock clock;
};

//------------------------------------------------------------------------------------------------
// Seam: the device (desktop: SDL's audio; Windows: WASAPI)
//------------------------------------------------------------------------------------------------
bool AudioDeviceOpen(void);      // a real device is playing (not the silent clock)
int AudioDeviceRate(void);
int AudioDeviceChannels(void);
uint32_t AudioRingFrames(void);  // ring size for a stream: a power of two, at least a second

// Shared: attach a stream to the mixer / detach it; false when the mixer is full or there is no
// device. The callback mixes the attached ones (MixAttachedStreams); a device closed or opened
// anew forgets them all.
bool AttachStream(MusicContext *music);
void DetachStream(MusicContext *music);
void MixAttachedStreams(float *out, uint32_t frames, uint64_t now, uint64_t latencyFrames);
void ForgetAttachedStreams(void);
// Holds the callback off (nothing to hold for a fake device or none), and lets it go again.
void LockAudioDevice(void);
void UnlockAudioDevice(void);

// True once the device has gone (unplugged, driver lost); the first call to notice it logs a
// WARNING. The streams then carry on with the silent clock.
bool AudioDeviceLost(void);

// For tests and the fuzzer: a device with no output behind it, whose callback is whoever calls
// MixStream; and a loss as the output would report it (the real device stops calling back).
void OpenFakeAudioDevice(int rate, int channels);
void SimulateAudioDeviceLoss(void);
// The fake device's clock: from a call with ticks > 0 the music's clock reads `ticks` as the
// performance counter, so a test scripts time as well as callbacks. 0 returns to the real one.
void SetFakeAudioTime(uint64_t ticks);
// The performance counter the music's clock reads: the real one, or the fake device's script.
uint64_t AudioClockNow(void);
// The viewer's delay in seconds (SetAudioDelay), read by the clock.
double AudioDelaySeconds(void);
// The picture's own lag (heard_clock.h): the music's clock is read (main thread) ...
void NoteMusicClockRead(void);
// ... and a live window's frame presented (EndDrawing, after the swap); the clock leads by the
// average time between the two.
void NoteFramePresented(void);
double PresentLeadSeconds(void);
// What the lead is made of, for the closing log line; and a fresh start, for a fake device.
const PresentLead &MeasuredPresentLead(void);
void ResetPresentLead(void);

// Shared: runs `reset` with the callback held off, so a stream's ring and counters can be rewound.
void WithDeviceLocked(void (*reset)(MusicContext *), MusicContext *music);

// Shared: the callback's work for one stream: mixes up to `frames` from its ring into `out`, counts
// them, publishes the clock and ends the stream when its last frame has been handed over.
// latencyFrames: what the output holds of all it was handed, as it reports once these frames are
// in (0: it reports nothing).
void MixStream(MusicContext *music, float *out, uint32_t frames, uint64_t now, uint64_t latencyFrames = 0);
// Shared: forgets the latency the device last reported to MixStream (GetAudioOutputLatency), for
// a device closed.
void ForgetReportedLatency(void);
// Shared: the ring size for a device at `rate`, a power of two of at least a second.
uint32_t RingFramesFor(int rate);
