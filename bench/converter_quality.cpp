// A measured run, not a benchmark of speed: how clean the Windows build's converter
// (platform/audio/resampler.h) is beside SDL 2's (SDL_AudioStream, the Linux build's). A second of
// a sine at half scale goes through each at a rate pair; printed is what is left once the best
// fitting sine is taken out, over the middle half, in dB of the sine: the spurious level. And
// for a tone above the output's Nyquist frequency, how much folds back.
#include "platform/audio/resampler.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

std::vector<float> Sine(int rate, double hz, int frames)
{
    std::vector<float> x((size_t)frames);
    for (int i = 0; i < frames; i++) x[(size_t)i] = 0.5f * (float)std::sin(2 * PI * hz * i / rate);
    return x;
}

std::vector<float> Ours(const std::vector<float> &in, int rate, int outRate)
{
    Resampler *r = NewResampler(1, rate, 1, outRate);
    std::vector<float> silence(4096, 0.0f), out((size_t)outRate);
    ResamplerPut(r, in.data(), (int)in.size());
    size_t got = 0;
    while (got < out.size()) {
        const int ready = ResamplerAvailable(r);
        if (ready == 0) ResamplerPut(r, silence.data(), (int)silence.size());
        else got += (size_t)ResamplerGet(r, out.data() + got, (int)std::min<size_t>((size_t)ready, out.size() - got));
    }
    FreeResampler(r);
    return out;
}

std::vector<float> Sdl(const std::vector<float> &in, int rate, int outRate)
{
    SDL_AudioStream *s = SDL_NewAudioStream(AUDIO_F32SYS, 1, rate, AUDIO_F32SYS, 1, outRate);
    SDL_AudioStreamPut(s, in.data(), (int)(in.size() * sizeof(float)));
    SDL_AudioStreamFlush(s);
    std::vector<float> out((size_t)outRate);
    const int got = SDL_AudioStreamGet(s, out.data(), (int)(out.size() * sizeof(float)));
    out.resize((size_t)got / sizeof(float));
    SDL_FreeAudioStream(s);
    return out;
}

double SpuriousDb(const std::vector<float> &x, int rate, double hz)
{
    const size_t from = x.size() / 4, to = 3 * x.size() / 4;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < to; i++) {
        const double s = std::sin(2 * PI * hz * (double)i / rate), c = std::cos(2 * PI * hz * (double)i / rate);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, residual = 0;
    for (size_t i = from; i < to; i++) {
        const double fit = a * std::sin(2 * PI * hz * (double)i / rate) + b * std::cos(2 * PI * hz * (double)i / rate);
        signal += fit * fit;
        residual += (x[i] - fit) * (x[i] - fit);
    }
    return 10 * std::log10(residual / signal);
}

double FoldedDb(const std::vector<float> &x)
{
    double energy = 0;
    for (size_t i = x.size() / 4; i < 3 * x.size() / 4; i++) energy += (double)x[i] * x[i];
    return 10 * std::log10(energy / (double)(x.size() / 2) / 0.125 + 1e-30);
}

}  // namespace

int main()
{
    struct Pair { int rate, outRate; double hz; };
    const Pair pairs[] = { { 44100, 48000, 1000 }, { 48000, 44100, 1000 }, { 22050, 48000, 1000 },
                           { 96000, 48000, 1000 }, { 8000, 44100, 440 },   { 44100, 48000, 15000 },
                           { 384000, 44100, 1000 }, { 11025, 96000, 3000 } };
    printf("%-26s %12s %12s\n", "spurious level of a sine", "program's", "SDL 2's");
    for (const Pair &p : pairs) {
        const std::vector<float> in = Sine(p.rate, p.hz, p.rate);
        char name[64];
        snprintf(name, sizeof name, "%d to %d Hz, %g Hz", p.rate, p.outRate, p.hz);
        printf("%-26s %9.1f dB %9.1f dB\n", name, SpuriousDb(Ours(in, p.rate, p.outRate), p.outRate, p.hz),
               SpuriousDb(Sdl(in, p.rate, p.outRate), p.outRate, p.hz));
    }
    const std::vector<float> high = Sine(96000, 23000, 96000);
    printf("%-26s %9.1f dB %9.1f dB\n", "23 kHz folded, 96 to 44.1", FoldedDb(Ours(high, 96000, 44100)),
           FoldedDb(Sdl(high, 96000, 44100)));
    return 0;
}
