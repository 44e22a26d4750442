// Building blocks for the default track: math, noise, oscillators, filters.
// Only +, -, *, /, floor and sqrt are used, so the output is bit-identical on
// every IEEE machine regardless of the libm version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double LN2 = 0.69314718055994530942;

double Sin(double x);
double Exp(double x);
double Exp2(double x);
double MidiToHz(double note);
// Per-sample multiplier that decays by 1/e over `seconds`.
double DecayFactor(double seconds);
std::size_t SecondsToFrame(double seconds);

// Accumulation buffers: a window of frames that slides along the track, so the whole track is
// never held as floats. Frame i lives at i & mask, a window's length being a power of two; frames
// at or past `frames`, the track's end, are dropped. Floats leave far more precision than
// 16-bit output needs.
struct Mono {
    std::vector<float> samples;
    std::size_t mask;
    std::size_t frames;
};

struct Bus {
    Mono left;
    Mono right;
};

Mono MakeMono(std::size_t frames, std::size_t window);
Bus MakeBus(std::size_t frames, std::size_t window);

inline float& At(Mono& bus, std::size_t i)
{
    return bus.samples[i & bus.mask];
}

inline void Put(Bus& bus, std::size_t i, double l, double r)
{
    if (i < bus.left.frames) {
        At(bus.left, i) += static_cast<float>(l);
        At(bus.right, i) += static_cast<float>(r);
    }
}

inline void Put(Mono& bus, std::size_t i, double v)
{
    if (i < bus.frames) {
        At(bus, i) += static_cast<float>(v);
    }
}

// Constant-power pan gains, pan in [-1, 1].
struct Pan {
    double left;
    double right;
};

Pan PanGains(double pan);

// xorshift32: tiny and the same everywhere.
struct Rng {
    std::uint32_t state;
};

Rng SeedRng(std::size_t frame, std::uint32_t salt);
double Noise(Rng& rng); // in [-1, 1)

// Phase in [0, 1), inc = hz / SAMPLE_RATE.
struct Osc {
    double phase;
    double inc;
};

Osc MakeOsc(double hz, double phase);
double SineTick(Osc& osc);

// Smooths the wrap of a naive saw over one sample.
inline double PolyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

inline void Advance(Osc& osc)
{
    osc.phase += osc.inc;
    if (osc.phase >= 1.0) {
        osc.phase -= 1.0;
    }
}

// Band-limited saw; inline because pads run a dozen of these per sample.
inline double SawTick(Osc& osc)
{
    const double v = 2.0 * osc.phase - 1.0 - PolyBlep(osc.phase, osc.inc);
    Advance(osc);
    return v;
}

inline double SquareTick(Osc& osc)
{
    double shifted = osc.phase + 0.5;
    if (shifted >= 1.0) {
        shifted -= 1.0;
    }
    const double v = (osc.phase < 0.5 ? 1.0 : -1.0) + PolyBlep(osc.phase, osc.inc)
        - PolyBlep(shifted, osc.inc);
    Advance(osc);
    return v;
}

// Topology-preserving state variable filter.
struct Svf {
    double ic1 = 0.0;
    double ic2 = 0.0;
    double k = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
};

struct SvfOut {
    double low;
    double band;
    double high;
};

void SvfTune(Svf& f, double hz, double q);

inline SvfOut SvfTick(Svf& f, double in)
{
    const double v3 = in - f.ic2;
    const double v1 = f.a1 * f.ic1 + f.a2 * v3;
    const double v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    return SvfOut{v2, v1, in - f.k * v1 - v2};
}
