// quillon-demo: a self-running audiovisual show. Reads the options and runs the show, renders
// one frame of it, or captures it to a video file.
#include "capture/capture.h"
#include "main_loop.h"
#include "made_track.h"
#include "options.h"
#include "song_lookup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    ShowOptions options;
    char error[256];
    if (!ParseOptions(argc, argv, &options, error, (int)sizeof(error))) {
        fprintf(stderr, "quillon-demo: %s\n", error);
        return 2;
    }
    switch (options.mode) {
    case ShowMode::HELP: fputs(UsageText(), stdout); return 0;
    case ShowMode::VERSION: fputs(VersionText(), stdout); return 0;
    case ShowMode::SHOT: return RenderShot(options);  // a single frame needs no music
    case ShowMode::CAPTURE: break;
    case ShowMode::LIVE: break;
    }
    if (options.mode == ShowMode::CAPTURE && !CheckCaptureUsage(options)) return 2;
    options.songPath = FindShowSong(options.songPath);
    MadeTrack made;
    if (options.songPath == nullptr) {
        StartMadeTrack(&made);
        options.madeSong = MadeTrackSamples(&made);
    }
    const int status = options.mode == ShowMode::CAPTURE ? RunCapture(options) : RunLiveShow(options);
    StopMadeTrack(&made);
    return status;
}
