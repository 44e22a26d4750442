// Mixdown: echo, kick ducking, the pre-drop mute, DC removal, master fades
// and a soft limiter that keeps every sample clear of full scale.
#include "track_render.h"

#include <algorithm>
#include <cmath>

#include "track_arrangement.h"
#include "track_instruments.h"

namespace {

constexpr double MASTER_GAIN = 0.8;
constexpr double KNEE = 0.7;
constexpr double FULL_SCALE = 32000.0; // headroom below 32767

// Linear above the knee is replaced by a curve that approaches 1 but never
// reaches it; the slope is continuous at the knee.
double SoftLimit(double x)
{
    const double magnitude = std::fabs(x);
    if (magnitude <= KNEE) {
        return x;
    }
    const double u = (magnitude - KNEE) / (1.0 - KNEE);
    const double y = KNEE + (1.0 - KNEE) * u / (1.0 + u);
    return x < 0.0 ? -y : y;
}

// Music and drums drop out for the break; short ramps avoid clicks.
double BreakGate(double t)
{
    constexpr double RAMP = 0.004;
    if (t < BREAK_START - RAMP || t >= DROP_START) {
        return 1.0;
    }
    if (t < BREAK_START) {
        return (BREAK_START - t) / RAMP;
    }
    if (t >= DROP_START - RAMP) {
        return (t - (DROP_START - RAMP)) / RAMP;
    }
    return 0.0;
}

// Eases down from 130 s, then fades out over the final second.
double MasterFade(double t)
{
    constexpr double EASE_START = 130.0;
    constexpr double FADE_START = 137.0;
    if (t < EASE_START) {
        return 1.0;
    }
    if (t < FADE_START) {
        return 1.0 - 0.3 * (t - EASE_START) / (FADE_START - EASE_START);
    }
    const double x = (TRACK_SECONDS - t) / (TRACK_SECONDS - FADE_START);
    return 0.7 * (x > 0.0 ? x * x : 0.0);
}

// Removes the small DC offset that decaying kicks leave (corner near 3.5 Hz).
struct DcBlocker {
    double lastIn = 0.0;
    double lastOut = 0.0;
};

double DcBlock(DcBlocker& d, double x)
{
    d.lastOut = x - d.lastIn + 0.9995 * d.lastOut;
    d.lastIn = x;
    return d.lastOut;
}

std::int16_t ToPcm(double x)
{
    return static_cast<std::int16_t>(std::floor(SoftLimit(x) * FULL_SCALE + 0.5));
}

void SilenceBreak(Mix& mix)
{
    const std::size_t last = std::min(SecondsToFrame(DROP_START), mix.music.left.size());
    for (std::size_t i = SecondsToFrame(BREAK_START - 0.01); i < last; ++i) {
        const auto gate = static_cast<float>(BreakGate(static_cast<double>(i) / SAMPLE_RATE));
        mix.music.left[i] *= gate;
        mix.music.right[i] *= gate;
        mix.drums.left[i] *= gate;
        mix.drums.right[i] *= gate;
    }
}

// `next` skips pumps that are over; pumps must be sorted by start.
double Duck(const std::vector<Pump>& pumps, std::size_t& next, double t)
{
    while (next < pumps.size() && pumps[next].start + PUMP_SECONDS <= t) {
        ++next;
    }
    double gain = 1.0;
    for (std::size_t j = next; j < pumps.size() && pumps[j].start <= t; ++j) {
        const double x = 1.0 - (t - pumps[j].start) / PUMP_SECONDS;
        gain = std::min(gain, 1.0 - pumps[j].depth * x * x);
    }
    return gain;
}

} // namespace

std::vector<std::int16_t> RenderTrack()
{
    const std::size_t frames = SecondsToFrame(TRACK_SECONDS);
    Mix mix = MakeMix(frames);
    Arrange(mix);
    PingPongDelay(mix.send, mix.music, 3.0 * BEAT / 4.0, 0.38, 0.28);
    mix.send.clear();
    mix.send.shrink_to_fit();
    SilenceBreak(mix);
    AddEffects(mix);
    std::sort(mix.pumps.begin(), mix.pumps.end(),
        [](const Pump& a, const Pump& b) { return a.start < b.start; });
    std::vector<std::int16_t> pcm(frames * 2);
    std::size_t nextPump = 0;
    DcBlocker dcLeft;
    DcBlocker dcRight;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double duck = Duck(mix.pumps, nextPump, t);
        const double gain = MASTER_GAIN * MasterFade(t);
        const double left = mix.music.left[i] * duck + mix.drums.left[i];
        const double right = mix.music.right[i] * duck + mix.drums.right[i];
        pcm[2 * i] = ToPcm(DcBlock(dcLeft, left) * gain);
        pcm[2 * i + 1] = ToPcm(DcBlock(dcRight, right) * gain);
    }
    return pcm;
}
