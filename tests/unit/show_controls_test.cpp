// The viewer's controls through the recorder: keys scripted against a scripted clock. Seeks land
// on the fixed-step replay's frames, pause holds the show time and draws nothing, the show clock
// ends the show at 137 s with pauses and seeks, --loop wraps, and the snapshot path gives exactly
// the frame of a full replay.
#include "main_loop.h"
#include "overlays/hud.h"
#include "platform/record/recorder.h"
#include "road/petals.h"
#include "show_frame.h"
#include "show_seek.h"
#include "show_state.h"
#include "tunnel/cube_tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The live show from startSeconds; each frame the music and wall clock advance 1/60 s (the music
// only while playing), and `keys` says which keys the frame after drawn frame n finds pressed.
struct Script {
    std::vector<std::pair<int, std::vector<int>>> keys;  // drawn frame, keys pressed after it
    std::vector<int> shiftAfter;                         // drawn frames after which Shift is held
    std::vector<int> controlAfter;                       // ... and Control
    std::vector<std::pair<int, std::vector<int>>> repeats;  // drawn frame, keys repeating after it
    int closeAfter = 1000000;                            // drawn frames
    int closeAfterPolls = 1000000;                       // polls while paused
    std::vector<std::pair<int, std::vector<int>>> pollKeys;  // poll n, keys pressed after it
};
Script script;

void Advance(double seconds)
{
    recorder.time += seconds;
    if (!recorder.musicPaused) recorder.musicTime += (float)seconds;
}

ShowOptions Live(float start = 0.0f)
{
    ShowOptions options;
    options.startSeconds = start;
    return options;
}

int RunScripted(const ShowOptions &options, const Script &s)
{
    ResetRecorder();
    script = s;
    recorder.musicTime = options.startSeconds;
    recorder.frameTime = 1.0f / 60.0f;
    recorder.onEndDrawing = [](int framesDone) {
        Advance(1.0 / 60.0);
        recorder.keysDown.clear();
        for (int after : script.shiftAfter) {
            if (after == framesDone) recorder.keysDown.push_back(KEY_LEFT_SHIFT);
        }
        for (int after : script.controlAfter) {
            if (after == framesDone) recorder.keysDown.push_back(KEY_RIGHT_CONTROL);
        }
        for (const auto &[after, keys] : script.keys) {
            if (after == framesDone) recorder.keysPressed = keys;
        }
        for (const auto &[after, keys] : script.repeats) {
            if (after == framesDone) recorder.keysRepeated = keys;
        }
        if (framesDone >= script.closeAfter) recorder.closeRequested = true;
    };
    recorder.onPollInputEvents = [](int polls) {
        // WaitTime moved the wall clock; the music is paused.
        for (const auto &[after, keys] : script.pollKeys) {
            if (after == polls) recorder.keysPressed = keys;
        }
        if (polls >= script.closeAfterPolls) recorder.closeRequested = true;
    };
    return RunLiveShow(options);
}

float LastSeek(void)
{
    std::vector<RecordedCall> seeks = CallsOf(Call::SEEK_MUSIC_STREAM);
    return seeks.empty() ? -1.0f : seeks.back().size[0];
}

struct Snapshot {
    ShowState state;
    std::vector<Petal> petals;
    std::vector<BurstParticle> burst;
};
Snapshot Take(void) { return Snapshot{ showState, petals, burstParticles }; }

void ExpectSameState(const Snapshot &a, const Snapshot &b, int frame)
{
    EXPECT_EQ(memcmp(&a.state, &b.state, sizeof(ShowState)), 0) << frame;
    ASSERT_EQ(a.petals.size(), b.petals.size()) << frame;
    EXPECT_EQ(memcmp(a.petals.data(), b.petals.data(), a.petals.size() * sizeof(Petal)), 0) << frame;
    ASSERT_EQ(a.burst.size(), b.burst.size()) << frame;
    // Before the burst both are empty, and an empty vector's data may be null.
    if (!a.burst.empty()) {
        EXPECT_EQ(memcmp(a.burst.data(), b.burst.data(), a.burst.size() * sizeof(BurstParticle)), 0) << frame;
    }
}

bool SameCall(const RecordedCall &a, const RecordedCall &b)
{
    return a.call == b.call && memcmp(a.v, b.v, sizeof a.v) == 0 && memcmp(a.size, b.size, sizeof a.size) == 0 &&
           a.number == b.number && memcmp(&a.color, &b.color, sizeof(Color)) == 0 && a.text == b.text &&
           memcmp(&a.camera, &b.camera, sizeof(Camera3D)) == 0;
}

TEST(Seek, EachKeyLandsOnTheReplaysFrameOfItsTarget)
{
    // From the frame drawn at show time 50 s: the target's frame, as --shot rounds it.
    struct Case { std::vector<int> keys; bool shift; float target; } cases[] = {
        { { KEY_RIGHT }, false, 55.0f }, { { KEY_LEFT }, false, 45.0f },
        { { KEY_L }, false, 60.0f }, { { KEY_J }, false, 40.0f },
        { { KEY_RIGHT }, true, 3028.0f / 60.0f }, { { KEY_LEFT }, true, 2972.0f / 60.0f },  // 50 s ± one beat
        { { KEY_HOME }, false, 0.0f }, { { KEY_ZERO }, false, 0.0f },
        { { KEY_FIVE }, false, 68.5f }, { { KEY_NINE }, false, 7398.0f / 60.0f },
    };
    for (const Case &c : cases) {
        Script s;
        s.keys = { { 1, c.keys } };
        if (c.shift) s.shiftAfter = { 1 };
        s.closeAfter = 2;  // the seek's own frame is the second drawn
        RunScripted(Live(50.0f), s);
        EXPECT_EQ(LastSeek(), c.target) << c.keys[0];
        EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 2u) << c.keys[0];
        EXPECT_FALSE(recorder.musicPaused) << c.keys[0];
        const Snapshot sought = Take();
        ResetRecorder();
        ReplayShotFrame(c.target);
        ExpectSameState(sought, Take(), c.keys[0]);
    }
}

TEST(Seek, TheSnapshotPathDrawsExactlyTheFullReplaysFrame)
{
    // Around snapshot boundaries, among the petals (random respawns), at and after the burst.
    const int frames[] = { 0, 1, 119, 120, 121, 2999, 3000, 4110, 7649, 7650, 7651, 7800, 8219 };
    ResetRecorder();
    recorder.screenWidth = 1280;
    recorder.screenHeight = 720;
    InitWindow(1280, 720, "test");
    TakeShowSnapshots();
    ReplayToFrame(8000, true);  // a run past the burst first: the seeks below must not see it
    for (int frame : frames) {
        ClearRecordedCalls();
        ReplayToFrame(frame, true);
        const std::vector<RecordedCall> sought = RecordedCalls();
        const Snapshot soughtState = Take();

        ClearRecordedCalls();
        ReplayShotFrame(ShowFrameTime(frame));
        const std::vector<RecordedCall> replayed = RecordedCalls();
        ExpectSameState(soughtState, Take(), frame);
        ASSERT_EQ(sought.size(), replayed.size()) << frame;
        for (size_t i = 0; i < sought.size(); i++) ASSERT_TRUE(SameCall(sought[i], replayed[i])) << frame << " call " << i;
    }
}

TEST(Seek, ResetToSeedForgetsEverythingARunAccumulated)
{
    // Runs that leave different state behind: none, petals respawned at random, the burst flying.
    // After each, the reset state is the one a reset from a fresh start gives, generator included.
    ResetRecorder();
    InitWindow(1280, 720, "test");
    ResetShowToSeed();
    const Snapshot seed = Take();
    const RandomState seedRandom = GetRandomState();
    ASSERT_TRUE(seed.burst.empty());
    const int runsBefore[] = { 0, 4110, 8000, 8219 };
    for (int frame : runsBefore) {
        ReplayShotFrame(ShowFrameTime(frame));
        if (frame >= 8000) {
            ASSERT_FALSE(burstParticles.empty()) << frame;  // the run really left a burst
        }
        ResetShowToSeed();
        ExpectSameState(seed, Take(), frame);
        const RandomState random = GetRandomState();
        EXPECT_EQ(memcmp(&random, &seedRandom, sizeof random), 0) << frame;
    }
}

TEST(Seek, ARehearsedFrameDrawsNothingAndLeavesTheShotUnchanged)
{
    // The page steps the first picture's frame once before drawing it: at the start, among the
    // petals, at a held start and in the burst.
    const int frames[] = { 0, 4110, 5805, 8219 };
    ResetRecorder();
    InitWindow(1280, 720, "test");
    for (int frame : frames) {
        ClearRecordedCalls();
        ReplayShotFrame(ShowFrameTime(frame));
        const std::vector<RecordedCall> alone = RecordedCalls();
        const Snapshot aloneState = Take();
        ASSERT_FALSE(alone.empty()) << frame;

        ClearRecordedCalls();
        RehearseShotFrame(ShowFrameTime(frame));
        EXPECT_TRUE(RecordedCalls().empty()) << frame;
        ReplayShotFrame(ShowFrameTime(frame));
        const std::vector<RecordedCall> afterRehearsal = RecordedCalls();
        ExpectSameState(aloneState, Take(), frame);
        ASSERT_EQ(alone.size(), afterRehearsal.size()) << frame;
        for (size_t i = 0; i < alone.size(); i++) ASSERT_TRUE(SameCall(alone[i], afterRehearsal[i])) << frame << " call " << i;
    }
}

TEST(Seek, ClampsToTheShowAndPastItsEndPausesOnTheLastFrame)
{
    Script back;
    back.keys = { { 1, { KEY_J } } };
    back.closeAfter = 2;
    RunScripted(Live(2.0f), back);
    EXPECT_EQ(LastSeek(), 0.0f);

    Script forward;
    forward.keys = { { 1, { KEY_L } } };
    forward.pollKeys = { { 2, { KEY_PERIOD } }, { 4, { KEY_COMMA } } };
    forward.closeAfterPolls = 6;
    RunScripted(Live(130.0f), forward);
    const float last = 8219.0f / 60.0f;
    std::vector<RecordedCall> seeks = CallsOf(Call::SEEK_MUSIC_STREAM);
    ASSERT_EQ(seeks.size(), 4u);  // the start, the clamped seek, the step that stays, the step back
    EXPECT_EQ(seeks[1].size[0], last);
    EXPECT_EQ(seeks[2].size[0], last);
    EXPECT_EQ(seeks[3].size[0], 8218.0f / 60.0f);
    EXPECT_TRUE(recorder.musicPaused);
    EXPECT_EQ(CallsOf(Call::PAUSE_MUSIC_STREAM).size(), 1u);
}

TEST(Pause, HoldsTheShowTimeDrawsNothingAndPlaysOnFromTheHeldFrame)
{
    Script s;
    s.keys = { { 3, { KEY_SPACE } } };            // paused after drawn frame 3, at 20.05 s
    s.pollKeys = { { 3000, { KEY_K } } };          // 30 s of polls later, playing again
    s.closeAfter = 6;
    RunScripted(Live(20.0f), s);
    std::vector<RecordedCall> pauses = CallsOf(Call::PAUSE_MUSIC_STREAM);
    ASSERT_EQ(pauses.size(), 1u);
    ASSERT_EQ(CallsOf(Call::RESUME_MUSIC_STREAM).size(), 1u);
    const float held = 1203.0f / 60.0f;  // the music's 20.05 s on the replay's grid
    std::vector<RecordedCall> seeks = CallsOf(Call::SEEK_MUSIC_STREAM);
    ASSERT_EQ(seeks.size(), 3u);  // the start, the pause's frame, playing on from it
    EXPECT_EQ(seeks[1].size[0], held);
    EXPECT_EQ(seeks[2].size[0], held);
    // Drawn: 3 live frames, the held frame, the held frame again on playing, then live frames.
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 6u);
    EXPECT_GE(recorder.time, 30.0);
    EXPECT_FALSE(recorder.musicPaused);
}

TEST(ShowClock, EndsAt137SecondsLessThePausesMovedBySeeks)
{
    // From 100 s: a seek to 123.3 s after the first frame, then a pause of 50 s of wall-clock
    // time; the show ends when its clock reaches 137 s, 13.7 s of playing after the seek.
    Script s;
    s.keys = { { 1, { KEY_NINE } }, { 10, { KEY_SPACE } } };
    s.pollKeys = { { 5000, { KEY_SPACE } } };
    RunScripted(Live(100.0f), s);
    const int played = (int)CallsOf(Call::END_DRAWING).size();
    // Drawn: 1 live, the seek's, 8 live, the pause's, the resume's, then live frames until the
    // clock reaches 137: 13.7 s less the 9 frames' 9/60 s before the pause, at 60 a second.
    const int expected = 1 + 1 + 8 + 1 + 1 + (int)std::ceil((13.7 - 9.0 / 60.0) * 60.0 - 1e-6);
    EXPECT_NEAR(played, expected, 1);
    EXPECT_GT(recorder.time, 50.0 + 13.7);
}

TEST(ShowClock, WithNoKeyTheShowEndsAsAlways)
{
    Script s;
    RunScripted(Live(130.0f), s);
    // 7 s from 130: frames start at 0, 1/60, ... and the one at 7 s is not drawn.
    EXPECT_NEAR((double)CallsOf(Call::END_DRAWING).size(), 7.0 * 60.0, 1.0);
    EXPECT_TRUE(CallsOf(Call::PAUSE_MUSIC_STREAM).empty());
    EXPECT_TRUE(CallsOf(Call::SET_MUSIC_VOLUME).empty());
}

TEST(Loop, WrapsBackToItsStartUntilClosed)
{
    ShowOptions options = Live();
    options.loop = true;
    options.loopFrom = options.startSeconds = 130.0f;
    options.loopTo = 131.0f;
    Script s;
    s.closeAfter = 60 * 20;  // 20 s of wall-clock time: past the show's end
    EXPECT_EQ(RunScripted(options, s), 0);
    std::vector<RecordedCall> seeks = CallsOf(Call::SEEK_MUSIC_STREAM);
    ASSERT_GE(seeks.size(), 19u);
    for (const RecordedCall &seek : seeks) EXPECT_EQ(seek.size[0], 130.0f);
    EXPECT_EQ(CallsOf(Call::END_DRAWING).size(), 1200u);
}

TEST(Controls, MusicFullScreenAndTheHeadsUpDisplay)
{
    Script s;
    s.keys = { { 1, { KEY_M } }, { 2, { KEY_F } }, { 3, { KEY_M, KEY_H } } };
    s.closeAfter = 5;
    RunScripted(Live(30.0f), s);
    std::vector<RecordedCall> volumes = CallsOf(Call::SET_MUSIC_VOLUME);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].size[0], 0.0f);
    EXPECT_EQ(volumes[1].size[0], 1.0f);
    EXPECT_EQ(CallsOf(Call::TOGGLE_FULLSCREEN).size(), 1u);
    // The display from the frame after H, off before it.
    std::vector<RecordedCall> panels = CallsOf(Call::DRAW_RECTANGLE);
    EXPECT_EQ(panels.size(), 2u);
}

// The delay recorded by each SetAudioDelay, in order.
std::vector<float> DelaysSet(void)
{
    std::vector<float> delays;
    for (const RecordedCall &call : CallsOf(Call::SET_AUDIO_DELAY)) delays.push_back(call.size[1]);
    return delays;
}

TEST(AudioDelay, TheOptionIsSetBeforeTheMusicStarts)
{
    struct Case { float option; float set; } cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.25f }, { -1.0f, -1.0f } };
    for (const Case &c : cases) {
        ShowOptions options = Live(30.0f);
        options.audioDelay = c.option;
        Script s;
        s.closeAfter = 2;
        RunScripted(options, s);
        const std::vector<RecordedCall> &calls = RecordedCalls();
        const auto set = std::find_if(calls.begin(), calls.end(), [](const RecordedCall &r) { return r.call == Call::SET_AUDIO_DELAY; });
        const auto play = std::find_if(calls.begin(), calls.end(), [](const RecordedCall &r) { return r.call == Call::PLAY_MUSIC_STREAM; });
        ASSERT_NE(set, calls.end()) << c.option;
        ASSERT_NE(play, calls.end());
        EXPECT_LT(set - calls.begin(), play - calls.begin()) << c.option;
        EXPECT_EQ(DelaysSet(), std::vector<float>{ c.set }) << c.option;
        // The show's own time is the platform's clock, whatever the delay: only the clock moves.
        EXPECT_EQ(CallsOf(Call::SEEK_MUSIC_STREAM).front().size[0], 30.0f);
    }
}

TEST(AudioDelay, PlusAndMinusNudgeBy10MsWithOrWithoutControlAndRepeatWhileHeld)
{
    struct Case { const char *name; Script script; std::vector<float> delays; } cases[] = {
        { "plus on the main keys and the keypad", [] { Script s; s.keys = { { 1, { KEY_EQUAL } }, { 2, { KEY_KP_ADD } } }; return s; }(),
          { 0.0f, 0.01f, 0.02f } },
        { "minus on both", [] { Script s; s.keys = { { 1, { KEY_MINUS, KEY_KP_SUBTRACT } } }; return s; }(),
          { 0.0f, -0.01f, -0.02f } },
        { "with Control held",
          [] { Script s; s.controlAfter = { 1, 2 }; s.keys = { { 1, { KEY_EQUAL } }, { 2, { KEY_MINUS } } }; return s; }(),
          { 0.0f, 0.01f, 0.0f } },
        { "held down, repeating", [] { Script s; s.keys = { { 1, { KEY_EQUAL } } }; s.repeats = { { 2, { KEY_EQUAL } }, { 3, { KEY_EQUAL } } }; return s; }(),
          { 0.0f, 0.01f, 0.02f, 0.03f } },
    };
    for (Case &c : cases) {
        c.script.closeAfter = 6;
        RunScripted(Live(30.0f), c.script);
        EXPECT_EQ(DelaysSet(), c.delays) << c.name;
    }
}

TEST(AudioDelay, NudgesStopAtTheLimits)
{
    for (const float start : { 0.95f, -0.95f }) {
        ShowOptions options = Live(30.0f);
        options.audioDelay = start;
        Script s;
        const int key = start > 0.0f ? KEY_EQUAL : KEY_MINUS;
        for (int frame = 1; frame <= 10; frame++) s.keys.push_back({ frame, { key } });
        s.closeAfter = 12;
        RunScripted(options, s);
        const std::vector<float> delays = DelaysSet();
        ASSERT_EQ(delays.size(), 11u);
        EXPECT_EQ(delays[5], start > 0.0f ? 1.0f : -1.0f);  // five steps reach the limit
        EXPECT_EQ(delays.back(), start > 0.0f ? AUDIO_DELAY_LIMIT : -AUDIO_DELAY_LIMIT);
        EXPECT_EQ(recorder.audioDelay, delays.back());
    }
}

TEST(AudioDelay, TheHeadsUpDisplayShowsTheLatencyAndTheDelay)
{
    ShowOptions options = Live(30.0f);
    options.hud = true;
    Script s;
    s.keys = { { 1, { KEY_EQUAL } } };
    s.closeAfter = 3;
    ResetRecorder();
    RunScripted(options, s);
    std::vector<std::string> lines;
    for (const RecordedCall &text : CallsOf(Call::DRAW_TEXT)) {
        if (text.text.rfind("audio out", 0) == 0) lines.push_back(text.text);
    }
    // RunScripted resets the script: the recorder reports no latency.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "audio out 0 ms  delay 0 ms");
    EXPECT_EQ(lines[2], "audio out 0 ms  delay +10 ms");
}

TEST(Hud, ReadsTimeBarBeatSectionRateAndPause)
{
    struct Case { float t; const char *timeLine; } cases[] = {
        { 0.0f, "0:00.00  bar 1 beat 1  title" },      { 8.5f, "0:08.50  bar 5 beat 3  road" },
        { 22.5f, "0:22.50  bar 13 beat 1  skyline" },  { 37.5f, "0:37.50  bar 21 beat 1  petals" },
        { 68.5f, "1:08.50  bar 37 beat 3  arcs" },     { 90.0f, "1:30.00  bar 49 beat 1  sun" },
        { 96.75f, "1:36.75  bar 52 beat 3  flash" },   { 97.5f, "1:37.50  bar 53 beat 1  tunnel" },
        { 127.5f, "2:07.50  bar 69 beat 1  burst" },   { 137.0f, "2:17.00  bar 74 beat 1  closing" },
    };
    char lines[HUD_LINES][HUD_LINE_SIZE];
    for (const Case &c : cases) {
        FormatHud(HudReadings{ c.t, ShowSectionName(c.t), 60, 16.7f, false, false, 0.0f, 0.0f }, lines);
        EXPECT_STREQ(lines[0], c.timeLine);
    }
    EXPECT_STREQ(ShowSectionName(8.49f), "title");
    FormatHud(HudReadings{ 1.0f, "title", 59, 24.25f, true, true, 0.0f, 0.0f }, lines);
    EXPECT_STREQ(lines[1], "59 fps  worst 24.2 ms  paused  muted");

    struct Audio { float latencyMs, delayMs; const char *line; } audio[] = {
        { 0.0f, 0.0f, "audio out 0 ms  delay 0 ms" },
        { 42.4f, 100.0f, "audio out 42 ms  delay +100 ms" },
        { 114.6f, -99.99f, "audio out 115 ms  delay -100 ms" },  // a float's 0.1 s reads as 100
        { 17.0f, 1000.0f, "audio out 17 ms  delay +1000 ms" },
    };
    for (const Audio &a : audio) {
        FormatHud(HudReadings{ 1.0f, "title", 60, 16.7f, false, false, a.latencyMs, a.delayMs }, lines);
        EXPECT_STREQ(lines[2], a.line);
    }

    ResetRecorder();
    DrawHud(HudReadings{ 1.0f, "title", 60, 16.7f, false, false, 42.0f, 100.0f });
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, Call::DRAW_RECTANGLE);  // the panel first, then the three lines on it
    EXPECT_EQ(calls[0].v[0].x, 12.0f);
    EXPECT_EQ(calls[0].size[1], 3.0f * 24.0f + 2.0f * 6.0f + 2.0f * 12.0f);
    EXPECT_EQ(calls[1].text, "0:01.00  bar 1 beat 3  title");
    EXPECT_EQ(calls[1].number, 24);  // 1080 / 45
    EXPECT_EQ(calls[2].v[0].y, 24.0f + 24.0f + 6.0f);
    EXPECT_EQ(calls[3].text, "audio out 42 ms  delay +100 ms");
    EXPECT_EQ(calls[3].v[0].y, 24.0f + 2.0f * (24.0f + 6.0f));
}

}  // namespace
