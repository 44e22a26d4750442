// The PulseAudio output. The threaded main loop runs the stream's write callback on its own
// thread with the loop's lock held, so that lock is the device lock. The latency comes from the
// stream's timing info, which libpulse keeps up to date and interpolates between updates (as the
// common Linux video players read it): what was written and not yet played, plus the sink's own.
#include "platform/desktop/audio_pulse.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdio>
#include <cstring>

struct PulseOutput {
    pa_threaded_mainloop *loop;
    pa_context *context;
    pa_stream *stream;
    PulseMix mix;
    int rate;
    int frameBytes;
    std::atomic<bool> failed;
    std::atomic<bool> mixing;
};

static PulseOutput pulse;

// Frames are asked for in this size and kept about twice that in the server, as SDL's buffer of
// 1024 frames would be; PULSE_LATENCY_MSEC replaces both.
constexpr uint32_t PULSE_REQUEST_FRAMES = 1024;
constexpr uint32_t PULSE_TARGET_FRAMES = 2 * PULSE_REQUEST_FRAMES;

static void ContextState(pa_context *context, void *)
{
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) pulse.failed.store(true);
    pa_threaded_mainloop_signal(pulse.loop, 0);
}

static void StreamState(pa_stream *stream, void *)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) pulse.failed.store(true);
    pa_threaded_mainloop_signal(pulse.loop, 0);
}

// On the loop's thread, its lock held.
static void Write(pa_stream *stream, size_t bytes, void *)
{
    void *data = nullptr;
    if (pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
    const uint32_t frames = (uint32_t)(bytes / (size_t)pulse.frameBytes);
    bytes = (size_t)frames * (size_t)pulse.frameBytes;
    std::memset(data, 0, bytes);  // float silence is all zero bits
    // Held before these frames go in, then with them: the latency of the last one written.
    pa_usec_t usec = 0;
    int negative = 0;
    uint64_t held = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) == 0) {
        held = (negative ? 0 : usec * (uint64_t)pulse.rate / 1000000u) + frames;
    }
    if (pulse.mixing.load(std::memory_order_acquire)) pulse.mix((float *)data, frames, held);
    pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

// With the loop locked: waits until `ready` or a failure. False on failure.
template <typename Ready>
static bool WaitFor(Ready ready)
{
    while (!ready()) {
        if (pulse.failed.load()) return false;
        pa_threaded_mainloop_wait(pulse.loop);
    }
    return !pulse.failed.load();
}

static bool Connect(int rate, int channels)
{
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(pulse.loop);
    pulse.context = pa_context_new(api, "Quillon Demo");
    if (!pulse.context) return false;
    pa_context_set_state_callback(pulse.context, ContextState, nullptr);
    // NOAUTOSPAWN: no server, no sound server started for us; SDL's drivers take over.
    if (pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (!WaitFor([] { return pa_context_get_state(pulse.context) == PA_CONTEXT_READY; })) return false;

    const pa_sample_spec spec = { PA_SAMPLE_FLOAT32NE, (uint32_t)rate, (uint8_t)channels };
    pulse.stream = pa_stream_new(pulse.context, "Quillon Demo", &spec, nullptr);
    if (!pulse.stream) return false;
    pa_stream_set_state_callback(pulse.stream, StreamState, nullptr);
    pa_stream_set_write_callback(pulse.stream, Write, nullptr);
    pa_buffer_attr attributes;
    attributes.maxlength = (uint32_t)-1;
    attributes.tlength = PULSE_TARGET_FRAMES * (uint32_t)pulse.frameBytes;
    attributes.prebuf = (uint32_t)-1;
    attributes.minreq = PULSE_REQUEST_FRAMES * (uint32_t)pulse.frameBytes;
    attributes.fragsize = (uint32_t)-1;
    const pa_stream_flags_t flags = (pa_stream_flags_t)(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                        PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(pulse.stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) return false;
    return WaitFor([] { return pa_stream_get_state(pulse.stream) == PA_STREAM_READY; });
}

bool OpenPulseOutput(int rate, int channels, PulseMix mix, char *description, int descriptionSize)
{
    pulse.loop = pa_threaded_mainloop_new();
    if (!pulse.loop) return false;
    pulse.mix = mix;
    pulse.rate = rate;
    pulse.frameBytes = channels * (int)sizeof(float);
    pulse.failed.store(false);
    pulse.mixing.store(true);
    pa_threaded_mainloop_lock(pulse.loop);
    const bool started = pa_threaded_mainloop_start(pulse.loop) == 0;
    const bool connected = started && Connect(rate, channels);
    if (connected) {
        const pa_buffer_attr *got = pa_stream_get_buffer_attr(pulse.stream);
        snprintf(description, (size_t)descriptionSize, "PulseAudio at %s, %u-frame requests, %u frames held",
                 pa_context_get_server(pulse.context), got->minreq / (uint32_t)pulse.frameBytes,
                 got->tlength / (uint32_t)pulse.frameBytes);
    } else {
        snprintf(description, (size_t)descriptionSize, "%s",
                 pulse.context ? pa_strerror(pa_context_errno(pulse.context)) : "no main loop");
    }
    pa_threaded_mainloop_unlock(pulse.loop);
    if (!connected) ClosePulseOutput();
    return connected;
}

void ClosePulseOutput(void)
{
    if (!pulse.loop) return;
    pa_threaded_mainloop_stop(pulse.loop);  // joins the loop's thread: no callback after this
    if (pulse.stream) {
        pa_stream_disconnect(pulse.stream);
        pa_stream_unref(pulse.stream);
    }
    if (pulse.context) {
        pa_context_disconnect(pulse.context);
        pa_context_unref(pulse.context);
    }
    pa_threaded_mainloop_free(pulse.loop);
    pulse.loop = nullptr;
    pulse.stream = nullptr;
    pulse.context = nullptr;
}

void LockPulseOutput(void) { pa_threaded_mainloop_lock(pulse.loop); }

void UnlockPulseOutput(void) { pa_threaded_mainloop_unlock(pulse.loop); }

bool PulseOutputFailed(void) { return pulse.failed.load(); }

void StopPulseMixing(void) { pulse.mixing.store(false, std::memory_order_release); }

