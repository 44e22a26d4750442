// The PulseAudio output (libpulse, which PipeWire's sound server also speaks): a playback stream
// whose write callback mixes the music and reports how much the server and the device still hold,
// which SDL's audio does not. Used when a server answers and SDL_AUDIODRIVER names no driver.
#pragma once

#include <cstdint>

// Mixes `frames` frames into out (zeroed), of which the output will hold `latencyFrames` once they
// are in (0: not known yet).
using PulseMix = void (*)(float *out, uint32_t frames, uint64_t latencyFrames);

// Connects (never starting a server) and starts a stream of float frames at `rate`; false with
// nothing left open, and the cause in `description`, when no server answers or the stream cannot
// start. The mix then runs on the loop's thread. PULSE_LATENCY_MSEC, when set, is the buffer asked
// for, as libpulse reads it.
bool OpenPulseOutput(int rate, int channels, PulseMix mix, char *description, int descriptionSize);
void ClosePulseOutput(void);
// Holds the write callback off, as SDL_LockAudioDevice does.
void LockPulseOutput(void);
void UnlockPulseOutput(void);
// The server or the stream has failed (the server quit, the device went away).
bool PulseOutputFailed(void);
// Stops mixing, as a lost device stops calling back; silence is written from then on.
void StopPulseMixing(void);
