// The device callback's work for one stream, the same whatever the output: take from its ring,
// count, publish the clock, end the stream after its last frame. No locks, no allocation.
#include "platform/audio/audio_internal.h"

static std::atomic<uint64_t> reportedLatency;  // the device's, whichever stream published last

// What the output last said it held, these frames included.
float GetAudioOutputLatency(void)
{
    return AudioDeviceOpen() ? (float)reportedLatency.load(std::memory_order_relaxed) / (float)AudioDeviceRate() : 0.0f;
}

void ForgetReportedLatency(void) { reportedLatency.store(0, std::memory_order_relaxed); }

void MixStream(MusicContext *music, float *out, uint32_t frames, uint64_t now, uint64_t latencyFrames)
{
    reportedLatency.store(latencyFrames, std::memory_order_relaxed);
    if (music->state.load(std::memory_order_acquire) != MUSIC_PLAYING) return;
    // Read before the ring: once the producer is done, every frame it wrote is visible below.
    const bool producerDone = music->producerDone.load(std::memory_order_acquire);
    const uint32_t taken = RingMixInto(music->ring, out, frames, music->volume.load(std::memory_order_relaxed));
    const uint64_t before = music->consumed;
    music->consumed = before + taken;
    // A ring that ran short left silence after its last frame: that much less of it is held.
    const uint64_t silence = frames - taken;
    const uint64_t held = latencyFrames > silence ? latencyFrames - silence : 0;
    PublishClock(music->clock, ClockSample{ before, music->consumed, now, held });
    if (producerDone && music->ring.readFrames.load(std::memory_order_relaxed) ==
                            music->ring.writeFrames.load(std::memory_order_relaxed)) {
        music->state.store(MUSIC_ENDED, std::memory_order_release);
    }
}

//------------------------------------------------------------------------------------------------
// The streams the device mixes: changed only with the callback held off
//------------------------------------------------------------------------------------------------
static MusicContext *attached[AUDIO_MAX_STREAMS];

void MixAttachedStreams(float *out, uint32_t frames, uint64_t now, uint64_t latencyFrames)
{
    for (MusicContext *music : attached) {
        if (music) MixStream(music, out, frames, now, latencyFrames);
    }
}

bool AttachStream(MusicContext *music)
{
    if (!AudioDeviceOpen()) return false;
    bool taken = false;
    LockAudioDevice();
    for (MusicContext *&slot : attached) {
        if (!slot) {
            slot = music;
            taken = true;
            break;
        }
    }
    UnlockAudioDevice();
    return taken;
}

void DetachStream(MusicContext *music)
{
    LockAudioDevice();
    for (MusicContext *&slot : attached) {
        if (slot == music) slot = nullptr;
    }
    UnlockAudioDevice();
}

void ForgetAttachedStreams(void)
{
    for (MusicContext *&slot : attached) slot = nullptr;
}

void WithDeviceLocked(void (*reset)(MusicContext *), MusicContext *music)
{
    LockAudioDevice();
    reset(music);
    UnlockAudioDevice();
}

uint32_t RingFramesFor(int rate)
{
    // At least a second: UpdateMusicStream may be late by many frames without a gap.
    uint32_t frames = 4096;
    while (frames < (uint32_t)rate) frames *= 2;
    return frames;
}
