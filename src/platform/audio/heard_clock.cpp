// The heard clock's arithmetic. Pure functions of their arguments and the glide's record.
#include "platform/audio/heard_clock.h"

#include <cmath>

double HeardFrames(uint64_t framesBefore, uint64_t framesAfter, double lagSeconds, double capSeconds, double elapsed,
                   int rate)
{
    const double frames = (double)framesBefore + (elapsed - lagSeconds) * (double)rate;
    const double bound = (double)framesAfter - capSeconds * (double)rate;
    return frames < bound ? frames : bound;
}

double OutputLagSeconds(uint64_t framesBefore, uint64_t framesAfter, uint64_t latencyFrames, int rate)
{
    if (latencyFrames == 0 || rate <= 0) return 0.0;
    // The smoothing starts the last callback's frames playing at its stamp; all the output held
    // then beyond those frames is heard later still.
    const double callbackFrames = (double)(framesAfter - framesBefore);
    return ((double)latencyFrames - callbackFrames) / (double)rate;
}

void NoteOutputLatency(HeardGlide *glide, uint64_t framesBefore, uint64_t framesAfter, uint64_t latencyFrames, int rate)
{
    if (latencyFrames == 0) return;
    glide->outputLag = OutputLagSeconds(framesBefore, framesAfter, latencyFrames, rate);
    if (!glide->reported) glide->started = false;
    glide->reported = true;
}

double GlideLag(HeardGlide *glide, double delaySeconds, uint64_t now, uint64_t ticksPerSecond)
{
    const double target = glide->outputLag + delaySeconds;
    if (!glide->started) {
        glide->lag = target;
        glide->stamp = now;
        glide->started = true;
        return target;
    }
    // A reading stamped before the last one moves nothing.
    const double elapsed = now > glide->stamp ? (double)(now - glide->stamp) / (double)ticksPerSecond : 0.0;
    if (now > glide->stamp) glide->stamp = now;
    glide->lag += (target - glide->lag) * (1.0 - std::exp(-elapsed / HEARD_GLIDE_SECONDS));
    return glide->lag;
}

double HeardCapSeconds(const HeardGlide *glide, double delaySeconds)
{
    const double glided = glide->lag - glide->outputLag;
    return glided < delaySeconds ? glided : delaySeconds;
}
