// Heap allocations over a whole show: every frame from 0 to 137 s at 60 fps, updated and drawn
// through the recording implementation (counting calls, not storing them). Start-up takes in the
// first frame, whose title card starts the shared glyph cache (its atlas and a glyph's scratch).
// After that the show may grow only where it says it does: the arc tables at 67.5 s and the
// burst capture at 127.5 s. This executable replaces the global operator new to count.
#include "main_loop.h"
#include "platform/record/recorder.h"
#include "show_frame.h"
#include "show_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<bool> counting{ false };
std::atomic<long> allocations{ 0 };

void *Allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void *block = std::malloc(size ? size : 1);
    if (!block) std::abort();
    return block;
}

void *AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = (std::size_t)alignment;
    void *block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!block) std::abort();
    return block;
}
}  // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void *operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

const int FPS = 60;
const int LAST_FRAME = (int)(SHOW_LENGTH_SECONDS * FPS);  // 8,220

TEST(Allocations, AWholeShowAllocatesOnlyAtItsTwoNamedGrowths)
{
    ResetRecorder();
    recorder.keepCalls = false;
    InitWindow(1920, 1080, "allocations");
    InitShowState();
    InitShowLayouts();
    SetFixedFrameTime(1.0f / (float)FPS);

    struct Growth { int frame; long count; };
    std::vector<Growth> growths;
    growths.reserve(LAST_FRAME + 1);  // before counting starts
    for (int frame = 0; frame <= LAST_FRAME; frame++) {
        const float t = (float)frame / (float)FPS;
        const long before = allocations.load();
        counting = frame > 0;
        UpdateShowState(t, GetFrameTime());
        DrawShowFrame(t);
        counting = false;
        if (allocations.load() != before) growths.push_back(Growth{ frame, allocations.load() - before });
    }

    // The recorder counted a whole show's worth of drawing, not an empty loop.
    EXPECT_EQ(RecordedCount(Call::END_DRAWING), LAST_FRAME + 1);
    EXPECT_GT(RecordedCount(Call::DRAW_CUBE), 1000000);
    EXPECT_GT(RecordedCount(Call::DRAW_TEXT), 0);
    EXPECT_TRUE(RecordedCalls().empty());

    const int ARCS_FRAME = (int)(67.5f * FPS), BURST_FRAME = (int)(BURST_TIME * FPS);
    std::string found;
    for (const Growth &g : growths) found += " frame " + std::to_string(g.frame) + ": " + std::to_string(g.count) + ";";
    ASSERT_EQ(growths.size(), 2u) << "allocating frames:" << found;
    EXPECT_EQ(growths[0].frame, ARCS_FRAME);
    EXPECT_EQ(growths[0].count, 2) << "the direction and colour tables, each reserved once";
    EXPECT_EQ(growths[1].frame, BURST_FRAME);
    EXPECT_EQ(growths[1].count, 1) << "the burst particles, reserved once";
    ResetRecorder();
}

// Seeks and pauses replay the show from snapshots taken once: after a first round that has seen
// every section (the arc tables, the burst, the display's glyphs), a thousand more allocate
// nothing, so resident memory stays where it was.
TEST(Allocations, SeeksAndPausesAllocateNothingAfterTheFirstRound)
{
    ResetRecorder();
    recorder.keepCalls = false;
    InitWindow(1920, 1080, "allocations");
    ShowOptions options;
    options.hud = true;
    LiveShow show;
    StartLiveShow(&show, options, MUSIC_FILE_NAME);
    auto round = [&show](int seeks) {
        for (int i = 0; i < seeks; i++) {
            SeekLiveShow(&show, (double)((i * 37) % 140));  // past the end now and then: paused
            SetLiveShowPaused(&show, i % 3 == 0);
        }
    };
    round(20);
    const long before = allocations.load();
    counting = true;
    round(1000);
    counting = false;
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(RecordedCount(Call::DRAW_RECTANGLE), 1000) << "the display was drawn over the sought frames";
    StopLiveShow(&show);
    CloseWindow();
    ResetRecorder();
}

}  // namespace
