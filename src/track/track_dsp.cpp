// Deterministic math and DSP primitives for the default track.
#include "track_dsp.h"

#include <cmath>

// Builds the track's sines, exponentials, noise and filter tuning from plain arithmetic with floor
// and ldexp, because library sines and exponentials can differ in their last digits between
// platforms. Pitch and decay rest on Exp; panning, oscillators and filter tuning rest on Sin, with
// cosine taken as Sin(x + PI / 2). Noise and SineTick advance the state passed in, so the order of
// calls decides their values.
double Sin(double x)
{
    // Reduce to [-pi/2, pi/2], then an odd Taylor polynomial (error < 1e-9).
    double r = x - std::floor(x / (2.0 * PI) + 0.5) * (2.0 * PI);
    // Mirrors about a quarter turn, which keeps the sine: 2.0 becomes about 1.14.
    if (r > PI / 2.0) {
        r = PI - r;
    } else if (r < -PI / 2.0) {
        r = -PI - r;
    }
    const double r2 = r * r;
    return r * (1.0 + r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0
        + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0)))))));
}

double Exp(double x)
{
    // The result would be under 1e-304, and a far lower x would overflow the int cast below.
    if (x < -700.0) {
        return 0.0;
    }
    // x = n ln2 + r with |r| <= ln2 / 2; the series converges fast there.
    const double n = std::floor(x / LN2 + 0.5);
    const double r = x - n * LN2;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; ++i) {
        term *= r / i;
        sum += term;
    }
    // Multiplies by 2^n: for x = 1, n is 1 and sum about 1.359, giving 2.718.
    return std::ldexp(sum, static_cast<int>(n));
}

double Exp2(double x)
{
    return Exp(x * LN2);
}

double MidiToHz(double note)
{
    return 440.0 * Exp2((note - 69.0) / 12.0);
}

double DecayFactor(double seconds)
{
    return Exp(-1.0 / (seconds * SAMPLE_RATE));
}

std::size_t SecondsToFrame(double seconds)
{
    if (seconds <= 0.0) {
        return 0;
    }
    return static_cast<std::size_t>(std::floor(seconds * SAMPLE_RATE + 0.5));
}

Mono MakeMono(std::size_t frames, std::size_t window)
{
    return Mono{std::vector<float>(window, 0.0f), window - 1, frames};
}

Bus MakeBus(std::size_t frames, std::size_t window)
{
    return Bus{MakeMono(frames, window), MakeMono(frames, window)};
}

Pan PanGains(double pan)
{
    // Centre gives both sides 0.707, so the summed power stays constant.
    const double angle = (pan + 1.0) * PI / 4.0;
    return Pan{Sin(angle + PI / 2.0), Sin(angle)};
}

Rng SeedRng(std::size_t frame, std::uint32_t salt)
{
    std::uint32_t s = static_cast<std::uint32_t>(frame) * 2654435761u ^ (salt * 40503u + 0x9e3779b9u);
    // Xorshift never leaves a zero state.
    if (s == 0) {
        s = 0x12345678u;
    }
    Rng rng{s};
    for (int i = 0; i < 4; ++i) {
        Noise(rng); // decorrelate nearby seeds
    }
    return rng;
}

double Noise(Rng& rng)
{
    std::uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return static_cast<double>(static_cast<std::int32_t>(x)) / 2147483648.0;
}

Osc MakeOsc(double hz, double phase)
{
    return Osc{phase, hz / SAMPLE_RATE};
}

double SineTick(Osc& osc)
{
    const double v = Sin(2.0 * PI * osc.phase);
    Advance(osc);
    return v;
}

void SvfTune(Svf& f, double hz, double q)
{
    const double limit = 0.45 * SAMPLE_RATE;
    // Staying below half the sample rate keeps the tangent on the next line finite and positive.
    const double w = PI * (hz < 10.0 ? 10.0 : (hz > limit ? limit : hz)) / SAMPLE_RATE;
    const double g = Sin(w) / Sin(w + PI / 2.0);
    f.k = 1.0 / q;
    f.a1 = 1.0 / (1.0 + g * (g + f.k));
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
}

