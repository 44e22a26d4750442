// make_track: writes the show's default music, a deterministic 138 s synthwave
// track at 128 BPM, to the WAV path given on the command line.
#include <cstdio>
#include <string>

#include "track_dsp.h"
#include "track_render.h"
#include "track_wav.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_track OUTPUT.wav\n");
        return 2;
    }
    std::string error;
    WavOutput out;
    if (!OpenWav(argv[1], out, error) || !FinishWav(out, RenderTrack(), SAMPLE_RATE, error)) {
        std::fprintf(stderr, "make_track: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
