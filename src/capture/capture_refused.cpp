// --capture in the Windows program: refused as a usage error. The video encoders the Linux
// program uses (FFmpeg's) are not built for Windows here, and Media Foundation's H.264 and AAC
// encoders cannot be tested under Wine: a video is captured with the Linux program.
#include "capture/capture.h"

#include <cstdio>

bool CheckCaptureUsage(const ShowOptions &options)
{
    fprintf(stderr, "quillon-demo: --capture %s: capturing a video is not available in the Windows program; capture it with "
                    "the Linux program (quillon-demo --capture OUT.mp4)\n", options.capturePath);
    return false;
}

int RunCapture(const ShowOptions &)
{
    return 2;  // CheckCaptureUsage has already refused it
}
