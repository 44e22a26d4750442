// Measured run: plays a few seconds of a generated tone on SDL's dummy driver (real-time pace)
// and prints how the play position moves when read at 60 Hz and at 1 kHz, next to the raw
// count of frames the callback handed over. Usage: audio_clock_probe [seconds]
#include "platform/audio/audio_internal.h"
#include "tone_file.h"
#include "platform/platform.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// Samples the play position at a fixed pace while a tone plays, and reduces the differences
// between successive reads to a smallest step, a largest step and a largest disagreement with the
// wall clock. main opens the device and the music, then runs Poll up to four times on the one
// playing stream and passes each result to Print. The stream is not restarted between runs, so the
// tone has to outlast them all.
struct Steps { double maxStep = 0, minStep = 1e9, maxJitter = 0; int reads = 0; };

// Reads the position every `period` for `seconds`; jitter is |music step - wall step|.
static Steps Poll(Music music, std::chrono::microseconds period, double seconds, bool raw)
{
    Steps steps;
    const MusicContext *context = (const MusicContext *)music.ctxData;
    // The raw position is the published frame count divided by the device rate, so it stands still
    // between callbacks and jumps by what one handed over.
    auto Position = [&] {
        if (!raw) return (double)GetMusicTimePlayed(music);
        return (double)ReadClock(context->clock).framesAfter / context->deviceRate;
    };
    double lastTime = Position();
    Clock::time_point lastWall = Clock::now(), next = lastWall + period;
    const Clock::time_point end = lastWall + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Deadlines are counted from the start, not from each wake-up, so a late wake-up does not
    // shift later ones. Two seconds at 16,667 us give 119 reads: the 120th deadline, at 2.00004 s,
    // is past the end.
    while (next < end) {
        std::this_thread::sleep_until(next);
        next += period;
        UpdateMusicStream(music);
        const double time = Position();
        // Taken right after the position, so both steps span nearly the same interval.
        const Clock::time_point wall = Clock::now();
        const double step = time - lastTime, wallStep = std::chrono::duration<double>(wall - lastWall).count();
        steps.maxStep = std::max(steps.maxStep, step);
        steps.minStep = std::min(steps.minStep, step);
        steps.maxJitter = std::max(steps.maxJitter, std::fabs(step - wallStep));
        steps.reads++;
        lastTime = time;
        lastWall = wall;
    }
    return steps;
}

static void Print(const char *what, Steps s)
{
    printf("%-34s reads %5d  step min %6.2f ms  max %6.2f ms  |step - wall step| max %6.2f ms\n", what, s.reads,
           1e3 * s.minStep, 1e3 * s.maxStep, 1e3 * s.maxJitter);
}

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    // The final 0 keeps a driver already chosen in the environment. It has to be set before
    // InitAudioDevice opens one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/audio_clock_probe.wav";
    // For the default 2 s this asks for 11 s of tone, more than the 0.1 s wait and four polls of 2
    // s use up.
    if (!WriteTone(path, 44100, 5 * seconds + 1, 8000)) return 1;

    InitAudioDevice();
    Music music = LoadMusicStream(path.c_str());
    // Removed before the validity check, so the early return leaves no file behind either.
    remove(path.c_str());
    if (!IsMusicValid(music)) return 1;
    music.looping = false;
    PlayMusicStream(music);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the start-up transient

    const bool device = IsAudioDeviceReady();
    Print("smoothed, read at 60 Hz", Poll(music, std::chrono::microseconds(16667), seconds, false));
    Print("smoothed, read at 1 kHz", Poll(music, std::chrono::microseconds(1000), seconds, false));
    if (device) Print("raw handover count, read at 1 kHz", Poll(music, std::chrono::microseconds(1000), seconds, true));
    if (device) Print("raw handover count, read at 60 Hz", Poll(music, std::chrono::microseconds(16667), seconds, true));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double played = GetMusicTimePlayed(music);
    printf("after %.3f s of wall clock: %.3f s played (%+.2f %%)\n", wall, played, 100.0 * (played - wall) / wall);

    StopMusicStream(music);
    UnloadMusicStream(music);
    CloseAudioDevice();
    return 0;
}
