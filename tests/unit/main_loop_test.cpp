// The run of the show with a scripted clock: start-up and shutdown order, the 137 s limit,
// close requests, which scenes a frame draws, and failures that end the run early.
#include "main_loop.h"
#include "road/petals.h"
#include "tunnel/cube_tunnel.h"
#include "show_state.h"
#include "platform/record/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

namespace {

ShowOptions LiveOptions(void) { return ShowOptions{}; }

ShowOptions ShotOptions(float seconds)
{
    ShowOptions options;
    options.mode = ShowMode::SHOT;
    options.width = 320;
    options.height = 180;
    options.shotSeconds = seconds;
    options.shotPath = "unused.png";
    return options;
}

// Drops the recorded arguments and keeps the order of calls, so two runs can be compared with one
// equality. Tests that care about an argument look it up with CallsOf instead.
std::vector<Call> CallSequence(void)
{
    std::vector<Call> sequence;
    for (const RecordedCall &entry : RecordedCalls()) sequence.push_back(entry.call);
    return sequence;
}

// n must not be larger than the sequence, or the start iterator would lie before begin().
// Comparing the tail lets a test check how a run ended without listing the frames before it.
std::vector<Call> Tail(const std::vector<Call> &sequence, size_t n)
{
    return std::vector<Call>(sequence.end() - (long)n, sequence.end());
}

// The order matters, since tests compare it element by element: the stream is stopped and unloaded
// while the audio device is still open, and the cursor comes back before its window closes.
const std::vector<Call> SHUTDOWN = {
    Call::STOP_MUSIC_STREAM, Call::UNLOAD_MUSIC_STREAM, Call::CLOSE_AUDIO_DEVICE, Call::SHOW_CURSOR, Call::CLOSE_WINDOW,
};

TEST(MainLoop, CloseBeforeFirstFrameRunsWholeShutdown)
{
    ResetRecorder();
    // The close request is there before the run starts, so no frame is begun: the expected list
    // goes from PLAY_MUSIC_STREAM straight to the shutdown, with no music update or drawing call
    // between.
    recorder.closeRequested = true;
    EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
    std::vector<Call> expected = {
        Call::SET_CONFIG_FLAGS, Call::SET_CONFIG_FLAGS, Call::INIT_WINDOW, Call::HIDE_CURSOR,
        Call::INIT_AUDIO_DEVICE, Call::LOAD_MUSIC_STREAM, Call::SET_AUDIO_DELAY, Call::PLAY_MUSIC_STREAM,
    };
    expected.insert(expected.end(), SHUTDOWN.begin(), SHUTDOWN.end());
    EXPECT_EQ(CallSequence(), expected);
    std::vector<RecordedCall> flags = CallsOf(Call::SET_CONFIG_FLAGS);
    EXPECT_EQ(flags[0].number, FLAG_VSYNC_HINT);
    EXPECT_EQ(flags[1].number, FLAG_FULLSCREEN_MODE);
    std::vector<RecordedCall> window = CallsOf(Call::INIT_WINDOW);
    // For INIT_WINDOW the recorder keeps the width in number. The default full-screen run asks for
    // 0, where a windowed run passes the width from its options.
    EXPECT_EQ(window[0].number, 0);
    EXPECT_EQ(window[0].text, "Quillon Demo");
    EXPECT_EQ(CallsOf(Call::LOAD_MUSIC_STREAM)[0].text, "song.wav");
    EXPECT_FALSE(CallsOf(Call::PLAY_MUSIC_STREAM)[0].looping);
}

TEST(MainLoop, StepsAsTheBrowserTakesThemMatchTheLoop)
{
    // The page opens its window, then checks the music it loaded, then draws one frame per
    // animation frame: the calls after start-up are the blocking loop's, frame for frame.
    auto script = [](int framesDone) {
        // The script advances both clocks by one frame at 60 a second and asks to close at the end
        // of frame 4. It captures nothing and works on the global recorder, so the same script can
        // drive both runs.
        recorder.time += 1.0 / 60.0;
        recorder.musicTime += 1.0f / 60.0f;
        recorder.closeRequested = framesDone == 4;
    };
    ResetRecorder();
    recorder.onEndDrawing = script;
    EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
    const std::vector<Call> looped = CallSequence();

    ResetRecorder();
    recorder.onEndDrawing = script;
    ASSERT_TRUE(OpenShowWindow(LiveOptions()));
    ASSERT_TRUE(CheckShowMusic(MUSIC_FILE_NAME));
    LiveShow show;
    StartLiveShow(&show, LiveOptions(), MUSIC_FILE_NAME);
    int frames = 0;
    while (LiveShowFrame(&show)) frames++;
    StopLiveShow(&show);
    // StopLiveShow ends the music and audio part; the cursor and the window were taken by
    // OpenShowWindow and are given back by the caller. Without these two calls the sequence would
    // be shorter than the blocking loop's.
    ShowCursor();
    CloseWindow();
    // The call that draws frame 4 also sees the close request and returns false, so the loop body
    // counts 3 while the statistics count 4 frames.
    EXPECT_EQ(frames + 1, 4);
    EXPECT_EQ(CallSequence(), looped);
    EXPECT_EQ(show.stats.frames, 4);
}

TEST(MainLoop, WallClockLimitEndsBeforeDrawing)
{
    // Frame 1 starts at 136.99 s of wall-clock time and is drawn; frame 2 starts at 137.0 s.
    ResetRecorder();
    recorder.time = 0.0;
    // The clock moves at the end of a frame, so the value set after frame 1 is the one frame 2
    // starts with. The music time stays at 136.9, below the limit, so it is the wall clock that
    // ends this run.
    recorder.onEndDrawing = [](int framesDone) {
        recorder.time = (framesDone == 1) ? 136.99 : 137.0;
        recorder.musicTime = 136.9f;
    };
    EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 2u);
    EXPECT_EQ(Tail(CallSequence(), SHUTDOWN.size()), SHUTDOWN);
}

TEST(MainLoop, LimitIsMeasuredFromStartUp)
{
    // The window opened 5 s before the show started: the show still gets its 137 s.
    ResetRecorder();
    recorder.time = 5.0;
    // 141.99 - 5 = 136.99 is still inside the limit and 142 - 5 = 137 is not. A limit measured
    // from zero would already stop after frame 1, giving one END_DRAWING instead of two.
    recorder.onEndDrawing = [](int framesDone) { recorder.time = (framesDone == 1) ? 141.99 : 142.0; };
    EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 2u);
}

TEST(MainLoop, CloseDuringShowEndsAfterThePresentedFrame)
{
    ResetRecorder();
    recorder.onEndDrawing = [](int framesDone) {
        recorder.time += 1.0 / 60.0;
        if (framesDone == 3) recorder.closeRequested = true;
    };
    EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 3u);
    std::vector<Call> sequence = CallSequence();
    // The last END_DRAWING must be followed directly by the shutdown: a music update or a new
    // frame begun after the close request would break this tail.
    std::vector<Call> expected = { Call::END_DRAWING };
    expected.insert(expected.end(), SHUTDOWN.begin(), SHUTDOWN.end());
    EXPECT_EQ(Tail(sequence, expected.size()), expected);
}

TEST(MainLoop, EachFrameFeedsTheMusicBeforeDrawing)
{
    ResetRecorder();
    recorder.onEndDrawing = [](int framesDone) { recorder.closeRequested = framesDone == 2; };
    RunLiveShow(LiveOptions());
    std::vector<Call> sequence = CallSequence();
    // Zero means not found yet, which works because index 0 of a run is a SET_CONFIG_FLAGS call. A
    // call that never came would also leave zero, so the count of music updates below is needed
    // beside the order check.
    size_t update = 0, begin = 0, clear = 0;
    for (size_t i = 0; i < sequence.size(); i++) {
        if (sequence[i] == Call::UPDATE_MUSIC_STREAM && update == 0) update = i;
        if (sequence[i] == Call::BEGIN_DRAWING && begin == 0) begin = i;
        if (sequence[i] == Call::CLEAR_BACKGROUND && clear == 0) clear = i;
    }
    EXPECT_LT(update, begin);
    EXPECT_EQ(clear, begin + 1);
    EXPECT_EQ(CallsOf(Call::UPDATE_MUSIC_STREAM).size(), 2u);
    Color background = CallsOf(Call::CLEAR_BACKGROUND)[0].color;
    EXPECT_EQ(background.r, 10);
    EXPECT_EQ(background.g, 5);
    EXPECT_EQ(background.b, 20);
    EXPECT_EQ(background.a, 255);
}

// Runs frames at the given show times (frame time 1/60) and returns the calls of the last frame.
std::vector<RecordedCall> LastFrameAt(std::vector<float> showTimes)
{
    ResetRecorder();
    // The particles are a global that outlives a run; emptying them here keeps a burst from an
    // earlier run out of the frame being examined.
    burstParticles.clear();
    // Static so that the lambda below can read the list without a capture. It is overwritten on
    // each call and must hold at least one time, since times[0] is read before the first frame.
    static std::vector<float> times;
    times = showTimes;
    recorder.frameTime = 1.0f / 60.0f;
    recorder.musicTime = times[0];
    recorder.onEndDrawing = [](int framesDone) {
        // For { 97.0, 97.49, 97.5 } the end of frame 1 sets 97.49, the end of frame 2 sets 97.5,
        // and the end of frame 3 asks to close. Returning before the clear is what keeps frame 3's
        // calls. With two or more times, the start-up calls are cleared as well.
        if ((size_t)framesDone >= times.size()) { recorder.closeRequested = true; return; }
        ClearRecordedCalls();
        recorder.musicTime = times[(size_t)framesDone];
    };
    RunLiveShow(LiveOptions());
    std::vector<RecordedCall> frame;
    for (const RecordedCall &entry : RecordedCalls()) {
        // The shutdown is recorded after the last frame, so the copy stops at its first call.
        // CallsOf still sees the whole record, shutdown included.
        if (entry.call == Call::STOP_MUSIC_STREAM) break;
        frame.push_back(entry);
    }
    return frame;
}

size_t CountOf(const std::vector<RecordedCall> &calls, Call call)
{
    size_t n = 0;
    for (const RecordedCall &entry : calls) n += entry.call == call;
    return n;
}

TEST(MainLoop, FirstFrameAtTunnelTimeIsATunnelFrame)
{
    // The 21 lines mark a road frame. The earlier 97.0 frame takes the start-up calls with it when
    // the record is cleared, and 97.49 is just short of the change at 97.5.
    std::vector<RecordedCall> road = LastFrameAt({ 97.0f, 97.49f });
    EXPECT_EQ(CountOf(road, Call::DRAW_LINE_3D), 21u);
    std::vector<RecordedCall> tunnel = LastFrameAt({ 97.0f, 97.49f, 97.5f });
    EXPECT_EQ(CountOf(tunnel, Call::DRAW_LINE_3D), 0u);
    // CallsOf reads the most recent run, here the one ending at 97.5, so these are the cameras of
    // the first tunnel frame.
    std::vector<RecordedCall> modes = CallsOf(Call::BEGIN_MODE_3D);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].camera.position.x, 0.0f);
    EXPECT_EQ(modes[0].camera.position.y, 0.0f);
    // The camera has already moved by one frame when the first tunnel frame is drawn: 9 units a
    // second for 1/60 s is 0.15. It looks one unit ahead, at 1.15.
    EXPECT_FLOAT_EQ(modes[0].camera.position.z, 9.0f / 60.0f);
    EXPECT_FLOAT_EQ(modes[0].camera.target.z, 9.0f / 60.0f + 1.0f);
}

TEST(MainLoop, RoadFrameComposition)
{
    std::vector<RecordedCall> frame = LastFrameAt({ 19.98f, 20.0f });
    ASSERT_GE(frame.size(), 5u);
    EXPECT_EQ(frame[0].call, Call::UPDATE_MUSIC_STREAM);
    EXPECT_EQ(frame[1].call, Call::BEGIN_DRAWING);
    EXPECT_EQ(frame[2].call, Call::CLEAR_BACKGROUND);
    EXPECT_EQ(frame[3].call, Call::BEGIN_MODE_3D);
    EXPECT_EQ(frame[4].call, Call::DRAW_LINE_3D);
    EXPECT_EQ(CountOf(frame, Call::DRAW_CYLINDER_EX), 40u);
    EXPECT_EQ(frame.back().call, Call::END_DRAWING);
    // After the 3D pass: the 200 stars, then the sun's discs, and nothing else.
    size_t end3D = 0;
    while (end3D < frame.size() && frame[end3D].call != Call::END_MODE_3D) end3D++;
    // Guards the index loops below: the stars take the 200 places after END_MODE_3D, and at least
    // one more call must follow them.
    ASSERT_LT(end3D + 201, frame.size());
    for (size_t i = end3D + 1; i <= end3D + 200; i++) EXPECT_EQ(frame[i].call, Call::DRAW_PIXEL_V);
    // The bound i + 1 leaves out the last call, which is END_DRAWING and was checked above.
    for (size_t i = end3D + 201; i + 1 < frame.size(); i++) EXPECT_EQ(frame[i].call, Call::DRAW_CIRCLE_V);
    EXPECT_GT(CountOf(frame, Call::DRAW_CIRCLE_V), 100u);
}

size_t CountText(const std::vector<RecordedCall> &calls, const char *text)
{
    size_t n = 0;
    for (const RecordedCall &entry : calls) n += entry.call == Call::DRAW_TEXT && entry.text == text;
    return n;
}

TEST(MainLoop, SceneBoundariesBelongToTheSectionTheyStart)
{
    // Sections own their start and not their end: at 8.5 the title is gone, at 37.5 the petals are
    // there and at 67.5 they are not. The closing text differs, being still drawn at exactly 137.0
    // and gone at 137.01.
    struct Case { float t; bool title, petals, closing; } cases[] = {
        { 8.49f, true, false, false }, { 8.5f, false, false, false },
        { 37.49f, false, false, false }, { 37.5f, false, true, false }, { 67.49f, false, true, false }, { 67.5f, false, false, false },
        { 129.99f, false, false, false }, { 130.0f, false, false, true }, { 137.0f, false, false, true }, { 137.01f, false, false, false },
    };
    for (const Case &c : cases) {
        // The time is given twice so that the frame returned is the second one, with the start-up
        // calls already cleared.
        std::vector<RecordedCall> frame = LastFrameAt({ c.t, c.t });
        EXPECT_EQ(CountText(frame, "sailing over embers") > 0, c.title) << c.t;
        EXPECT_EQ(CountOf(frame, Call::DRAW_TRIANGLE_3D) > 0, c.petals) << c.t;
        EXPECT_EQ(CountText(frame, "thank you!") > 0, c.closing) << c.t;
        // This holds at 137.01 too: the run's limit goes by the wall clock, which LastFrameAt does
        // not advance, so a frame is still drawn when the music is past 137 s.
        EXPECT_EQ(CountOf(frame, Call::DRAW_PIXEL_V), 200u) << c.t;
    }
}

TEST(MainLoop, StarsCoverTheWholeScreenFromTheFirstTunnelFrame)
{
    auto lowestStar = [](const std::vector<RecordedCall> &frame) {
        float lowest = 0.0f;
        for (const RecordedCall &entry : frame) {
            if (entry.call == Call::DRAW_PIXEL_V && entry.v[0].y > lowest) lowest = entry.v[0].y;
        }
        return lowest;
    };
    // Screen y grows downwards, so the lowest star has the largest y. Before the tunnel the stars
    // stay above 1080 * 0.37 = 399.6; from the first tunnel frame at least one must lie below
    // that.
    EXPECT_LT(lowestStar(LastFrameAt({ 97.0f, 97.49f })), 1080.0f * 0.37f);
    std::vector<RecordedCall> tunnel = LastFrameAt({ 97.0f, 97.49f, 97.5f });
    EXPECT_GT(lowestStar(tunnel), 1080.0f * 0.37f);
    EXPECT_EQ(CountOf(tunnel, Call::DRAW_CUBE), 1120u);
    EXPECT_EQ(CountOf(tunnel, Call::DRAW_CIRCLE_V), 0u);  // no sun in the tunnel half
}

TEST(MainLoop, BurstIsCapturedOnceInTheFirstFrameAtItsTime)
{
    std::vector<RecordedCall> tunnel = LastFrameAt({ 127.0f, 127.49f });
    EXPECT_FALSE(showState.burstTriggered);
    EXPECT_TRUE(burstParticles.empty());

    std::vector<RecordedCall> capture = LastFrameAt({ 127.0f, 127.52f });
    EXPECT_TRUE(showState.burstTriggered);
    // The start is the time of the frame that captured the burst, 127.52, not a nominal time
    // between the two frames.
    EXPECT_EQ(showState.burstStartTime, 127.52f);
    // One particle for each of the 1120 cubes that a tunnel frame draws, so the cube count on
    // screen does not jump when the burst takes over.
    ASSERT_EQ(burstParticles.size(), 1120u);
    ASSERT_EQ(CountOf(capture, Call::DRAW_CUBE), 1120u);

    // Two more frames after the capture must neither add particles nor move the start time; a
    // second capture would change at least one of them.
    std::vector<RecordedCall> later = LastFrameAt({ 127.0f, 127.52f, 127.6f, 128.0f });
    EXPECT_EQ(burstParticles.size(), 1120u);
    EXPECT_EQ(showState.burstStartTime, 127.52f);
    EXPECT_EQ(CountOf(later, Call::DRAW_CUBE), 1120u);
}

TEST(MainLoop, MissingMusicFailsBeforeAnyWindow)
{
    ResetRecorder();
    recorder.musicFileValid = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunLiveShow(LiveOptions()), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // An empty record means the music is checked before even the configuration flags are set, so a
    // failed check has no window or audio to undo.
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_NE(out.find("FATAL: FILEIO: [song.wav]"), std::string::npos) << out;
    EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
}

TEST(MainLoop, SongOptionIsTheFileLoadedAndTheOneAFailureNames)
{
    ShowOptions options = LiveOptions();
    options.songPath = "music/other.flac";
    // The first run closes before any frame, which is enough to record the load; the second reuses
    // the same options with the music check failing, to see the same path in the message.
    ResetRecorder();
    recorder.closeRequested = true;
    EXPECT_EQ(RunLiveShow(options), 0);
    ASSERT_EQ(CallsOf(Call::LOAD_MUSIC_STREAM).size(), 1u);
    EXPECT_EQ(CallsOf(Call::LOAD_MUSIC_STREAM)[0].text, "music/other.flac");

    ResetRecorder();
    recorder.musicFileValid = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunLiveShow(options), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_NE(out.find("FATAL: FILEIO: [music/other.flac] Music file could not be opened"), std::string::npos) << out;
}

TEST(MainLoop, WindowFailureExitsWithOneAndOpensNoAudio)
{
    ResetRecorder();
    recorder.windowFails = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunLiveShow(LiveOptions()), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FATAL: "), std::string::npos);
    // Audio is opened after the window in a normal start-up, so a window failure must return
    // before reaching it.
    EXPECT_TRUE(CallsOf(Call::INIT_AUDIO_DEVICE).empty());
    EXPECT_TRUE(CallsOf(Call::BEGIN_DRAWING).empty());
}

TEST(MainLoop, WindowedUsesTheGivenSize)
{
    ResetRecorder();
    recorder.closeRequested = true;
    ShowOptions options = LiveOptions();
    options.windowed = true;
    options.width = 1280;
    options.height = 720;
    RunLiveShow(options);
    std::vector<RecordedCall> flags = CallsOf(Call::SET_CONFIG_FLAGS);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].number, FLAG_VSYNC_HINT);
    // Windowed replaces the full-screen flag by the resizable one, still in a second call after
    // vsync. The height is recorded in size[0], beside the width in number.
    EXPECT_EQ(flags[1].number, FLAG_WINDOW_RESIZABLE);
    RecordedCall window = CallsOf(Call::INIT_WINDOW)[0];
    EXPECT_EQ(window.number, 1280);
    EXPECT_EQ(window.size[0], 720.0f);
}

TEST(MainLoop, StopSignalEndsLikeACloseRequest)
{
    for (int signal : { SIGINT, SIGTERM }) {
        ResetRecorder();
        static int stopSignal;
        stopSignal = signal;
        recorder.onEndDrawing = [](int framesDone) {
            recorder.time += 1.0 / 60.0;
            // raise returns after the handler has run, so the stop is known before frame 3 could
            // begin and the count is exactly 2. Were no handler installed, the default action
            // would end the test process itself.
            if (framesDone == 2) raise(stopSignal);
        };
        struct sigaction before = {}, after = {};
        // With a null new action sigaction only reads the current one, so the disposition before
        // the run can be compared with the one left after it.
        sigaction(signal, nullptr, &before);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunLiveShow(LiveOptions()), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 2u) << signal;
        EXPECT_EQ(Tail(CallSequence(), SHUTDOWN.size()), SHUTDOWN) << signal;
        EXPECT_NE(out.find(signal == SIGINT ? "SIGINT" : "SIGTERM"), std::string::npos) << out;
        // Handed back afterwards: the next stop signal is not swallowed by a show no longer running.
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    }
}

TEST(MainLoop, ResizedWindowReachesTheScenesFromTheNextFrame)
{
    ResetRecorder();
    recorder.musicTime = 20.0f;
    recorder.onEndDrawing = [](int framesDone) {
        recorder.time += 1.0 / 60.0;
        if (framesDone == 1) {
            // Frame 1 was drawn at 1280 by 720; clearing its calls leaves frame 2, the first one
            // at the new size, for the checks below.
            ClearRecordedCalls();
            recorder.screenWidth = 800;
            recorder.screenHeight = 450;
        }
        recorder.closeRequested = framesDone == 2;
    };
    ShowOptions options = LiveOptions();
    options.windowed = true;
    options.width = 1280;
    options.height = 720;
    RunLiveShow(options);
    // The sun is centred on the new width; the stars keep the x laid out for 1280 pixels.
    std::vector<RecordedCall> sun = CallsOf(Call::DRAW_CIRCLE_V);
    ASSERT_FALSE(sun.empty());
    EXPECT_EQ(sun[0].v[0].x, 400.0f);
    EXPECT_FLOAT_EQ(sun[0].v[0].y, 450.0f / 6.2f);
    float widest = 0.0f;
    for (const RecordedCall &star : CallsOf(Call::DRAW_PIXEL_V)) widest = std::max(widest, star.v[0].x);
    EXPECT_GT(widest, 800.0f);
}

// The show state and petals after a run, to compare two ways of reaching a show time.
struct Snapshot {
    ShowState state;
    std::vector<Petal> petals;
};

// Both members are copied, so a snapshot keeps its values while the next run changes the globals.
Snapshot Take(void) { return Snapshot{ showState, petals }; }

void ExpectSame(const Snapshot &a, const Snapshot &b)
{
    // Compares bits, which is stricter than comparing values: 0.0 and -0.0 differ, and padding
    // counts. Both types must stay plain data without pointers for this to mean equal content.
    EXPECT_EQ(memcmp(&a.state, &b.state, sizeof(ShowState)), 0);
    // The sizes must agree before the petals are compared, or memcmp could read past the shorter
    // array. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(a.petals.size(), b.petals.size());
    EXPECT_EQ(memcmp(a.petals.data(), b.petals.data(), a.petals.size() * sizeof(Petal)), 0);
}

TEST(MainLoop, StartContinuesTheFixedStepReplay)
{
    // 60 s: among the petals, whose respawns use the replay's fixed random seed.
    for (float start : { 60.0f, 100.25f }) {
        // 60 s is frame 3600 and 100.25 s is frame 6015. The shot ends on that frame, and so must
        // the live run: its replay stops one frame earlier and the single live frame supplies the
        // last step.
        const int frame = (int)lround(start * 60.0f);
        ResetRecorder();
        RenderShot(ShotOptions(start));
        const Snapshot replayed = Take();

        ResetRecorder();
        recorder.musicTime = start;  // the first live frame: the music is where the seek put it
        recorder.frameTime = 1.0f / 60.0f;
        recorder.onEndDrawing = [](int framesDone) { recorder.closeRequested = framesDone == 1; };
        ShowOptions options = LiveOptions();
        options.startSeconds = start;
        EXPECT_EQ(RunLiveShow(options), 0);
        ExpectSame(Take(), replayed);
        // The replay draws nothing (its frames are only counted); the music starts after it, at
        // the start, and then the one live frame is drawn.
        EXPECT_GE(RecordedCount(Call::END_DRAWING), frame + 1) << start;
        // RecordedCount includes the replayed frames, for which CallsOf has no entries; that is
        // why the two give such different numbers for the same call.
        EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 1u) << start;
        EXPECT_EQ(CallsOf(Call::CLEAR_BACKGROUND).size(), 1u) << start;
        std::vector<Call> sequence = CallSequence();
        auto play = std::find(sequence.begin(), sequence.end(), Call::PLAY_MUSIC_STREAM);
        ASSERT_NE(play, sequence.end());
        EXPECT_EQ(std::count(sequence.begin(), play, Call::END_DRAWING), 0) << start;
        // The seek must come directly after play, before any music update, so that no sound from
        // the beginning of the song is fed first.
        ASSERT_EQ(*(play + 1), Call::SEEK_MUSIC_STREAM);
        EXPECT_EQ(CallsOf(Call::SEEK_MUSIC_STREAM)[0].size[0], start);
    }
}

TEST(MainLoop, LiveFramesAdvanceByTheMeasuredFrameTime)
{
    // The seek snapshots replay the show on the fixed-step clock at start-up; the live frames
    // after it must take the clock's measured frame time again, from the start and from --start.
    for (float start : { 0.0f, 30.0f }) {
        float travelled[2];
        for (int run = 0; run < 2; run++) {
            ResetRecorder();
            // 20 s and 50 s are both on the road, where each frame changes roadDistance.
            recorder.musicTime = start + 20.0f;
            recorder.frameTime = run == 0 ? 0.05f : 0.1f;
            ShowOptions options = LiveOptions();
            options.startSeconds = start;
            float before = 0.0f;
            static float *beforePointer;
            beforePointer = &before;
            recorder.onEndDrawing = [](int framesDone) {
                // Taking the distance after frame 1 and subtracting the one after frame 2 leaves a
                // single frame's step, so whatever the replay and the first frame added cancels
                // out. The distance falls as the road advances, hence the order of the
                // subtraction.
                if (framesDone == 1) *beforePointer = showState.roadDistance;
                recorder.closeRequested = framesDone == 2;
            };
            RunLiveShow(options);
            travelled[run] = before - showState.roadDistance;
        }
        EXPECT_GT(travelled[0], 0.0f) << start;
        // Twice the frame time must give twice the travel. Had the fixed step stayed in force,
        // both runs would travel the same distance.
        EXPECT_FLOAT_EQ(travelled[1], 2.0f * travelled[0]) << start;
    }
}

TEST(MainLoop, StartShortensTheWallClockLimit)
{
    // From 100 s the show has 37 s left: a frame starting at 36.99 s is drawn, one at 37 s is not.
    ResetRecorder();
    recorder.onEndDrawing = [](int framesDone) {
        recorder.time = (framesDone == 1) ? 36.99 : 37.0;
        recorder.closeRequested = framesDone > 10;  // ends a broken limit quickly
    };
    ShowOptions options = LiveOptions();
    options.startSeconds = 100.0f;
    EXPECT_EQ(RunLiveShow(options), 0);
    // A limit that ignored the start time would carry on to the close request after frame 11 and
    // fail this count.
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 2u);
}

TEST(Shot, ReplaysAtSixtyFramesPerSecondAndDrawsOnlyTheLast)
{
    ResetRecorder();
    EXPECT_EQ(RenderShot(ShotOptions(20.0f)), 0);
    // 20 s at 60 frames a second ends on frame 1200, and frame 0 counts as well, so 1201 frames
    // are ended although one is drawn.
    EXPECT_EQ(RecordedCount(Call::END_DRAWING), 1201);
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 1u);
    EXPECT_EQ(CallsOf(Call::CLEAR_BACKGROUND).size(), 1u);
    EXPECT_EQ(CallsOf(Call::DRAW_LINE_3D).size(), 21u);
    EXPECT_EQ(CallsOf(Call::SET_CONFIG_FLAGS)[0].number, FLAG_OFFSCREEN);
    EXPECT_TRUE(CallsOf(Call::INIT_AUDIO_DEVICE).empty());
    // Travel from 7.5 s at 6 units a second, frame by frame: frames 450 to 1200.
    EXPECT_NEAR(showState.roadDistance, -751.0f / 10.0f, 0.01f);
}

TEST(Shot, RoundsToTheNearestFrame)
{
    ResetRecorder();
    // 0.0083 * 60 = 0.498 rounds to frame 0, so one frame is ended; 0.0084 * 60 = 0.504 rounds to
    // frame 1, so frames 0 and 1 are. Truncation would give one frame in both cases.
    ShowOptions options = ShotOptions(0.0083f);
    RenderShot(options);
    EXPECT_EQ(RecordedCount(Call::END_DRAWING), 1);
    ResetRecorder();
    options.shotSeconds = 0.0084f;
    RenderShot(options);
    EXPECT_EQ(RecordedCount(Call::END_DRAWING), 2);
}

}  // namespace
