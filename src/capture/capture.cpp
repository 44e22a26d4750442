// The capture run: frame n of the video is frame firstFrame + n of a fixed-step replay of the
// show (ReplayShow, as --shot uses), drawn offscreen. Three stages overlap: the main thread
// draws frame n while the driver copies frame n - 1 into a read-back buffer and the encoding
// thread converts and encodes an earlier one. The file is written under OUT.partial and renamed
// only when complete, so an interrupted or failed capture leaves nothing under the final name.
#include "capture/capture.h"

#include "capture/cpu_times.h"
#include "capture/encode_worker.h"
#include "capture/progress.h"
#include "capture/video_file.h"
#include "main_loop.h"
#include "platform/platform.h"
#include "show_frame.h"
#include "show_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

// One read-back slot per frame the encoder may hold, so the queue never waits for a slot.
static const int READBACK_SLOTS = ENCODE_QUEUE_LENGTH;
static_assert(READBACK_SLOTS <= FRAME_READBACK_MAX_SLOTS);

// The main thread's time, summed over the frames.
struct MainTimes {
    double render;    // show state and drawing, up to EndDrawing (the driver's work included)
    double readback;  // starting the copies and mapping the buffers
    double waiting;   // for the encoder to give a buffer back
};

struct Capture {
    long firstFrame, frameCount;
    EncodeWorker worker;
    Progress progress;
    MainTimes times;
    CpuTimes cpuAtFirstFrame;  // start-up and the replay up to the first frame left out
    double mark;      // when the last frame was handed on: the next one's drawing starts here
    char why[256];    // a read-back failure
};

static double Seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Maps the buffer holding frame index and hands it to the encoder.
static bool QueueMappedFrame(Capture *capture, long index)
{
    const unsigned char *rgba = MapFrameReadback((int)(index % READBACK_SLOTS));
    if (rgba == nullptr) {
        snprintf(capture->why, sizeof(capture->why), "reading frame %ld back failed", index);
        return false;
    }
    return QueueFrame(&capture->worker, FrameJob{ rgba, index });
}

// After each drawn frame: starts its copy, and passes on the frame before, whose copy has had
// the drawing of this one to finish in.
static bool CaptureFrame(int frame, void *context)
{
    Capture *capture = (Capture *)context;
    const long index = frame - capture->firstFrame;
    const double drawn = Seconds();
    if (index == 0) {
        StartProgress(&capture->progress, capture->frameCount, isatty(STDERR_FILENO) == 1);
        capture->cpuAtFirstFrame = ReadCpuTimes();
    } else {
        capture->times.render += drawn - capture->mark;  // frame 0's drawing is lost in the replay before it
    }

    const int slot = (int)(index % READBACK_SLOTS);
    bool ok = true;
    if (index >= READBACK_SLOTS) {
        ok = WaitForFramesWritten(&capture->worker, index - READBACK_SLOTS + 1);
        EndFrameReadback(slot);
    }
    const double waited = Seconds();
    if (ok && !BeginFrameReadback(slot)) {
        snprintf(capture->why, sizeof(capture->why), "reading frame %ld back failed", index);
        ok = false;
    }
    if (ok && index > 0) ok = QueueMappedFrame(capture, index - 1);
    capture->mark = Seconds();
    capture->times.waiting += waited - drawn;
    capture->times.readback += capture->mark - waited;
    ShowProgress(&capture->progress, capture->worker.framesWritten.load(std::memory_order_relaxed));
    return ok && CaughtStopSignal() == 0;
}

static void ReportTimes(const Capture &capture, const VideoFile *video, const char *path, int fps, double seconds)
{
    char codecs[160];
    DescribeVideoFile(video, codecs, (int)sizeof(codecs));
    struct stat file;
    const double megabytes = stat(path, &file) == 0 ? (double)file.st_size / 1e6 : 0.0;
    TraceLog(LOG_INFO, "CAPTURE: [%s] %s; %.2f MB, %.3f MB a second", path, codecs, megabytes,
             megabytes * fps / (double)capture.frameCount);
    const double n = (double)capture.frameCount;
    const double ms = 1000.0 / n;
    const VideoTimes encoding = GetVideoTimes(video);
    TraceLog(LOG_INFO, "CAPTURE: %ld frames in %.1f s, %.1f frames a second", capture.frameCount, seconds, n / seconds);
    TraceLog(LOG_INFO, "CAPTURE: per frame, main thread: drawing %.2f ms, read-back %.2f ms, waiting for the encoder %.2f ms; "
             "encoding thread: colour conversion %.2f ms, H.264 %.2f ms, audio %.2f ms",
             capture.times.render * 1000.0 / (n > 1.0 ? n - 1.0 : 1.0), capture.times.readback * ms,
             capture.times.waiting * ms, encoding.convert * ms, encoding.encodeVideo * ms, encoding.encodeAudio * ms);
    // What the frames cost the machine, whichever thread did the work: with every core busy
    // this, not the time on the clock, sets the speed.
    const CpuTimes cpu = ReadCpuTimes();
    const double process = cpu.process - capture.cpuAtFirstFrame.process, drawing = cpu.drawing - capture.cpuAtFirstFrame.drawing;
    TraceLog(LOG_INFO, "CAPTURE: CPU per frame: %.2f ms: drawing %.2f ms (main thread and llvmpipe), colour conversion %.2f ms, "
             "encoding and writing %.2f ms", process * ms, drawing * ms, encoding.convertCpu * ms,
             (process - drawing - encoding.convertCpu) * ms);
}

// Renders and encodes every frame. False with the cause in why, or on a stop signal.
static bool RenderFrames(Capture *capture, VideoFile *video, int framesPerSecond, char *why, int whySize)
{
    if (!StartEncodeWorker(&capture->worker, video)) {
        snprintf(why, (size_t)whySize, "the encoding thread could not start");
        return false;
    }
    const long lastFrame = capture->firstFrame + capture->frameCount - 1;
    bool completed = ReplayShow(ShowReplay{ framesPerSecond, (int)capture->firstFrame, (int)lastFrame, CaptureFrame, capture });
    completed = completed && QueueMappedFrame(capture, capture->frameCount - 1);
    const bool written = StopEncodeWorker(&capture->worker, !completed);
    EndProgress(&capture->progress, capture->worker.framesWritten.load());
    if (!written) snprintf(why, (size_t)whySize, "%s", capture->worker.why);
    else if (!completed) snprintf(why, (size_t)whySize, "%s", capture->why);
    return completed && written;
}

bool CheckCaptureUsage(const ShowOptions &options)
{
    char why[256];
    if (CheckContainer(options.capturePath, options.quality, why, (int)sizeof(why))) return true;
    fprintf(stderr, "quillon-demo: %s\n", why);
    return false;
}

int RunCapture(const ShowOptions &options)
{
    char why[256];
    // A usage error like a bad option: refused before anything is read or drawn.
    if (!CheckCaptureUsage(options)) return 2;
    const char *musicPath = ShowMusicPath(options);
    const MusicSamples made = PlaysMadeSong(options) ? options.madeSong : MusicSamples{};
    if (!made.samples && !CheckMusicFile(musicPath, why, (int)sizeof(why))) {
        TraceLog(LOG_FATAL, "FILEIO: [%s] Music file could not be opened: %s", musicPath, why);
        return 1;
    }
    const char *path = options.capturePath;
    // Found now rather than when the finished file is renamed onto it.
    struct stat existing;
    if (stat(path, &existing) == 0 && S_ISDIR(existing.st_mode)) {
        TraceLog(LOG_FATAL, "CAPTURE: [%s] Failed to open for writing: Is a directory", path);
        return 1;
    }
    char writePath[4096];
    if (snprintf(writePath, sizeof(writePath), "%s.partial", path) >= (int)sizeof(writePath)) {
        TraceLog(LOG_FATAL, "CAPTURE: [%s] The name is too long", path);
        return 1;
    }
    const int fps = options.framesPerSecond;
    Capture capture{};
    capture.firstFrame = lround((double)options.fromSeconds * fps);
    capture.frameCount = lround((double)options.toSeconds * fps) - capture.firstFrame;
    const VideoSettings settings = { path, writePath, musicPath, made, options.width, options.height, fps,
                                     capture.firstFrame, capture.frameCount, options.quality };

    // Caught before the file exists, so no signal can leave it behind.
    CatchStopSignals();
    VideoFile *video = OpenVideoFile(settings, why, (int)sizeof(why));
    bool ok = video != nullptr;
    if (ok) {
        SetConfigFlags(FLAG_OFFSCREEN);
        InitWindow(options.width, options.height, "Quillon Demo");
        ok = IsWindowReady() && InitFrameReadback(READBACK_SLOTS);
        why[0] = '\0';  // the platform has said why
    }
    if (ok) {
        TraceLog(LOG_INFO, "CAPTURE: [%s] %dx%d at %d fps, show time %.3f to %.3f s, %ld frames", path, options.width,
                 options.height, fps, (double)capture.firstFrame / fps, (double)(capture.firstFrame + capture.frameCount) / fps,
                 capture.frameCount);
        SetRandomSeed(SHOT_RANDOM_SEED);
        InitShowState();
        InitShowLayouts();
        ok = RenderFrames(&capture, video, fps, why, (int)sizeof(why)) && FinishVideoFile(video, why, (int)sizeof(why));
    }
    if (ok && rename(writePath, path) != 0) {
        snprintf(why, sizeof(why), "Failed to rename the finished file to this name: %s", strerror(errno));
        ok = false;
    }

    int exitStatus = 0;
    const int signal = CaughtStopSignal();
    if (ok) {
        ReportTimes(capture, video, path, fps, ProgressSeconds(&capture.progress));
    } else if (signal != 0) {
        TraceLog(LOG_WARNING, "CAPTURE: [%s] %s received: stopped, nothing written", path, signal == SIGINT ? "SIGINT" : "SIGTERM");
        exitStatus = 128 + signal;
    } else {
        if (why[0] != '\0') TraceLog(LOG_FATAL, "CAPTURE: [%s] %s", path, why);
        exitStatus = 1;
    }
    if (!ok && video != nullptr) remove(writePath);
    CloseVideoFile(video);
    CloseWindow();
    ReleaseStopSignals();
    return exitStatus;
}
