// What is being heard, from what the output was handed: the arithmetic every audio output shares
// (SDL, PulseAudio, WASAPI). The output lags what it was handed by what it still holds, as it
// reports, and by the viewer's own delay; the clock glides to a new lag rather than jumping.
// No dependencies.
#pragma once

#include <cstdint>

// Frames heard `elapsed` seconds after the last callback, which found `framesBefore` handed over
// and left `framesAfter`: the callback's frames count in as time passes, less `lagSeconds`. Never
// more than was handed over, less the viewer's delay `capSeconds` (the output cannot play what it
// was not given); -INFINITY: no bound, for an output playing out its last frames. Negative before
// the first frame is heard.
double HeardFrames(uint64_t framesBefore, uint64_t framesAfter, double lagSeconds, double capSeconds, double elapsed,
                   int rate);

// Seconds the output lags the smoothed handover, from the frames it still held after the last
// callback: those beyond the callback's own frames, which the smoothing already counts in as time
// passes.
double OutputLagSeconds(uint64_t framesBefore, uint64_t framesAfter, uint64_t latencyFrames, int rate);

// The lag the clock subtracts moves toward each new target with this time constant: a change is
// 99 % done within a second, and the clock runs faster or slower for it instead of jumping.
constexpr double HEARD_GLIDE_SECONDS = 0.2;

struct HeardGlide {
    double lag;        // seconds subtracted at the last reading
    double outputLag;  // the output's part, as it last reported it (0 until it does)
    uint64_t stamp;    // counter at the last reading
    bool started;      // false until the first reading, which takes its target as it is
    bool reported;     // the output has reported its latency since the glide was reset
};

// Takes up a sample's report (latencyFrames 0: none, the output's lag stays as it was). The first
// report since the reset is taken as it is: nothing has been heard yet to glide from.
void NoteOutputLatency(HeardGlide *glide, uint64_t framesBefore, uint64_t framesAfter, uint64_t latencyFrames, int rate);
// The lag to subtract at `now`: the output's and the viewer's delay, glided there for the time
// since the last reading.
double GlideLag(HeardGlide *glide, double delaySeconds, uint64_t now, uint64_t ticksPerSecond);
// The bound for HeardFrames after GlideLag: the delay as far as the glide has taken it in, so a
// longer delay slows the clock down as it glides rather than stopping it at once.
double HeardCapSeconds(const HeardGlide *glide, double delaySeconds);
