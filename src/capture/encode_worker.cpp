// The encoding thread of a capture (encode_worker.h). The queue holds pointers only: frames stay
// in the read-back buffers they were mapped from, so nothing is copied or allocated per frame.
#include "capture/encode_worker.h"

// Writes queued frames to the video file on its own thread, so the caller can go on rendering.
// QueueFrame fills a ring of jobs under the lock, and this loop takes them oldest first, encodes
// outside the lock and then publishes the result. StartEncodeWorker must come first and
// StopEncodeWorker last, since it joins the thread. A failed frame ends the loop and leaves later
// jobs unwritten.
static void RunWorker(EncodeWorker *worker)
{
    for (;;) {
        FrameJob job;
        {
            std::unique_lock<std::mutex> hold(worker->lock);
            worker->changed.wait(hold, [worker] { return worker->count > 0 || worker->closing || worker->dropping; });
            if (worker->dropping || worker->count == 0) return;
            job = worker->jobs[worker->head];
        }
        // Nobody reads why before failed is set.
        const bool written = WriteVideoFrame(worker->video, job.rgba, job.index, worker->why, (int)sizeof(worker->why));
        {
            std::lock_guard<std::mutex> hold(worker->lock);
            // The slot is freed only after the write, so the frame being encoded still counts
            // against the queue's length. Count and flags change under the lock, or a waiter could
            // test them, miss the notify and sleep on.
            worker->head = (worker->head + 1) % ENCODE_QUEUE_LENGTH;
            worker->count--;
            if (written) worker->framesWritten.fetch_add(1, std::memory_order_release);
            else worker->failed.store(true, std::memory_order_release);
        }
        worker->changed.notify_all();
        if (!written) return;
    }
}

bool StartEncodeWorker(EncodeWorker *worker, VideoFile *video)
{
    worker->video = video;
    worker->head = worker->count = 0;
    worker->closing = worker->dropping = false;
    worker->framesWritten.store(0);
    worker->failed.store(false);
    worker->why[0] = '\0';
    worker->thread = std::thread(RunWorker, worker);
    return worker->thread.joinable();
}

bool QueueFrame(EncodeWorker *worker, FrameJob job)
{
    std::unique_lock<std::mutex> hold(worker->lock);
    worker->changed.wait(hold, [worker] { return worker->count < ENCODE_QUEUE_LENGTH || worker->failed.load(); });
    if (worker->failed.load()) return false;
    // With head 3 and count 2, slots 3 and 0 are taken and the job goes to (3 + 2) % 4 = 1.
    worker->jobs[(worker->head + worker->count) % ENCODE_QUEUE_LENGTH] = job;
    worker->count++;
    hold.unlock();
    worker->changed.notify_all();
    return true;
}

bool WaitForFramesWritten(EncodeWorker *worker, long frames)
{
    // Frames already written succeed here without the lock, even after a later one failed.
    if (worker->framesWritten.load(std::memory_order_acquire) >= frames) return true;
    std::unique_lock<std::mutex> hold(worker->lock);
    worker->changed.wait(hold, [worker, frames] { return worker->framesWritten.load() >= frames || worker->failed.load(); });
    return !worker->failed.load();
}

bool StopEncodeWorker(EncodeWorker *worker, bool dropping)
{
    {
        std::lock_guard<std::mutex> hold(worker->lock);
        worker->closing = true;
        worker->dropping = dropping;
    }
    worker->changed.notify_all();
    // Joining also waits for a frame already being encoded, even when dropping.
    if (worker->thread.joinable()) worker->thread.join();
    return !worker->failed.load(std::memory_order_acquire);
}
