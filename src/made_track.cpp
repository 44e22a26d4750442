// The made track's thread: blocks of the mixdown, each published with release ordering, so a
// reader that sees framesMade sees every sample before it.
#include "made_track.h"

#include "track_render.h"

#include <algorithm>
#include <chrono>

// About a tenth of a second: the first block is there within milliseconds, and a reader waiting
// on a seek is woken often.
static const size_t MADE_BLOCK_FRAMES = 4096;
// The first seconds, enough for a start from the top, are made at once at the show's priority.
static const size_t MADE_HEAD_FRAMES = 10 * TRACK_RATE;

static void MakeAll(MadeTrack *track)
{
    // Every page touched now, on this thread, rather than while the show plays.
    std::fill_n(track->samples.get(), (size_t)track->frameCount * TRACK_CHANNELS, (int16_t)0);
    const auto began = std::chrono::steady_clock::now();
    TrackSynth synth;
    StartTrack(synth);
    size_t made = 0;
    while (made < synth.frames && !track->stopping.load(std::memory_order_relaxed)) {
        made += MakeTrack(synth, track->samples.get() + made * TRACK_CHANNELS, MADE_BLOCK_FRAMES);
        if (made >= MADE_HEAD_FRAMES && made < MADE_HEAD_FRAMES + MADE_BLOCK_FRAMES) {
            // The show's start-up (window, shaders, its snapshots) goes first: the rest is made in
            // the processor time the show leaves, still far faster than it plays.
            LowerThreadPriority();
        }
        track->framesMade.store((unsigned int)made, std::memory_order_release);
    }
    if (made == synth.frames) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        TraceLog(LOG_INFO, "TRACK: made %.2f s of music in %.2f s", (double)made / TRACK_RATE, seconds);
    }
}

void StartMadeTrack(MadeTrack *track)
{
    track->frameCount = (unsigned int)TrackFrames();
    track->samples = std::make_unique_for_overwrite<int16_t[]>((size_t)track->frameCount * TRACK_CHANNELS);
    track->framesMade.store(0, std::memory_order_relaxed);
    track->stopping.store(false, std::memory_order_relaxed);
    track->maker = std::thread(MakeAll, track);
}

void StopMadeTrack(MadeTrack *track)
{
    track->stopping.store(true, std::memory_order_relaxed);
    if (track->maker.joinable()) track->maker.join();
}

static unsigned int FramesMade(void *maker)
{
    return ((const MadeTrack *)maker)->framesMade.load(std::memory_order_acquire);
}

MusicSamples MadeTrackSamples(MadeTrack *track)
{
    return MusicSamples{ track->samples.get(), track->frameCount, TRACK_RATE, TRACK_CHANNELS, FramesMade, track };
}
