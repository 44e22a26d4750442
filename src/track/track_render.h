// Mixdown of the default track in time order, a block at a time: every block holds the very
// 16-bit samples the whole track has there, whatever the blocks' sizes, so a player can start
// on the first block while the rest is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "track_arrangement.h"
#include "track_instruments.h"

constexpr int TRACK_RATE = SAMPLE_RATE;
constexpr int TRACK_CHANNELS = 2;

// Removes the small DC offset that decaying kicks leave (corner near 3.5 Hz).
struct DcBlocker {
    double lastIn = 0.0;
    double lastOut = 0.0;
};

struct TrackSynth {
    Mix mix;                // a window of the track's buses, from `made` on
    int nextGroup = 0;      // of the arrangement
    std::size_t frames = 0; // the whole track
    std::size_t arranged = 0; // frames before this hold every event of the arrangement
    std::size_t echoed = 0;   // ... and the echo, and the break's silence
    std::size_t made = 0;     // ... and have been mixed down and handed out
    bool effectsAdded = false;
    PingPong echo;
    std::size_t nextPump = 0;
    DcBlocker dcLeft;
    DcBlocker dcRight;
};

// Frames in the whole track.
std::size_t TrackFrames();
// Readies a synth for the track's first frame (about 10 MB of buses).
void StartTrack(TrackSynth& synth);
// Writes the next `frames` frames, interleaved stereo, into out; fewer only at the track's end.
// Returns how many it wrote.
std::size_t MakeTrack(TrackSynth& synth, std::int16_t* out, std::size_t frames);
// The whole track at once, interleaved stereo.
std::vector<std::int16_t> RenderTrack();
