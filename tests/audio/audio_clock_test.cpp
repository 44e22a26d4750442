// The lock-free pieces between the main thread and the device callback: the sample ring, the
// published clock and the smoothing of the play position between callbacks.
#include "platform/desktop/audio_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Checks each piece on its own, without an audio device: the smoothing from a table of fixed
// inputs, the clock and the ring with one writing thread against the test's own thread as reader.
// The threaded tests derive every value from a counter, so a torn, lost or reordered item shows up
// as a wrong number.
TEST(SmoothFrames, FollowsTheClockBetweenCallbacksButNeverPastTheHandover)
{
    const uint64_t TICKS = 1000000;  // ticks per second
    const int RATE = 1000;           // frames per second
    struct Case { const char *name; ClockSample sample; uint64_t now; double frames; };
    // At 1,000,000 ticks and 1,000 frames a second, 10,000 ticks later is 10 frames on: 1010. A
    // whole second later would be 2000, but the result stops at the 1024 handed over. A time
    // before the stamp adds nothing.
    const Case cases[] = {
        { "at the callback", { 1000, 1024, 5000000, 0 }, 5000000, 1000.0 },
        { "reading a stamp from the future", { 1000, 1024, 5000000, 0 }, 4000000, 1000.0 },
        { "ten milliseconds on", { 1000, 1024, 5000000, 0 }, 5010000, 1010.0 },
        { "past the buffer", { 1000, 1024, 5000000, 0 }, 6000000, 1024.0 },
        { "underrun: nothing handed over", { 1024, 1024, 5000000, 0 }, 5010000, 1024.0 },
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(SmoothFrames(c.sample, c.now, TICKS, RATE), c.frames) << c.name;
}

TEST(PlayClock, ReaderNeverSeesAHalfWrittenSample)
{
    PlayClock clock{};
    const uint64_t WRITES = 200000;
    std::thread writer([&] {
        // All four fields follow from i, so fields mixed from two writes break a relation:
        // framesBefore 7 with the stamp 18 of write 6 fails, as 21 is expected.
        for (uint64_t i = 1; i <= WRITES; i++) PublishClock(clock, ClockSample{ i, i + 1, 3 * i, 5 * i });
    });
    uint64_t last = 0;
    for (;;) {
        const ClockSample s = ReadClock(clock);
        if (s.framesBefore == 0) continue;  // nothing published yet
        ASSERT_EQ(s.framesAfter, s.framesBefore + 1);
        ASSERT_EQ(s.stamp, 3 * s.framesBefore);
        ASSERT_EQ(s.latencyFrames, 5 * s.framesBefore);
        // The reader may miss samples or see one twice, but must not go back.
        ASSERT_GE(s.framesBefore, last);
        last = s.framesBefore;
        // The last sample stays published, so a slow reader still reaches it.
        if (last == WRITES) break;
    }
    writer.join();
}

TEST(AudioRing, CarriesFramesInOrderAcrossThreadsAndWraps)
{
    const uint32_t CAPACITY = 16;
    std::vector<float> storage(CAPACITY * 2);
    AudioRing ring{};
    ring.samples = storage.data();
    ring.capacityFrames = CAPACITY;
    ring.channels = 2;
    const uint32_t TOTAL = 30000;

    // Frame n holds (n, -n); odd chunk sizes make both sides wrap at every position.
    std::thread producer([&] {
        uint32_t next = 0;
        while (next < TOTAL) {
            uint32_t space = 0;
            float *span = RingWriteSpan(ring, &space);
            // Limited by the room in the span, by 5 and by what is left. A full ring gives 0, and
            // the thread yields until the reader has made room.
            const uint32_t count = std::min({ space, 5u, TOTAL - next });
            for (uint32_t i = 0; i < count; i++) {
                span[2 * i] = (float)(next + i);
                span[2 * i + 1] = -(float)(next + i);
            }
            RingCommit(ring, count);
            next += count;
            if (count == 0) std::this_thread::yield();
        }
    });
    uint32_t expected = 0;
    float out[2 * 7];
    while (expected < TOTAL) {
        // With 0.5 already there, frame 3 must come out as 3.5 and -2.5; overwriting would give 3
        // and -3.
        for (float &sample : out) sample = 0.5f;  // mixing adds to what is there
        const uint32_t taken = RingMixInto(ring, out, 7);
        for (uint32_t i = 0; i < taken; i++, expected++) {
            ASSERT_EQ(out[2 * i], (float)expected + 0.5f);
            ASSERT_EQ(out[2 * i + 1], -(float)expected + 0.5f);
        }
        for (uint32_t i = taken; i < 7; i++) ASSERT_EQ(out[2 * i], 0.5f) << "untouched past what was taken";
        if (taken == 0) std::this_thread::yield();
    }
    producer.join();
    uint32_t space = 0;
    RingWriteSpan(ring, &space);
    EXPECT_GT(space, 0u);
    // The count runs on over the whole stream instead of wrapping at the capacity of 16.
    EXPECT_EQ(ring.readFrames.load(), (uint64_t)TOTAL);
}
