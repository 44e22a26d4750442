// Mixdown: echo, kick ducking, the pre-drop mute, DC removal, master fades
// and a soft limiter whose ceiling leaves room for the peaks between samples.
#include "track_render.h"

#include <algorithm>
#include <cmath>

#include "track_arrangement.h"
#include "track_instruments.h"

namespace {

constexpr double MASTER_GAIN = 0.8;
constexpr double KNEE = 0.7;
// The soft limiter's ceiling, 3.46 dB under full scale. The music peaks between its samples
// 2.1 dB over its highest sample, and lossy encoders rebuild those peaks and add their own:
// under this ceiling the true peak is -2 dBTP, room enough for AAC, MP3 and Opus to decode
// unclipped. A gain after the limiter, not before it, so the limiting, and with it the music,
// is as it was.
constexpr double FULL_SCALE = 22000.0;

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

// Frames a group of the arrangement can reach past where the output stands: the build-up's
// four bars and the effects over them (90 to 97.5 s), with their tails, fit with room to spare.
constexpr std::size_t WINDOW_FRAMES = std::size_t{1} << 19; // 11.9 s

// Plays the next group of the arrangement: more frames hold all of it.
void ArrangeNext(TrackSynth& synth)
{
    const double end = ArrangeGroup(synth.mix, synth.nextGroup++);
    synth.arranged = synth.nextGroup == ArrangementGroups() ? synth.frames : std::min(synth.frames, SecondsToFrame(end));
}

// The echo, then the break's silence, over the frames the arrangement has filled. The break
// silences music and drums, echo included, but not the effects that play through it.
void EchoArranged(TrackSynth& synth)
{
    Mix& mix = synth.mix;
    const std::size_t silenceFirst = SecondsToFrame(BREAK_START - 0.01);
    const std::size_t silenceEnd = SecondsToFrame(DROP_START);
    for (std::size_t i = synth.echoed; i < synth.arranged; ++i) {
        float& send = At(mix.send, i);
        PingPongTick(synth.echo, send, mix.music, i);
        send = 0.0f;
        if (i >= silenceFirst && i < silenceEnd) {
            const auto gate = static_cast<float>(BreakGate(static_cast<double>(i) / SAMPLE_RATE));
            At(mix.music.left, i) *= gate;
            At(mix.music.right, i) *= gate;
            At(mix.drums.left, i) *= gate;
            At(mix.drums.right, i) *= gate;
        }
    }
    synth.echoed = synth.arranged;
}

// Frames before this are finished: all but the effects' span until the effects are in.
std::size_t FinishedFrames(const TrackSynth& synth)
{
    return synth.effectsAdded ? synth.echoed : std::min(synth.echoed, SecondsToFrame(EFFECTS_START));
}

void MixDown(TrackSynth& synth, std::int16_t* out, std::size_t end)
{
    Mix& mix = synth.mix;
    for (std::size_t i = synth.made; i < end; ++i, out += 2) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double duck = Duck(mix.pumps, synth.nextPump, t);
        const double gain = MASTER_GAIN * MasterFade(t);
        float& musicLeft = At(mix.music.left, i);
        float& musicRight = At(mix.music.right, i);
        float& drumsLeft = At(mix.drums.left, i);
        float& drumsRight = At(mix.drums.right, i);
        const double left = musicLeft * duck + drumsLeft;
        const double right = musicRight * duck + drumsRight;
        out[0] = ToPcm(DcBlock(synth.dcLeft, left) * gain);
        out[1] = ToPcm(DcBlock(synth.dcRight, right) * gain);
        musicLeft = musicRight = drumsLeft = drumsRight = 0.0f; // the window's next lap adds here
    }
    synth.made = end;
}

} // namespace

std::size_t TrackFrames()
{
    return SecondsToFrame(TRACK_SECONDS);
}

void StartTrack(TrackSynth& synth)
{
    synth = TrackSynth{};
    synth.frames = TrackFrames();
    synth.mix = MakeMix(synth.frames, WINDOW_FRAMES);
    synth.echo = MakePingPong(3.0 * BEAT / 4.0, 0.38, 0.28);
}

std::size_t MakeTrack(TrackSynth& synth, std::int16_t* out, std::size_t frames)
{
    const std::size_t first = synth.made;
    const std::size_t end = std::min(synth.frames, synth.made + frames);
    while (synth.made < end) {
        if (!synth.effectsAdded && synth.echoed >= SecondsToFrame(DROP_START)) {
            AddEffects(synth.mix);
            synth.effectsAdded = true;
        }
        const std::size_t finished = std::min(end, FinishedFrames(synth));
        if (finished > synth.made) {
            MixDown(synth, out + TRACK_CHANNELS * (synth.made - first), finished);
        } else {
            ArrangeNext(synth);
            EchoArranged(synth);
        }
    }
    return end - first;
}

std::vector<std::int16_t> RenderTrack()
{
    TrackSynth synth;
    StartTrack(synth);
    std::vector<std::int16_t> pcm(synth.frames * TRACK_CHANNELS);
    MakeTrack(synth, pcm.data(), synth.frames);
    return pcm;
}
