// Music streams: libsndfile decodes on the main thread (UpdateMusicStream), or made samples are
// read there as far as they are made; SDL_AudioStream converts to the device's rate and channels,
// and the result waits in a ring for the device callback. The play position is what is heard:
// what the callback handed over, smoothed between callbacks, less what the output still holds and
// the viewer's delay (heard_clock.h); without a device, or once it is lost, the high-resolution
// timer stands in. Depends on SDL2 and
// libsndfile.
#include "platform/desktop/audio_internal.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

static MusicContext *Context(Music music) { return (MusicContext *)music.ctxData; }
static void FollowDevice(MusicContext *music);

static void FreeContext(MusicContext *music)
{
    DetachStream(music);  // the callback no longer sees it after this
    if (music->converter) SDL_FreeAudioStream(music->converter);
    delete[] music->readBuffer;
    delete[] music->ring.samples;
    CloseMusicFile(&music->source);
    delete music;
}

// Allocates everything the stream will need while it plays; false with the cause otherwise.
static bool PrepareDevicePath(MusicContext *music, const char **cause)
{
    const int channels = AudioDeviceChannels();
    music->deviceRate = AudioDeviceRate();
    music->converter = SDL_NewAudioStream(AUDIO_F32SYS, (Uint8)music->source.channels, music->source.sampleRate,
                                          AUDIO_F32SYS, (Uint8)channels, music->deviceRate);
    music->readBuffer = new (std::nothrow) float[(size_t)MUSIC_READ_FRAMES * (size_t)music->source.channels];
    music->ring.capacityFrames = AudioRingFrames();
    music->ring.channels = channels;
    music->ring.samples = new (std::nothrow) float[(size_t)music->ring.capacityFrames * (size_t)channels];
    if (!music->converter) *cause = SDL_GetError();
    else if (!music->readBuffer || !music->ring.samples) *cause = "out of memory";
    else if (!AttachStream(music)) *cause = "too many music streams";
    return *cause == nullptr;
}

// The stream around an opened source; an empty Music (the context freed) when its playback cannot
// be set up.
static Music StartStream(MusicContext *music, const char *name)
{
    const MusicFile &source = music->source;
    snprintf(music->name, sizeof music->name, "%s", name);
    music->length = (double)source.frames / (double)source.sampleRate;
    music->endSeconds = music->length;
    music->looping = true;
    music->volume.store(1.0f, std::memory_order_relaxed);
    music->silent = !AudioDeviceOpen();
    const char *cause = nullptr;
    if (!music->silent && !PrepareDevicePath(music, &cause)) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened: %s", name, cause);
        FreeContext(music);
        return Music{};
    }
    TraceLog(LOG_INFO, "STREAM: [%s] %d Hz, %d channels, %.2f s", name, source.sampleRate, source.channels,
             music->length);
    return Music{ (unsigned int)source.frames, (unsigned int)source.sampleRate, (unsigned int)source.channels, true,
                  music };
}

Music LoadMusicStream(const char *fileName)
{
    const char *name = fileName ? fileName : "";
    MusicContext *music = new (std::nothrow) MusicContext{};
    char why[128] = "out of memory";
    // The file is opened in place: libsndfile keeps the address of music->source.
    if (!music || !OpenMusicFile(fileName, &music->source, why, (int)sizeof why)) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened: %s", name, why);
        delete music;
        return Music{};
    }
    const MusicFile &source = music->source;
    if (source.dataClaimed > 0) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Data chunk claims %lld bytes, the file holds %lld: playing what is there",
                 name, (long long)source.dataClaimed, (long long)source.dataPresent);
    }
    return StartStream(music, name);
}

Music LoadMusicStreamFromSamples(MusicSamples samples)
{
    const bool playable = samples.samples && samples.framesMade && samples.frameCount > 0 && samples.sampleRate > 0 &&
                          samples.sampleRate <= (unsigned int)MUSIC_MAX_RATE && samples.channels > 0 &&
                          samples.channels <= (unsigned int)MUSIC_MAX_CHANNELS;
    if (!playable) {
        TraceLog(LOG_WARNING, "STREAM: [samples] %u frames at %u Hz in %u channels cannot be played", samples.frameCount,
                 samples.sampleRate, samples.channels);
        return Music{};
    }
    MusicContext *music = new (std::nothrow) MusicContext{};
    if (!music) {
        TraceLog(LOG_WARNING, "STREAM: [samples] out of memory");
        return Music{};
    }
    music->source = MadeMusicSource(samples);
    return StartStream(music, "samples");
}

bool IsMusicValid(Music music) { return music.ctxData != nullptr; }

void UnloadMusicStream(Music music)
{
    if (Context(music)) FreeContext(Context(music));
}

//------------------------------------------------------------------------------------------------
// Producing: file -> converter -> ring (main thread)
//------------------------------------------------------------------------------------------------
static void FinishProducing(MusicContext *music)
{
    // A short read (truncated file, read error) ends the music where the data ends.
    const MusicFile &source = music->source;
    music->endSeconds = music->framesSinceRewind >= source.frames
                            ? music->length
                            : (double)music->framesSinceRewind / (double)source.sampleRate;
    if (music->endSeconds < music->length) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music data ends at %.2f s of %.2f s", music->name, music->endSeconds,
                 music->length);
    }
    music->producerDone.store(true, std::memory_order_release);
}

// False while the frames to decode next are still being made: nothing is decoded in their place.
static bool DecodeChunk(MusicContext *music)
{
    MusicFile &source = music->source;
    const int64_t at = music->framesSinceRewind;
    if (at < source.frames && MusicFramesReady(&source) <= at) return false;
    const int64_t got = ReadMusicFrames(&source, music->readBuffer, MUSIC_READ_FRAMES);
    if (got > 0) {
        music->framesSinceRewind += got;
        music->framesDecoded += got;
        const int bytes = (int)got * source.channels * (int)sizeof(float);
        if (SDL_AudioStreamPut(music->converter, music->readBuffer, bytes) == 0) return true;
    } else if (music->looping && music->framesSinceRewind > 0 && SeekMusicFile(&source, 0)) {
        music->framesSinceRewind = 0;  // the converter runs on across the seam
        return true;
    }
    // The data ends here, at the file's end or at a read error: play what was decoded.
    music->fileEnded = true;
    music->ringTarget = (uint64_t)std::llround((double)music->framesDecoded * music->deviceRate / source.sampleRate);
    return true;
}

// SDL 2.26's resampler holds back its last few hundred frames and SDL_AudioStreamFlush does not
// release them, so push silence through until the ring holds the whole play, then cut there.
static bool FeedSilence(MusicContext *music)
{
    if (music->silenceFed >= music->source.sampleRate) return false;  // a second is far past any filter
    const int frames = MUSIC_READ_FRAMES;
    std::fill_n(music->readBuffer, (size_t)frames * (size_t)music->source.channels, 0.0f);
    const int bytes = frames * music->source.channels * (int)sizeof(float);
    if (SDL_AudioStreamPut(music->converter, music->readBuffer, bytes) != 0) return false;
    music->silenceFed += frames;
    return true;
}

// Fills the ring until it is full, or until it holds `upTo` frames written since its reset.
static void FillRing(MusicContext *music, uint64_t upTo = UINT64_MAX)
{
    const int frameBytes = (int)sizeof(float) * music->ring.channels;
    while (!music->producerDone.load(std::memory_order_relaxed)) {
        const uint64_t written = music->ring.writeFrames.load(std::memory_order_relaxed);
        if (written >= upTo) return;
        uint64_t wanted = upTo - written;
        if (music->fileEnded) {
            if (written >= music->ringTarget) {
                FinishProducing(music);
                return;
            }
            wanted = std::min(wanted, music->ringTarget - written);
        }
        uint32_t space = 0;
        float *span = RingWriteSpan(music->ring, &space);
        if (space == 0) return;
        wanted = std::min(wanted, (uint64_t)space);
        const int ready = SDL_AudioStreamAvailable(music->converter) / frameBytes;
        if (ready > 0) {
            const int frames = (int)std::min((uint64_t)ready, wanted);
            const int got = SDL_AudioStreamGet(music->converter, span, frames * frameBytes);
            if (got <= 0) FinishProducing(music);
            else RingCommit(music->ring, (uint32_t)(got / frameBytes));
        } else if (!music->fileEnded) {
            if (!DecodeChunk(music)) return;
        } else if (!FeedSilence(music)) {
            FinishProducing(music);
        }
    }
}

//------------------------------------------------------------------------------------------------
// Control
//------------------------------------------------------------------------------------------------
// Runs with the callback held off.
static void ResetPlayback(MusicContext *music)
{
    music->state.store(MUSIC_STOPPED, std::memory_order_relaxed);
    music->producerDone.store(false, std::memory_order_relaxed);
    RingReset(music->ring);
    music->consumed = 0;
    PublishClock(music->clock, ClockSample{ 0, 0, AudioClockNow(), 0 });
}

static void Rewind(MusicContext *music)
{
    music->floorSeconds = 0.0;
    music->endSeconds = music->length;
    music->glide = HeardGlide{};  // the first reading takes the lag as it is
    if (music->silent) {
        music->state.store(MUSIC_STOPPED, std::memory_order_relaxed);
        return;
    }
    WithDeviceLocked(ResetPlayback, music);
    SeekMusicFile(&music->source, 0);
    SDL_AudioStreamClear(music->converter);
    music->framesSinceRewind = 0;
    music->framesDecoded = 0;
    music->fileEnded = false;
    music->ringTarget = 0;
    music->silenceFed = 0;
}

// Made samples start as a file does, with a full ring, so that a maker slowed down by the show's
// own start-up (or a busy machine) cannot leave a gap in the first second. A maker that has run at
// all has made that much long before; one starved of the processor is given this long.
constexpr uint32_t MADE_PRIME_WAIT_MS = 2000;

static void WaitForRingOfMade(MusicContext *music)
{
    const MusicFile &source = music->source;
    const double ringFrames = (double)music->ring.capacityFrames * source.sampleRate / music->deviceRate;
    const int64_t wanted = std::min(source.frames, (int64_t)ringFrames);
    const uint64_t until = SDL_GetTicks64() + MADE_PRIME_WAIT_MS;
    while (MusicFramesReady(&source) < wanted && SDL_GetTicks64() < until) SDL_Delay(1);
}

void PlayMusicStream(Music music)
{
    MusicContext *context = Context(music);
    if (!context) return;
    context->looping = music.looping;
    Rewind(context);
    if (!context->silent && context->source.made.samples) WaitForRingOfMade(context);
    if (context->silent) context->silentStart = SDL_GetPerformanceCounter();
    else FillRing(context);  // a full ring before the callback starts taking from it
    context->state.store(MUSIC_PLAYING, std::memory_order_release);
}

void StopMusicStream(Music music)
{
    if (Context(music)) Rewind(Context(music));
}

void UpdateMusicStream(Music music)
{
    MusicContext *context = Context(music);
    if (!context) return;
    context->looping = music.looping;
    FollowDevice(context);
    if (context->silent || context->state.load(std::memory_order_acquire) != MUSIC_PLAYING) return;
    FillRing(context);
}

static uint64_t seekDeviceFrames;  // where RestartAt puts the clock; main thread only

// What RestartAt decodes while the callback is held off: enough for several callbacks, so the
// device never mixes an empty ring between the old position and the new one.
constexpr uint64_t RESTART_PRIME_FRAMES = 8 * AUDIO_DEVICE_BUFFER_FRAMES;

// Runs with the callback held off: the ring restarts at the new position, primed, and playing.
// The file and converter were moved there first; the old ring played on meanwhile.
static void RestartAt(MusicContext *music)
{
    music->producerDone.store(false, std::memory_order_relaxed);
    RingReset(music->ring);
    music->consumed = seekDeviceFrames;
    PublishClock(music->clock, ClockSample{ seekDeviceFrames, seekDeviceFrames, AudioClockNow(), 0 });
    FillRing(music, RESTART_PRIME_FRAMES);
    music->state.store(MUSIC_PLAYING, std::memory_order_release);
}

// Decoding restarts at the frame `seconds` falls on: the clock there, the music playing.
static void RestartDeviceAt(MusicContext *context, int64_t frame)
{
    MusicFile &source = context->source;
    const double seconds = (double)frame / (double)source.sampleRate;
    seekDeviceFrames = (uint64_t)std::llround(seconds * (double)context->deviceRate);
    SeekMusicFile(&source, frame);
    SDL_AudioStreamClear(context->converter);
    context->framesSinceRewind = frame;
    context->framesDecoded = 0;  // counts toward ringTarget, and the ring starts empty
    context->fileEnded = false;
    context->ringTarget = 0;
    context->silenceFed = 0;
    WithDeviceLocked(RestartAt, context);
    FillRing(context);
}

static int64_t FrameAt(const MusicContext *context, double seconds)
{
    const MusicFile &source = context->source;
    return std::clamp((int64_t)std::llround(seconds * source.sampleRate), (int64_t)0, source.frames);
}

// The silent clock reads `seconds` now.
static void SetSilentClock(MusicContext *context, double seconds)
{
    const double ticks = seconds * (double)SDL_GetPerformanceFrequency();
    context->silentStart = SDL_GetPerformanceCounter() - (uint64_t)ticks;  // wraps harmlessly
}

void SeekMusicStream(Music music, float position)
{
    MusicContext *context = Context(music);
    if (!context) return;
    const int state = context->state.load(std::memory_order_acquire);
    if (state == MUSIC_STOPPED) return;
    FollowDevice(context);
    const int64_t frame = FrameAt(context, (double)position);
    const double seconds = (double)frame / (double)context->source.sampleRate;
    context->floorSeconds = seconds;  // a seek may go back; from there time moves on again
    context->endSeconds = context->length;
    // A paused stream only moves its mark; it plays on from there when resumed.
    if (state == MUSIC_PAUSED) return;
    if (context->silent) SetSilentClock(context, seconds);
    else RestartDeviceAt(context, frame);
    context->state.store(MUSIC_PLAYING, std::memory_order_release);
}

void PauseMusicStream(Music music)
{
    MusicContext *context = Context(music);
    if (!context || context->state.load(std::memory_order_acquire) != MUSIC_PLAYING) return;
    // Held at what is heard now, to the file's sample: resuming starts there, so the frames the
    // device had been given but not yet played are heard again rather than skipped.
    const double heard = (double)GetMusicTimePlayed(music);
    context->floorSeconds = (double)FrameAt(context, heard) / (double)context->source.sampleRate;
    context->state.store(MUSIC_PAUSED, std::memory_order_release);
}

void ResumeMusicStream(Music music)
{
    MusicContext *context = Context(music);
    if (!context || context->state.load(std::memory_order_acquire) != MUSIC_PAUSED) return;
    FollowDevice(context);
    const double seconds = context->floorSeconds;
    if (context->silent) SetSilentClock(context, seconds);
    else RestartDeviceAt(context, FrameAt(context, seconds));
    context->state.store(MUSIC_PLAYING, std::memory_order_release);
}

void SetMusicVolume(Music music, float volume)
{
    MusicContext *context = Context(music);
    if (context) context->volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

//------------------------------------------------------------------------------------------------
// Time
//------------------------------------------------------------------------------------------------
static double SilentSeconds(MusicContext *music)
{
    double elapsed = (double)(SDL_GetPerformanceCounter() - music->silentStart) /
                     (double)SDL_GetPerformanceFrequency();
    // Made samples not there yet: the clock holds at the last one made, as a device would.
    const int64_t ready = MusicFramesReady(&music->source);
    const double madeSeconds = (double)ready / (double)music->source.sampleRate;
    if (ready < music->source.frames && elapsed > madeSeconds) {
        SetSilentClock(music, madeSeconds);
        elapsed = madeSeconds;
    }
    if (!music->looping && elapsed >= music->endSeconds) {
        music->state.store(MUSIC_ENDED, std::memory_order_relaxed);
        return music->endSeconds;
    }
    return elapsed;
}

static double DeviceSeconds(MusicContext *music, int state)
{
    // The state was read first: an ended stream's clock already holds its last handover.
    const ClockSample sample = ReadClock(music->clock);
    const uint64_t now = AudioClockNow(), ticks = SDL_GetPerformanceFrequency();
    NoteOutputLatency(&music->glide, sample.framesBefore, sample.framesAfter, sample.latencyFrames, music->deviceRate);
    const double delay = AudioDelaySeconds();
    const double lag = GlideLag(&music->glide, delay, now, ticks);
    // Once ended nothing more is handed over: the output plays out what it holds.
    const double cap = state == MUSIC_ENDED ? -INFINITY : HeardCapSeconds(&music->glide, delay);
    const double frames = SmoothFrames(sample, now, ticks, music->deviceRate, lag, cap);
    const double seconds = frames / (double)music->deviceRate;
    if (music->looping) return seconds;
    // Resampling may leave the count a frame or two off the file's length: end exactly on it.
    if (state == MUSIC_ENDED && frames >= (double)sample.framesAfter) return music->endSeconds;
    return seconds < music->endSeconds ? seconds : music->endSeconds;
}

// The device went away: carry on with the silent clock from where the music was, so the show
// neither jumps nor stops.
static void ContinueSilently(MusicContext *music)
{
    const int state = music->state.load(std::memory_order_acquire);
    double seconds = music->floorSeconds;
    if (state == MUSIC_PLAYING) seconds = std::max(seconds, DeviceSeconds(music, state));
    DetachStream(music);
    music->silent = true;
    SetSilentClock(music, seconds);
}

static void FollowDevice(MusicContext *music)
{
    if (!music->silent && AudioDeviceLost()) ContinueSilently(music);
}

float GetMusicTimePlayed(Music music)
{
    MusicContext *context = Context(music);
    if (!context) return 0.0f;
    FollowDevice(context);
    const int state = context->state.load(std::memory_order_acquire);
    if (state == MUSIC_STOPPED) return 0.0f;
    if (state == MUSIC_PAUSED) return (float)(context->looping ? std::fmod(context->floorSeconds, context->length) : context->floorSeconds);
    if (state == MUSIC_ENDED && context->silent) return (float)context->endSeconds;
    double seconds = context->silent ? SilentSeconds(context) : DeviceSeconds(context, state);
    if (seconds < context->floorSeconds) seconds = context->floorSeconds;  // never back
    context->floorSeconds = seconds;
    if (context->looping) seconds = std::fmod(seconds, context->length);
    return (float)seconds;
}

float GetMusicTimeLength(Music music)
{
    const MusicContext *context = Context(music);
    return context ? (float)context->length : 0.0f;
}
