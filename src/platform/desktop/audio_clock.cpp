// The play clock: the device callback publishes what it handed over and when; the main thread
// reads that without locks and turns it into a smooth position. No dependencies beyond <atomic>.
#include "platform/audio/heard_clock.h"
#include "platform/desktop/audio_internal.h"

// A sequence lock for one writer at a time: the counter is loaded and stored back without an
// atomic increment, so two publishers at once could leave a mixed sample looking whole.
void PublishClock(PlayClock &clock, ClockSample sample)
{
    const uint32_t sequence = clock.sequence.load(std::memory_order_relaxed);
    clock.sequence.store(sequence + 1, std::memory_order_relaxed);  // odd: write open
    // Keeps the field stores below from becoming visible ahead of the odd sequence.
    std::atomic_thread_fence(std::memory_order_release);
    clock.framesBefore.store(sample.framesBefore, std::memory_order_relaxed);
    clock.framesAfter.store(sample.framesAfter, std::memory_order_relaxed);
    clock.stamp.store(sample.stamp, std::memory_order_relaxed);
    clock.latencyFrames.store(sample.latencyFrames, std::memory_order_relaxed);
    clock.sequence.store(sequence + 2, std::memory_order_release);
}

// Never blocks the writer; it retries instead. If a publish moves the sequence from 4 through 5 to
// 6, a reader that began at 4 and ends on 5 or 6 throws its copy away.
ClockSample ReadClock(const PlayClock &clock)
{
    ClockSample sample;
    uint32_t before, after;
    do {
        before = clock.sequence.load(std::memory_order_acquire);
        sample.framesBefore = clock.framesBefore.load(std::memory_order_relaxed);
        sample.framesAfter = clock.framesAfter.load(std::memory_order_relaxed);
        sample.stamp = clock.stamp.load(std::memory_order_relaxed);
        sample.latencyFrames = clock.latencyFrames.load(std::memory_order_relaxed);
        // Holds the field loads above the second sequence load, without which a torn copy could
        // pass the check.
        std::atomic_thread_fence(std::memory_order_acquire);
        after = clock.sequence.load(std::memory_order_relaxed);
    } while (before != after || (before & 1u));
    return sample;
}

double SmoothFrames(ClockSample sample, uint64_t now, uint64_t ticksPerSecond, int rate)
{
    return SmoothFrames(sample, now, ticksPerSecond, rate, 0.0, 0.0);
}

double SmoothFrames(ClockSample sample, uint64_t now, uint64_t ticksPerSecond, int rate, double lagSeconds,
                    double capSeconds)
{
    // A stamp later than `now` counts as zero elapsed, since the unsigned difference would wrap to
    // a huge time.
    const double elapsed = now > sample.stamp ? (double)(now - sample.stamp) / (double)ticksPerSecond : 0.0;
    return HeardFrames(sample.framesBefore, sample.framesAfter, lagSeconds, capSeconds, elapsed, rate);
}
