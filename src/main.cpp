// quillon-demo: a self-running audiovisual show. Reads the options and runs the show, renders
// one frame of it, or captures it to a video file.
#include "capture/capture.h"
#include "main_loop.h"
#include "options.h"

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
    case ShowMode::SHOT: return RenderShot(options);
    case ShowMode::CAPTURE: return RunCapture(options);
    case ShowMode::LIVE: break;
    }
    return RunLiveShow(options);
}
