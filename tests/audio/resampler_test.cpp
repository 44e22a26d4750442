// The converter the Windows build plays through (platform/audio/resampler.h), natively: equal
// rates pass samples through untouched; a sine comes out clean at every common rate pair; a
// click comes out where its time says, so a seek lands exactly; channels fold as documented.
#include "platform/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Converts `in` as the music streams do: in reads of 4096 frames, taking what is ready after
// each, then silence until `outFrames` have come out.
std::vector<float> Convert(const std::vector<float> &in, int channels, int rate, int outChannels, int outRate,
                           int64_t outFrames)
{
    Resampler *r = NewResampler(channels, rate, outChannels, outRate);
    EXPECT_NE(r, nullptr);
    if (!r) return {};
    std::vector<float> out, chunk(4096 * 8), silence(4096 * (size_t)channels, 0.0f);
    const int64_t inFrames = (int64_t)in.size() / channels;
    int64_t put = 0;
    while ((int64_t)out.size() < outFrames * outChannels) {
        const int ready = ResamplerAvailable(r);
        if (ready > 0) {
            const int got = ResamplerGet(r, chunk.data(), std::min(ready, 4096));
            out.insert(out.end(), chunk.begin(), chunk.begin() + got * outChannels);
        } else if (put < inFrames) {
            const int frames = (int)std::min<int64_t>(4096, inFrames - put);
            EXPECT_TRUE(ResamplerPut(r, in.data() + put * channels, frames));
            put += frames;
        } else {
            EXPECT_TRUE(ResamplerPut(r, silence.data(), 4096));
        }
    }
    FreeResampler(r);
    out.resize((size_t)(outFrames * outChannels));
    return out;
}

// What is left of a sine of `hz` once the best-fitting sine of that frequency is taken out, in dB
// of the sine, over the middle of the signal (away from its start and end).
double SpuriousDb(const std::vector<float> &x, int rate, double hz)
{
    const size_t from = x.size() / 4, to = 3 * x.size() / 4;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < to; i++) {
        const double s = std::sin(2 * PI * hz * (double)i / rate), c = std::cos(2 * PI * hz * (double)i / rate);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, residual = 0;
    for (size_t i = from; i < to; i++) {
        const double fit = a * std::sin(2 * PI * hz * (double)i / rate) + b * std::cos(2 * PI * hz * (double)i / rate);
        signal += fit * fit;
        residual += (x[i] - fit) * (x[i] - fit);
    }
    return 10 * std::log10(residual / signal);
}

std::vector<float> Sine(int rate, double hz, int frames, float amplitude)
{
    std::vector<float> x((size_t)frames);
    for (int i = 0; i < frames; i++) x[(size_t)i] = amplitude * (float)std::sin(2 * PI * hz * i / rate);
    return x;
}

}  // namespace

TEST(Resampler, EqualRatesPassTheSamplesThroughUntouched)
{
    std::vector<float> in(3 * 10000);
    for (size_t i = 0; i < in.size(); i++) in[i] = (float)std::sin((double)i * 0.37) * 0.9f;
    const std::vector<float> out = Convert(in, 3, 48000, 3, 48000, 10000);
    EXPECT_EQ(out, in);
}

TEST(Resampler, ASineComesOutCleanAtEveryCommonRatePair)
{
    struct Case { int rate, outRate; double hz; };
    const Case cases[] = {
        { 44100, 48000, 1000 }, { 48000, 44100, 1000 }, { 22050, 48000, 1000 }, { 96000, 48000, 1000 },
        { 8000, 44100, 440 },   { 44100, 48000, 15000 }, { 384000, 44100, 1000 }, { 11025, 96000, 3000 },
    };
    for (const Case &c : cases) {
        const int frames = c.rate;  // a second
        const std::vector<float> in = Sine(c.rate, c.hz, frames, 0.5f);
        const int64_t outFrames = (int64_t)frames * c.outRate / c.rate;
        const std::vector<float> out = Convert(in, 1, c.rate, 1, c.outRate, outFrames);
        const double db = SpuriousDb(out, c.outRate, c.hz);
        RecordProperty(std::to_string(c.rate) + "_" + std::to_string(c.outRate) + "_" + std::to_string((int)c.hz), (int)db);
        EXPECT_LT(db, -80.0) << c.rate << " Hz to " << c.outRate << " Hz, a sine of " << c.hz << " Hz";
    }
}

TEST(Resampler, AboveTheOutputsNyquistFrequencyNothingComesThrough)
{
    // 23 kHz at 96 kHz is above 48 kHz's 22.05 kHz Nyquist frequency: it must not fold back down.
    const std::vector<float> in = Sine(96000, 23000, 96000, 0.5f);
    const std::vector<float> out = Convert(in, 1, 96000, 1, 44100, 44100);
    double energy = 0;
    for (size_t i = out.size() / 4; i < 3 * out.size() / 4; i++) energy += (double)out[i] * out[i];
    const double db = 10 * std::log10(energy / (double)(out.size() / 2) / (0.5 * 0.25));
    RecordProperty("folded_db", (int)db);
    EXPECT_LT(db, -80.0);
}

TEST(Resampler, AClickComesOutAtItsOwnTime)
{
    struct Case { int rate, outRate, at; };
    const Case cases[] = { { 44100, 48000, 44100 / 3 }, { 48000, 44100, 30000 }, { 22050, 44100, 12345 }, { 8000, 48000, 4001 } };
    for (const Case &c : cases) {
        std::vector<float> in((size_t)c.rate * 2, 0.0f);
        in[(size_t)c.at] = 1.0f;
        const std::vector<float> out = Convert(in, 1, c.rate, 1, c.outRate, (int64_t)c.outRate * 2);
        size_t peak = 0;
        for (size_t i = 0; i < out.size(); i++) {
            if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
        }
        const double expected = (double)c.at * c.outRate / c.rate;
        EXPECT_LE(std::fabs((double)peak - expected), 0.5 + 1e-9) << c.rate << " to " << c.outRate;
    }
}

TEST(Resampler, ChannelsFoldAsDocumented)
{
    const float F = 0.70710678f;
    struct Case { const char *name; int channels, outChannels; std::vector<float> in, out; };
    const Case cases[] = {
        { "mono to stereo", 1, 2, { 0.5f }, { 0.5f, 0.5f } },
        { "stereo to mono", 2, 1, { 0.2f, 0.6f }, { 0.4f } },
        { "mono to 5.1", 1, 6, { 0.5f }, { 0.5f, 0.5f, 0, 0, 0, 0 } },
        { "5.1 to stereo", 6, 2, { 1, 2, 3, 100, 5, 6 }, { 1 + F * 3 + F * 5, 2 + F * 3 + F * 6 } },
        { "7.1 to stereo", 8, 2, { 1, 2, 0, 100, 5, 6, 7, 8 }, { 1 + F * 5 + F * 7, 2 + F * 6 + F * 8 } },
        { "stereo to quad", 2, 4, { 0.1f, 0.2f }, { 0.1f, 0.2f, 0, 0 } },
    };
    for (const Case &c : cases) {
        std::vector<float> out((size_t)c.outChannels, -9.0f);
        MapChannels(c.in.data(), c.channels, out.data(), c.outChannels, 1);
        for (size_t i = 0; i < out.size(); i++) EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.name << ", channel " << i;
    }
}
