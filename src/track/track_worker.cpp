// The page's Worker makes the default track with this module, a block at a time, in time order:
// web/track_worker_pre.js calls these and posts each block to the page as it is made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <emscripten/emscripten.h>

#include "track_render.h"

namespace {
// One synth a Worker: the Worker lives for one track. The block is read by the script from here.
std::unique_ptr<TrackSynth> synth;
std::vector<std::int16_t> block;
} // namespace

extern "C" {

// Readies the synth for the first frame; returns the frames in the whole track.
EMSCRIPTEN_KEEPALIVE int TrackWorkerStart(void)
{
    synth = std::make_unique<TrackSynth>();
    StartTrack(*synth);
    return static_cast<int>(TrackFrames());
}

// Makes the next `frames` stereo frames into the block; returns how many (fewer only at the end).
EMSCRIPTEN_KEEPALIVE int TrackWorkerMake(int frames)
{
    if (!synth || frames <= 0) return 0;
    block.resize(static_cast<std::size_t>(frames) * TRACK_CHANNELS);
    return static_cast<int>(MakeTrack(*synth, block.data(), static_cast<std::size_t>(frames)));
}

// The block's interleaved samples.
EMSCRIPTEN_KEEPALIVE const std::int16_t* TrackWorkerBlock(void)
{
    return block.data();
}

EMSCRIPTEN_KEEPALIVE int TrackWorkerRate(void)
{
    return TRACK_RATE;
}

EMSCRIPTEN_KEEPALIVE int TrackWorkerChannels(void)
{
    return TRACK_CHANNELS;
}

} // extern "C"
