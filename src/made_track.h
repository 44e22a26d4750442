// The default track made by the program itself: synthesised in time order on a thread of its own,
// in blocks, well ahead of any play position (the whole track takes about a second), into one
// buffer of 16-bit samples that the music stream and the capture read as it fills.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <thread>

struct MadeTrack {
    std::unique_ptr<int16_t[]> samples;   // the whole track, interleaved stereo
    unsigned int frameCount = 0;
    std::atomic<unsigned int> framesMade; // samples before this frame are final
    std::atomic<bool> stopping;
    std::thread maker;
};

// Starts making the track into a buffer allocated at once and touched by the maker first.
void StartMadeTrack(MadeTrack *track);
// Stops the synthesis where it is and waits for its thread.
void StopMadeTrack(MadeTrack *track);
// The track as a music stream's samples (LoadMusicStreamFromSamples).
MusicSamples MadeTrackSamples(MadeTrack *track);
