// A lock-free ring of interleaved float frames with one producer (the main thread, decoding)
// and one consumer (the device callback). Indices are running totals of frames, so "full" and
// "empty" need no spare slot; the capacity is a power of two. No dependencies.
#pragma once

#include <atomic>
#include <cstdint>

struct AudioRing {
    float *samples;                     // capacityFrames * channels, allocated at load
    uint32_t capacityFrames;            // a power of two
    int channels;
    std::atomic<uint64_t> writeFrames;  // frames ever written (producer)
    std::atomic<uint64_t> readFrames;   // frames ever read (consumer)
};

// Producer: the contiguous free space at the write position. Fill it, then RingCommit.
inline float *RingWriteSpan(AudioRing &ring, uint32_t *frames)
{
    const uint64_t write = ring.writeFrames.load(std::memory_order_relaxed);
    const uint64_t read = ring.readFrames.load(std::memory_order_acquire);
    const uint32_t mask = ring.capacityFrames - 1;
    const uint32_t offset = (uint32_t)(write & mask);
    const uint32_t unused = ring.capacityFrames - (uint32_t)(write - read);
    const uint32_t toEnd = ring.capacityFrames - offset;
    *frames = unused < toEnd ? unused : toEnd;
    return ring.samples + (uint64_t)offset * (uint64_t)ring.channels;
}

inline void RingCommit(AudioRing &ring, uint32_t frames)
{
    ring.writeFrames.store(ring.writeFrames.load(std::memory_order_relaxed) + frames, std::memory_order_release);
}

// Consumer: adds up to `frames` frames into out (mixing), scaled by gain, and returns how many
// it took. Gain 1 adds the samples unchanged.
inline uint32_t RingMixInto(AudioRing &ring, float *out, uint32_t frames, float gain = 1.0f)
{
    const uint64_t read = ring.readFrames.load(std::memory_order_relaxed);
    const uint64_t write = ring.writeFrames.load(std::memory_order_acquire);
    const uint64_t available = write - read;
    const uint32_t count = available < frames ? (uint32_t)available : frames;
    const uint32_t mask = ring.capacityFrames - 1;
    const uint32_t samples = count * (uint32_t)ring.channels;
    uint32_t index = (uint32_t)(read & mask) * (uint32_t)ring.channels;
    const uint32_t wrap = ring.capacityFrames * (uint32_t)ring.channels;
    for (uint32_t i = 0; i < samples; i++) {
        out[i] += ring.samples[index] * gain;
        if (++index == wrap) index = 0;
    }
    ring.readFrames.store(read + count, std::memory_order_release);
    return count;
}

// Only while the consumer is held off (device locked or stopped).
inline void RingReset(AudioRing &ring)
{
    ring.writeFrames.store(0, std::memory_order_relaxed);
    ring.readFrames.store(0, std::memory_order_relaxed);
}
