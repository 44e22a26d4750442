// Internal to capture: the thread that converts, encodes and writes frames while the main thread
// renders the next ones. Frames arrive in order through a small bounded queue of pointers into
// mapped read-back buffers; the main thread reuses a buffer only once its frame is written.
#pragma once

#include "capture/video_file.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

constexpr int ENCODE_QUEUE_LENGTH = 4;

struct FrameJob {
    const unsigned char *rgba;  // bottom row first; stays valid until the frame is written
    long index;
};

struct EncodeWorker {
    VideoFile *video;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;  // a job queued, a frame written, a failure or the end
    FrameJob jobs[ENCODE_QUEUE_LENGTH];
    int head, count;                  // the queue, under lock
    bool closing;                     // no more jobs: write what is queued, then end
    bool dropping;                    // give up: leave what is queued
    std::atomic<long> framesWritten;
    std::atomic<bool> failed;
    char why[256];                    // the failure, written before failed is set
};

// Starts the thread. False when it cannot be started.
bool StartEncodeWorker(EncodeWorker *worker, VideoFile *video);
// Queues a frame, waiting while the queue is full. False once the worker has failed.
bool QueueFrame(EncodeWorker *worker, FrameJob job);
// Waits until at least `frames` frames are written. False once the worker has failed.
bool WaitForFramesWritten(EncodeWorker *worker, long frames);
// Ends the thread: writes every queued frame, or drops them when dropping. False if a frame
// failed; the cause is in worker->why.
bool StopEncodeWorker(EncodeWorker *worker, bool dropping);
