// A band-limited converter of interleaved float frames from one rate and channel count to
// another: channels mapped first, then a Kaiser-windowed sinc evaluated at each output frame's
// exact input position (a rational step, so it never drifts). Zero-phase: a sound at input frame
// k comes out at output frame k * outRate / inRate, which keeps seeks exact. Equal rates pass the
// samples through untouched. No dependencies; the Windows build converts with it.
#pragma once

struct Resampler;

// Null when out of memory or a count is out of range.
Resampler *NewResampler(int channels, int rate, int outChannels, int outRate);
void FreeResampler(Resampler *resampler);
// Takes `frames` frames of `channels` channels; false when out of memory.
bool ResamplerPut(Resampler *resampler, const float *samples, int frames);
// Output frames that can be had now: those whose filter has all its input.
int ResamplerAvailable(const Resampler *resampler);
// Up to `frames` output frames into out; how many it gave.
int ResamplerGet(Resampler *resampler, float *out, int frames);
// Forgets all input: the next frame put is the new start.
void ResamplerClear(Resampler *resampler);

// Where a source's channels go among the device's (WAVE order: front left, front right, centre,
// low frequency, back left, back right, side left, side right). Mono goes to both fronts; a
// stereo or wider source folds into stereo with the centre and surrounds at -3 dB, the low
// frequency left out; into mono, everything is averaged. Exposed for the tests.
void MapChannels(const float *in, int channels, float *out, int outChannels, int frames);
