// Live run for the heard clock against a real sound server: plays a tone through whatever output
// InitAudioDevice picks and prints, every 7 ms of wall time, the seconds handed over to the output
// (the last callback's total), the clock the show reads, and the latency the output reports.
// Usage: audio_heard_probe SECONDS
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

int main(int argc, char **argv)
{
    if (argc != 2 || atof(argv[1]) <= 0.0) {
        fprintf(stderr, "usage: audio_heard_probe SECONDS\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/audio_heard_probe.wav";
    if (!WriteTone(path, 44100, seconds + 1.0, 3000)) {
        fprintf(stderr, "audio_heard_probe: cannot write %s\n", path.c_str());
        return 1;
    }
    InitAudioDevice();
    Music music = LoadMusicStream(path.c_str());
    if (!IsMusicValid(music)) return 1;
    music.looping = false;
    PlayMusicStream(music);
    const MusicContext *context = (const MusicContext *)music.ctxData;
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start; std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds);) {
        next += std::chrono::milliseconds(7);  // not a divisor of the output's requests: every phase of them
        std::this_thread::sleep_until(next);
        UpdateMusicStream(music);
        const float clock = GetMusicTimePlayed(music);
        const double handed = context->silent ? -1.0 : (double)ReadClock(context->clock).framesAfter / context->deviceRate;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("read %.4f %.5f %.5f %.5f\n", wall, handed, (double)clock, (double)GetAudioOutputLatency());
        fflush(stdout);
    }
    UnloadMusicStream(music);
    CloseAudioDevice();
    remove(path.c_str());
    return 0;
}
