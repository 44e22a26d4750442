// Drum, synth and effect voices for the default track.
#include "track_instruments.h"

#include <cmath>
#include <vector>

namespace {

// Renders musical events as samples added to buses, so overlapping events simply sum. A voice
// converts its times to frames, sets up oscillators, filters and decay factors as locals, then
// runs one loop that shapes a sample and hands it to Put, which drops frames past the track's end.
// Voices keep no state between calls, and their noise is seeded from the start frame plus a number
// of their own, so an event's noise doesn't depend on the order of the calls. Pluck and Lead also
// feed a mono send, the kind of signal the ping-pong echo takes in frame by frame.
constexpr double SR = SAMPLE_RATE;

// Mix balance between instruments; score velocities stay in 0..1.
constexpr double KICK_TRIM = 0.8;
constexpr double PAD_TRIM = 2.0;
constexpr double PLUCK_TRIM = 1.6;
constexpr double LEAD_TRIM = 1.6;

// Linear fade over the last `fade` frames so truncated tails never click.
double TailGain(std::size_t i, std::size_t length, std::size_t fade)
{
    // Written as a sum because length - fade would wrap in unsigned arithmetic for events shorter
    // than the fade. Such an event starts partly faded: length 200 with fade 400 begins at 0.5.
    if (i + fade < length) {
        return 1.0;
    }
    // Runs from exactly 1 at i = length - fade down to 1 / fade on the last frame, so there is no
    // step at either end. Needs i < length.
    return static_cast<double>(length - i) / static_cast<double>(fade);
}

// Linear fade-in from 0 at frame 0 to 1 at `frames`, flat after that. Zero frames gives 1 at once,
// with no division by zero.
double Ramp(std::size_t i, std::size_t frames)
{
    return i < frames ? static_cast<double>(i) / static_cast<double>(frames) : 1.0;
}

} // namespace

// A sine whose frequency drops from 161 Hz towards 46 Hz while its level decays more slowly, with
// a short noise click on the front.
void Kick(Bus& bus, double start, double velocity)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(0.42);
    const double pitchDecay = DecayFactor(0.032);
    const double ampDecay = DecayFactor(0.15);
    Rng rng = SeedRng(first, 1);
    double pitch = 1.0;
    double amp = velocity * KICK_TRIM;
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        // Phase counts cycles and is summed step by step, so the falling pitch bends the wave
        // without jumps.
        phase += (46.0 + 115.0 * pitch) / SR;
        double v = Sin(2.0 * PI * phase) * amp;
        // Quiet samples gain up to 1.6 times while a full-scale 1.0 stays 1.0; 0.5 becomes 0.8 /
        // 1.3, about 0.62.
        v = 1.6 * v / (1.0 + 0.6 * std::fabs(v)); // a little drive for punch
        // The click lasts about 2 ms and is added after the drive, so it isn't shaped by it, nor
        // scaled by KICK_TRIM.
        if (i < 90) {
            v += Noise(rng) * 0.25 * velocity * (1.0 - static_cast<double>(i) / 90.0);
        }
        // The envelope is still near 6% at 0.42 s (e^-2.8), so the cut needs this fade.
        v *= TailGain(i, length, 400);
        Put(bus, first + i, v, v);
        pitch *= pitchDecay;
        amp *= ampDecay;
    }
}

// A decaying 190 Hz sine under high-passed noise. `decay` is the noise's time constant in seconds
// and also sets the length.
void Snare(Bus& bus, double start, double velocity, double decay)
{
    const std::size_t first = SecondsToFrame(start);
    // After five time constants the noise is down to e^-5, under 1%.
    const std::size_t length = SecondsToFrame(decay * 5.0);
    Rng rng = SeedRng(first, 2);
    Svf filter;
    SvfTune(filter, 1800.0, 0.7);
    Osc tone = MakeOsc(190.0, 0.0);
    const double toneDecay = DecayFactor(0.05);
    const double noiseDecay = DecayFactor(decay);
    double toneAmp = 0.5 * velocity;
    double noiseAmp = velocity;
    for (std::size_t i = 0; i < length; ++i) {
        double v = SineTick(tone) * toneAmp + SvfTick(filter, Noise(rng)).high * noiseAmp;
        v *= TailGain(i, length, 200);
        Put(bus, first + i, v * 0.9, v);
        toneAmp *= toneDecay;
        noiseAmp *= noiseDecay;
    }
}

void Clap(Bus& bus, double start, double velocity)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(0.5);
    const std::size_t burst = SecondsToFrame(0.011);
    Rng rng = SeedRng(first, 3);
    Svf filterL;
    Svf filterR;
    SvfTune(filterL, 1100.0, 1.3);
    SvfTune(filterR, 1250.0, 1.3);
    const double fast = DecayFactor(0.004);
    const double tail = DecayFactor(0.11);
    double env = 1.0;
    for (std::size_t i = 0; i < length; ++i) {
        // With burst at 485 frames the envelope restarts at frames 0, 485 and 970. The first two
        // hits use the fast decay; the third starts just as the slow one takes over.
        if (i < 3 * burst && i % burst == 0) {
            env = 1.0; // three hands in quick succession
        }
        env *= i < 2 * burst ? fast : tail; // the last one rings into the room
        const double gain = velocity * env * TailGain(i, length, 300);
        // Left and right take alternate draws from one generator, which makes the clap wide.
        // Swapping these two statements would change the samples.
        const double l = SvfTick(filterL, Noise(rng)).band * gain * 2.5;
        const double r = SvfTick(filterR, Noise(rng)).band * gain * 2.5;
        Put(bus, first + i, l, r);
    }
}

// High-passed noise with one exponential decay, placed by constant-power pan. It lasts six time
// constants, where e^-6 leaves about 0.25%.
void Hat(Bus& bus, double start, double velocity, double decay, double pan)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(decay * 6.0);
    Rng rng = SeedRng(first, 4);
    Svf filter;
    SvfTune(filter, 7500.0, 0.9);
    const double decayStep = DecayFactor(decay);
    const Pan gains = PanGains(pan);
    double amp = velocity;
    for (std::size_t i = 0; i < length; ++i) {
        const double v = SvfTick(filter, Noise(rng)).high * amp * TailGain(i, length, 100);
        Put(bus, first + i, v * gains.left, v * gains.right);
        amp *= decayStep;
    }
}

void Crash(Bus& bus, double start, double velocity)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(3.5);
    Rng rng = SeedRng(first, 5);
    Svf filterL;
    Svf filterR;
    SvfTune(filterL, 4200.0, 0.7);
    SvfTune(filterR, 4600.0, 0.7);
    const double decayStep = DecayFactor(0.9);
    double amp = velocity;
    for (std::size_t i = 0; i < length; ++i) {
        // After 3.5 s the level is still about 2%, hence a tail fade of some 90 ms, far longer
        // than the drums use.
        const double gain = amp * Ramp(i, 60) * TailGain(i, length, 4000);
        // One statement each: the order of a call's arguments is unspecified (GCC takes them
        // right to left, Clang left to right), and the noise must not depend on the compiler.
        const double right = SvfTick(filterR, Noise(rng)).high * gain;
        const double left = SvfTick(filterL, Noise(rng)).high * gain;
        Put(bus, first + i, left, right);
        amp *= decayStep;
    }
}

void Boom(Bus& bus, double start, double velocity)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(0.9);
    Rng rng = SeedRng(first, 6);
    Svf filter;
    SvfTune(filter, 700.0, 0.7);
    const double pitchDecay = DecayFactor(0.12);
    const double ampDecay = DecayFactor(0.3);
    const double noiseDecay = DecayFactor(0.08);
    double pitch = 1.0;
    double amp = velocity;
    double noiseAmp = velocity * 0.6;
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        // Falls from 84 Hz towards 34 Hz. The low-passed noise fades with a much shorter time
        // constant, leaving mostly the sine.
        phase += (34.0 + 50.0 * pitch) / SR;
        double v = Sin(2.0 * PI * phase) * amp + SvfTick(filter, Noise(rng)).low * noiseAmp;
        v *= Ramp(i, 40) * TailGain(i, length, 2000);
        Put(bus, first + i, v, v);
        pitch *= pitchDecay;
        amp *= ampDecay;
        noiseAmp *= noiseDecay;
    }
}

void Bass(Bus& bus, const Note& note, double cutoff, double envAmount)
{
    const std::size_t first = SecondsToFrame(note.start);
    const std::size_t length = SecondsToFrame(note.length);
    const double hz = MidiToHz(note.pitch);
    Osc sawA = MakeOsc(hz, 0.0);
    // Half a percent sharp and half a cycle away, so the two saws drift against each other: at 100
    // Hz they beat once every two seconds.
    Osc sawB = MakeOsc(hz * 1.005, 0.5);
    Osc sub = MakeOsc(hz, 0.0);
    Svf filter;
    const double envDecay = DecayFactor(0.07);
    double env = 1.0;
    for (std::size_t i = 0; i < length; ++i) {
        // The cutoff follows the envelope in steps of 16 frames, which saves retuning on each
        // sample. The pass at i = 0 is essential: an untuned Svf has zero coefficients and its low
        // output would stay silent.
        if (i % 16 == 0) {
            SvfTune(filter, cutoff + envAmount * env, 1.3);
        }
        const double saws = 0.5 * (SawTick(sawA) + SawTick(sawB));
        // The sub skips the filter, so the bottom of the note keeps its level however far the
        // cutoff closes.
        double v = SvfTick(filter, saws).low + 0.7 * SineTick(sub);
        v *= note.velocity * Ramp(i, 90) * TailGain(i, length, 600);
        Put(bus, first + i, v, v);
        env *= envDecay;
    }
}

// `length` is the time held; the release adds 0.8 s after it. Each note gets three saws, detuned
// in fractions of a semitone and panned left, centre and right.
void Pad(Bus& bus, double start, double length, std::span<const int> notes, double velocity,
    double cutoffStart, double cutoffEnd)
{
    constexpr double DETUNE[3] = {-0.11, 0.0, 0.13};
    constexpr double SPREAD[3] = {-0.7, 0.0, 0.7};
    const std::size_t first = SecondsToFrame(start);
    const std::size_t hold = SecondsToFrame(length);
    const std::size_t attack = SecondsToFrame(0.35);
    const std::size_t release = SecondsToFrame(0.8);
    const std::size_t total = hold + release;
    Rng rng = SeedRng(first, 7);
    std::vector<Osc> oscs;
    std::vector<Pan> pans;
    for (int note : notes) {
        for (int j = 0; j < 3; ++j) {
            // Maps noise from [-1, 1) to a phase in [0, 1). Scattered phases keep the saws from
            // starting with their jumps aligned.
            const double phase = 0.5 * (Noise(rng) + 1.0);
            oscs.push_back(MakeOsc(MidiToHz(note + DETUNE[j]), phase));
            pans.push_back(PanGains(SPREAD[j]));
        }
    }
    // Dividing by the oscillator count keeps big chords from getting louder: four notes make 12
    // saws, each at velocity * 2 / 12.
    const double gain = velocity * PAD_TRIM / static_cast<double>(oscs.size());
    Svf filterL;
    Svf filterR;
    for (std::size_t i = 0; i < total; ++i) {
        if (i % 32 == 0) {
            // The sweep ends with the hold, and the cutoff stays at cutoffEnd through the release.
            const double x = i < hold ? static_cast<double>(i) / static_cast<double>(hold) : 1.0;
            const double hz = cutoffStart + (cutoffEnd - cutoffStart) * x;
            SvfTune(filterL, hz, 0.8);
            SvfTune(filterR, hz, 0.8);
        }
        double l = 0.0;
        double r = 0.0;
        for (std::size_t k = 0; k < oscs.size(); ++k) {
            // Tick once and share the value between the sides; a second tick would advance the
            // phase twice.
            const double v = SawTick(oscs[k]);
            l += v * pans[k].left;
            r += v * pans[k].right;
        }
        double env = Ramp(i, attack);
        if (i >= hold) {
            // Multiplies the attack instead of replacing it, so a pad held for less than 0.35 s
            // releases from the level it had reached. It ends near zero, so no TailGain is needed.
            env *= 1.0 - static_cast<double>(i - hold) / static_cast<double>(release);
        }
        env *= env; // smoother swell and fade
        // These calls may run in either order, unlike the noise in Crash: each has its own filter
        // and input.
        Put(bus, first + i, SvfTick(filterL, l).low * gain * env,
            SvfTick(filterR, r).low * gain * env);
    }
}

void Pluck(Bus& dry, Mono& send, const Note& note, double brightness, double pan)
{
    const std::size_t first = SecondsToFrame(note.start);
    const std::size_t length = SecondsToFrame(note.length);
    const double hz = MidiToHz(note.pitch);
    Osc square = MakeOsc(hz, 0.0);
    Osc saw = MakeOsc(hz * 1.003, 0.25);
    Svf filter;
    const double filterDecay = DecayFactor(0.07);
    const double ampDecay = DecayFactor(0.16);
    const Pan gains = PanGains(pan);
    double filterEnv = 1.0;
    double amp = note.velocity * PLUCK_TRIM;
    for (std::size_t i = 0; i < length; ++i) {
        if (i % 16 == 0) {
            // The cutoff starts at 350 + 5200 * brightness and falls back towards 350 Hz;
            // brightness 0.5 opens at 2950 Hz.
            SvfTune(filter, 350.0 + brightness * 5200.0 * filterEnv, 1.6);
        }
        const double osc = 0.6 * SquareTick(square) + 0.4 * SawTick(saw);
        const double v = SvfTick(filter, osc).low * amp * Ramp(i, 40) * TailGain(i, length, 300);
        Put(dry, first + i, v * gains.left, v * gains.right);
        // The send gets the voice before panning, so the echo's input is the same wherever the dry
        // note sits.
        Put(send, first + i, v);
        filterEnv *= filterDecay;
        amp *= ampDecay;
    }
}

// Two saws 6 cents either side of the note and a square an octave below, with vibrato that grows
// in. The note holds for its length, then releases over 0.15 s.
void Lead(Bus& dry, Mono& send, const Note& note)
{
    const std::size_t first = SecondsToFrame(note.start);
    const std::size_t hold = SecondsToFrame(note.length);
    const std::size_t release = SecondsToFrame(0.15);
    const std::size_t total = hold + release;
    const double hz = MidiToHz(note.pitch);
    Osc sawA = MakeOsc(hz, 0.0);
    Osc sawB = MakeOsc(hz, 0.3);
    Osc sub = MakeOsc(hz * 0.5, 0.0);
    Svf filter;
    SvfTune(filter, 3200.0, 1.1);
    const double vibratoOnset = 0.18 * SR;
    for (std::size_t i = 0; i < total; ++i) {
        if (i % 16 == 0) {
            const double t = static_cast<double>(i) / SR;
            // Vibrato reaches its full 18 cents after 0.18 s, so short notes stay nearly steady.
            const double depth = std::fmin(1.0, static_cast<double>(i) / vibratoOnset);
            const double cents = 18.0 * depth * Sin(2.0 * PI * 5.5 * t);
            const double bend = Exp2(cents / 1200.0);
            // Only the increments change, never the phases, so the pitch bends without clicks. The
            // pass at i = 0 sets the detune before the first sample.
            sawA.inc = hz * bend * Exp2(-6.0 / 1200.0) / SR;
            sawB.inc = hz * bend * Exp2(6.0 / 1200.0) / SR;
            sub.inc = 0.5 * hz * bend / SR;
        }
        const double osc = 0.4 * (SawTick(sawA) + SawTick(sawB)) + 0.3 * SquareTick(sub);
        double env = Ramp(i, SecondsToFrame(0.01));
        if (i >= hold) {
            env *= 1.0 - static_cast<double>(i - hold) / static_cast<double>(release);
        }
        const double v = SvfTick(filter, osc).low * note.velocity * LEAD_TRIM * env;
        Put(dry, first + i, v, v);
        Put(send, first + i, v);
    }
}

void NoiseSweep(Bus& bus, double start, double end, double fromHz, double octaves, double gainStart,
    double gainEnd)
{
    const std::size_t first = SecondsToFrame(start);
    // Subtracting frames, not seconds, makes the sweep stop exactly on the frame of `end`. `end`
    // must not precede `start`, as the unsigned result would wrap.
    const std::size_t length = SecondsToFrame(end) - first;
    Rng rng = SeedRng(first, 8);
    Svf filterL;
    Svf filterR;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(length);
        if (i % 32 == 0) {
            const double hz = fromHz * Exp2(octaves * x);
            SvfTune(filterL, hz, 1.8);
            // The right band sits 6% higher, which adds width to the already separate noise.
            SvfTune(filterR, hz * 1.06, 1.8);
        }
        const double gain = (gainStart + (gainEnd - gainStart) * x * x) * TailGain(i, length, 200);
        // Right first, in its own statement, as in Crash.
        const double right = SvfTick(filterR, Noise(rng)).band * gain;
        const double left = SvfTick(filterL, Noise(rng)).band * gain;
        Put(bus, first + i, left, right);
    }
}

void ToneSweep(Bus& bus, double start, double end, double fromNote, double toNote, double gainStart,
    double gainEnd)
{
    const std::size_t first = SecondsToFrame(start);
    const std::size_t length = SecondsToFrame(end) - first;
    Osc saw = MakeOsc(MidiToHz(fromNote), 0.0);
    Osc sine = MakeOsc(MidiToHz(fromNote), 0.0);
    Svf filter;
    SvfTune(filter, 2500.0, 0.9);
    for (std::size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(length);
        if (i % 16 == 0) {
            // Interpolates in note numbers, so equal times cover equal intervals: from 40 to 64,
            // the midpoint is 52, one octave up.
            const double hz = MidiToHz(fromNote + (toNote - fromNote) * x);
            saw.inc = hz / SR;
            sine.inc = hz / SR;
        }
        const double gain = (gainStart + (gainEnd - gainStart) * x) * Ramp(i, 200)
            * TailGain(i, length, 200);
        const double v = (0.5 * SvfTick(filter, SawTick(saw)).low + SineTick(sine)) * gain;
        Put(bus, first + i, v, v);
    }
}

// Both lines have the same length because one position indexes both. The delay must come to at
// least one frame, since the tick reads a slot before anything else.
PingPong MakePingPong(double delaySeconds, double feedback, double mix)
{
    const std::size_t delay = SecondsToFrame(delaySeconds);
    return PingPong{std::vector<double>(delay, 0.0), std::vector<double>(delay, 0.0), 0.0, 0, feedback, mix};
}

// The slot at `pos` was written one delay ago, so both lines are read before being overwritten.
// The send enters the left line, left feeds right, and right feeds left through the damping
// filter. With feedback 0.38, an impulse is heard left at 1, right at 0.38, then left at about
// 0.14 for low frequencies, all times `mix`.
void PingPongTick(PingPong& echo, float send, Bus& out, std::size_t i)
{
    const double yL = echo.lineL[echo.pos];
    const double yR = echo.lineR[echo.pos];
    echo.damp += 0.4 * (yR - echo.damp); // darker with every repeat
    echo.lineL[echo.pos] = send + echo.damp * echo.feedback;
    echo.lineR[echo.pos] = yL * echo.feedback;
    Put(out, i, yL * echo.mix, yR * echo.mix);
    echo.pos = echo.pos + 1 == echo.lineL.size() ? 0 : echo.pos + 1;
}
