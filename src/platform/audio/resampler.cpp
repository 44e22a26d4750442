// The band-limited converter (resampler.h). The kernel is tabulated once per converter at
// RESAMPLER_PHASES points per input frame and read with linear interpolation between them.
#include "platform/audio/resampler.h"

#include "platform/audio/audio_internal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

constexpr int RESAMPLER_ZERO_CROSSINGS = 48;  // of the sinc on each side: the stop band starts by Nyquist
constexpr int RESAMPLER_PHASES = 128;         // table points per input frame
constexpr double RESAMPLER_BETA = 9.0;        // Kaiser window: side lobes near -90 dB
constexpr double RESAMPLER_PASSBAND = 0.94;   // of the lower Nyquist frequency kept
constexpr float FOLD = 0.70710678f;           // -3 dB

struct Resampler {
    int channels, rate, outChannels, outRate;
    bool passThrough;      // equal rates
    int halfWidth;         // input frames on each side of an output frame's position
    float *kernel;         // halfWidth * RESAMPLER_PHASES + 2 points from 0 to halfWidth
    float *input;          // mapped to outChannels; capacity frames
    int64_t capacity;
    int64_t end;           // frames in input
    int64_t index;         // the next output frame's position: index + remainder / outRate
    int64_t remainder;
};

void MapChannels(const float *in, int channels, float *out, int outChannels, int frames)
{
    for (int f = 0; f < frames; f++, in += channels, out += outChannels) {
        if (channels == outChannels) {
            memcpy(out, in, sizeof(float) * (size_t)channels);
        } else if (outChannels == 1) {
            float sum = 0.0f;
            for (int c = 0; c < channels; c++) sum += in[c];
            out[0] = sum / (float)channels;
        } else if (channels == 1) {
            for (int c = 0; c < outChannels; c++) out[c] = c < 2 ? in[0] : 0.0f;
        } else if (outChannels == 2) {
            float left = in[0], right = in[1];
            if (channels > 2) {  // centre
                left += FOLD * in[2];
                right += FOLD * in[2];
            }
            for (int c = 4; c + 1 < channels; c += 2) {  // back and side pairs; 3 is low frequency
                left += FOLD * in[c];
                right += FOLD * in[c + 1];
            }
            out[0] = left;
            out[1] = right;
        } else {  // more channels on both sides: those in common, the rest silent
            for (int c = 0; c < outChannels; c++) out[c] = c < channels ? in[c] : 0.0f;
        }
    }
}

static double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-12 * sum; k++) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The cut-off as a fraction of the input's Nyquist frequency: below the output's when it is lower.
static double Cutoff(const Resampler *r)
{
    return RESAMPLER_PASSBAND * (r->outRate < r->rate ? (double)r->outRate / r->rate : 1.0);
}

static void FillKernel(Resampler *r)
{
    const double cutoff = Cutoff(r);
    const int points = r->halfWidth * RESAMPLER_PHASES;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= points + 1; i++) {
        const double x = (double)i / RESAMPLER_PHASES;
        const double u = x / r->halfWidth;
        double value = 0.0;
        if (u < 1.0) {
            const double y = pi * cutoff * x;
            const double sinc = x == 0.0 ? 1.0 : std::sin(y) / y;
            value = cutoff * sinc * BesselI0(RESAMPLER_BETA * std::sqrt(1.0 - u * u)) / BesselI0(RESAMPLER_BETA);
        }
        r->kernel[i] = (float)value;
    }
}

Resampler *NewResampler(int channels, int rate, int outChannels, int outRate)
{
    if (channels < 1 || channels > MUSIC_MAX_CHANNELS || outChannels < 1 || outChannels > MUSIC_MAX_CHANNELS ||
        rate < 1 || rate > MUSIC_MAX_RATE || outRate < 1 || outRate > MUSIC_MAX_RATE)
        return nullptr;
    Resampler *r = new (std::nothrow) Resampler{};
    if (!r) return nullptr;
    r->channels = channels;
    r->rate = rate;
    r->outChannels = outChannels;
    r->outRate = outRate;
    r->passThrough = rate == outRate;
    if (!r->passThrough) {
        r->halfWidth = (int)std::ceil(RESAMPLER_ZERO_CROSSINGS / Cutoff(r));
        r->kernel = new (std::nothrow) float[(size_t)r->halfWidth * RESAMPLER_PHASES + 2];
        if (!r->kernel) {
            FreeResampler(r);
            return nullptr;
        }
        FillKernel(r);
    }
    // Room for the reads the music streams make, so playing never needs more.
    r->capacity = 2 * (int64_t)MUSIC_READ_FRAMES + 4 * (int64_t)r->halfWidth;
    r->input = new (std::nothrow) float[(size_t)(r->capacity * outChannels)];
    if (!r->input) {
        FreeResampler(r);
        return nullptr;
    }
    ResamplerClear(r);
    return r;
}

void FreeResampler(Resampler *r)
{
    delete[] r->kernel;
    delete[] r->input;
    delete r;
}

void ResamplerClear(Resampler *r)
{
    // Silence before the start, so the first frames have their whole filter.
    const int64_t history = r->passThrough ? 0 : r->halfWidth;
    std::memset(r->input, 0, sizeof(float) * (size_t)(history * r->outChannels));
    r->end = r->index = history;
    r->remainder = 0;
}

// Room for `frames` more: drops what no output frame needs any more, then grows if it must.
static bool MakeRoom(Resampler *r, int64_t frames)
{
    const int64_t keepFrom = r->passThrough ? r->index : r->index - r->halfWidth;
    if (keepFrom > 0 && r->end + frames > r->capacity) {
        const int64_t kept = r->end - keepFrom;
        memmove(r->input, r->input + keepFrom * r->outChannels, sizeof(float) * (size_t)(kept * r->outChannels));
        r->end = kept;
        r->index -= keepFrom;
    }
    if (r->end + frames <= r->capacity) return true;
    const int64_t capacity = 2 * (r->end + frames);
    float *grown = new (std::nothrow) float[(size_t)(capacity * r->outChannels)];
    if (!grown) return false;
    if (r->input) memcpy(grown, r->input, sizeof(float) * (size_t)(r->end * r->outChannels));
    delete[] r->input;
    r->input = grown;
    r->capacity = capacity;
    return true;
}

bool ResamplerPut(Resampler *r, const float *samples, int frames)
{
    if (frames <= 0) return frames == 0;
    if (!MakeRoom(r, frames)) return false;
    MapChannels(samples, r->channels, r->input + r->end * r->outChannels, r->outChannels, frames);
    r->end += frames;
    return true;
}

int ResamplerAvailable(const Resampler *r)
{
    if (r->passThrough) return (int)(r->end - r->index);
    // Output n needs input frames up to floor(position) + halfWidth, below end.
    const int64_t last = r->end - r->halfWidth - 1;  // the last whole position usable
    const int64_t room = (last + 1) * r->outRate - (r->index * r->outRate + r->remainder);
    if (room <= 0) return 0;
    const int64_t count = (room + r->rate - 1) / r->rate;
    return count > INT32_MAX ? INT32_MAX : (int)count;
}

int ResamplerGet(Resampler *r, float *out, int frames)
{
    const int available = ResamplerAvailable(r);
    const int count = frames < available ? frames : available;
    const int channels = r->outChannels;
    if (r->passThrough) {
        memcpy(out, r->input + r->index * channels, sizeof(float) * (size_t)(count * channels));
        r->index += count;
        return count;
    }
    const float step = 1.0f / (float)r->outRate;
    for (int n = 0; n < count; n++, out += channels) {
        float sum[MUSIC_MAX_CHANNELS] = {};
        const float phase = (float)r->remainder * step;  // the position's fraction
        const float *frame = r->input + (r->index - r->halfWidth + 1) * channels;
        for (int d = -r->halfWidth + 1; d <= r->halfWidth; d++, frame += channels) {
            const float x = std::fabs((float)d - phase) * (float)RESAMPLER_PHASES;
            const int at = (int)x;
            const float weight = r->kernel[at] + (x - (float)at) * (r->kernel[at + 1] - r->kernel[at]);
            for (int c = 0; c < channels; c++) sum[c] += frame[c] * weight;
        }
        for (int c = 0; c < channels; c++) out[c] = sum[c];
        r->remainder += r->rate;
        r->index += r->remainder / r->outRate;
        r->remainder %= r->outRate;
    }
    return count;
}
