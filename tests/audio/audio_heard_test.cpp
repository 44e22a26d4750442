// The play position is what is heard: what the callback handed over, less what the output reports
// it still holds, less the viewer's delay. A fake device is scripted in time as well as in
// callbacks: every 10 ms it takes a buffer and reports the frames it holds, and the clock is read
// every millisecond of the script.
#include "audio_fixtures.h"
#include "platform/desktop/audio_internal.h"

#include <algorithm>
#include <cmath>

namespace {

const int RATE = 48000, BUFFER = 480;  // a callback every 10 ms
const double CALLBACK_SECONDS = (double)BUFFER / RATE;
const double READ_SECONDS = 0.001;

struct Reading {
    double at;    // script seconds
    float clock;  // GetMusicTimePlayed
};

class HeardClock : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OpenFakeAudioDevice(RATE, 2);
        SetAudioDelay(0.0f);
        At(0.0);
    }
    void TearDown() override
    {
        SetAudioDelay(0.0f);
        CloseAudioDevice();
        AudioTest::TearDown();
    }
    void At(double seconds)
    {
        now = seconds;
        // Far from 0, which returns the fake device to the real counter.
        SetFakeAudioTime(1000000 + (uint64_t)std::llround(seconds * (double)SDL_GetPerformanceFrequency()));
    }
    Music Play(double seconds)
    {
        const std::string path = Path("song.wav");
        WriteWav(path, RATE, 2, (int)(seconds * RATE), [](int i, int c) { return (int16_t)(i % 20000 + c); });
        Music music = LoadMusicStream(path.c_str());
        EXPECT_TRUE(IsMusicValid(music));
        music.looping = false;
        PlayMusicStream(music);
        nextCallback = now;
        return music;
    }
    // Plays on to `until`: a callback when one is due, handing over a buffer and reporting
    // `latency` frames held, then a reading.
    std::vector<Reading> PlayTo(Music music, double until, uint64_t latency)
    {
        std::vector<Reading> readings;
        for (double t = now; t <= until + 1e-9; t += READ_SECONDS) {
            At(t);
            if (t + 1e-9 >= nextCallback) {
                UpdateMusicStream(music);
                float out[2 * BUFFER] = {};
                MixStream((MusicContext *)music.ctxData, out, BUFFER, AudioClockNow(), latency);
                nextCallback += CALLBACK_SECONDS;
            }
            readings.push_back(Reading{ t, GetMusicTimePlayed(music) });
        }
        return readings;
    }
    double now = 0.0;
    double nextCallback = 0.0;
};

// Callbacks every 10 ms from t = 0, each handing over 10 ms: at t the output has been given
// t + 10 ms, and plays what it holds beyond that in order, so what is heard is t + 10 ms less the
// latency. Reported as 0, the callback's own buffer is taken to play out until the next one.
double Heard(double t, uint64_t latency)
{
    const double held = latency == 0 ? CALLBACK_SECONDS : (double)latency / RATE;
    return std::max(0.0, t + CALLBACK_SECONDS - held);
}

void ExpectNeverBack(const std::vector<Reading> &readings, float from)
{
    float last = from;
    for (const Reading &r : readings) {
        ASSERT_GE(r.clock, last) << "at " << r.at;
        last = r.clock;
    }
}

}  // namespace

TEST_F(HeardClock, ReadsWhatIsHeardLessTheDelay)
{
    struct Case { const char *name; uint64_t latency; float delay; } cases[] = {
        { "an output that reports nothing", 0, 0.0f },
        { "the server holds 17 ms", 816, 0.0f },
        { "the server holds 114 ms", 5472, 0.0f },
        { "114 ms, heard 100 ms later still", 5472, 0.1f },
        { "nothing reported, heard 40 ms earlier", 0, -0.04f },
    };
    for (const Case &c : cases) {
        At(0.0);
        SetAudioDelay(c.delay);
        Music music = Play(2.0);
        const std::vector<Reading> readings = PlayTo(music, 1.5, c.latency);
        ExpectNeverBack(readings, 0.0f);
        for (const Reading &r : readings) {
            if (r.at < 0.3) continue;  // the clock holds at 0 until the first frame is heard
            ASSERT_NEAR(r.clock, Heard(r.at, c.latency) - c.delay, 2e-5) << c.name << " at " << r.at;
        }
        UnloadMusicStream(music);
    }
}

TEST_F(HeardClock, GlidesToANewLatencyWithinASecondAndNeverBack)
{
    struct Case { const char *name; uint64_t from, to; } cases[] = {
        { "headphones to a Bluetooth headset", 816, 9600 },
        { "and back", 9600, 816 },
    };
    for (const Case &c : cases) {
        At(0.0);
        Music music = Play(6.0);
        PlayTo(music, 2.0, c.from);
        const float before = GetMusicTimePlayed(music);
        ASSERT_NEAR(before, Heard(2.0, c.from), 2e-5) << c.name;
        const std::vector<Reading> gliding = PlayTo(music, 4.0, c.to);
        ExpectNeverBack(gliding, before);
        // No jump: from one reading to the next the clock moves at most twice as fast as time,
        // which a change of 183 ms with a glide of 0.2 s comes to.
        float last = before;
        for (const Reading &r : gliding) {
            ASSERT_LE(r.clock - last, 2.0 * READ_SECONDS + 1e-5) << c.name << " at " << r.at;
            last = r.clock;
        }
        const auto at = [&](double t) {
            return std::find_if(gliding.begin(), gliding.end(), [t](const Reading &r) { return r.at >= t - 1e-9; })->clock;
        };
        const double change = std::fabs(Heard(2.1, c.to) - Heard(2.1, c.from));
        EXPECT_GT(std::fabs(at(2.1) - Heard(2.1, c.to)), change / 4) << c.name << ": a glide, not a jump";
        EXPECT_NEAR(at(3.0), Heard(3.0, c.to), 0.002) << c.name << ": within a second";
        EXPECT_NEAR(at(4.0), Heard(4.0, c.to), 2e-5) << c.name;
        UnloadMusicStream(music);
    }
}

TEST_F(HeardClock, GlidesToANewDelay)
{
    Music music = Play(4.0);
    PlayTo(music, 1.0, 2400);
    SetAudioDelay(0.25f);
    const float before = GetMusicTimePlayed(music);
    const std::vector<Reading> readings = PlayTo(music, 3.0, 2400);
    ExpectNeverBack(readings, before);
    EXPECT_GT(readings[200].clock, before) << "held a moment, then slower, rather than stopped for 0.25 s";
    EXPECT_NEAR(readings.back().clock, Heard(3.0, 2400) - 0.25, 2e-5);
    UnloadMusicStream(music);
}

TEST_F(HeardClock, HoldsWhilePausedAndPlaysOnFromWhereItHeld)
{
    const uint64_t LATENCY = 9600;  // 200 ms
    Music music = Play(4.0);
    PlayTo(music, 1.0, LATENCY);
    PauseMusicStream(music);
    const float held = GetMusicTimePlayed(music);
    EXPECT_NEAR(held, Heard(1.0, LATENCY), 1e-4);
    for (const Reading &r : PlayTo(music, 1.5, LATENCY)) ASSERT_EQ(r.clock, held) << "at " << r.at;
    ResumeMusicStream(music);
    // Played on from the held frame, handed over at the next callback and heard once the output
    // has played what it holds before it.
    const std::vector<Reading> readings = PlayTo(music, 2.5, LATENCY);
    ExpectNeverBack(readings, held);
    for (const Reading &r : readings) {
        const double heard = (double)held + (r.at - 1.5) - (double)LATENCY / RATE;
        ASSERT_NEAR(r.clock, std::max((double)held, heard), 2e-5) << "at " << r.at;
    }
    UnloadMusicStream(music);
}

TEST_F(HeardClock, AfterASeekHoldsAtTheTargetUntilItIsHeard)
{
    const uint64_t LATENCY = 9600;  // 200 ms
    const float TARGET = 3.0f;
    for (const float delay : { 0.0f, 0.1f }) {
        At(0.0);
        SetAudioDelay(delay);
        Music music = Play(6.0);
        PlayTo(music, 1.0, LATENCY);
        SeekMusicStream(music, TARGET);
        EXPECT_EQ(GetMusicTimePlayed(music), TARGET);
        const std::vector<Reading> readings = PlayTo(music, 2.0, LATENCY);
        // Handed over at the next callback, 10 ms on, behind 190 ms the output still holds.
        const double heardAt = 1.0 + (double)LATENCY / RATE + delay;
        for (const Reading &r : readings) {
            if (r.at < heardAt - 0.002) {
                ASSERT_EQ(r.clock, TARGET) << delay << " at " << r.at;
            } else if (r.at > heardAt + 0.002) {
                ASSERT_GT(r.clock, TARGET) << delay << " at " << r.at;
            }
        }
        EXPECT_NEAR(readings.back().clock, (double)TARGET + 2.0 - heardAt, 2e-5) << delay;
        UnloadMusicStream(music);
    }
}

TEST(HeardClockArithmetic, OutputLagBeyondTheCallbackAndTheGlide)
{
    struct Lag { uint64_t before, after, latency; double seconds; } lags[] = {
        { 0, 0, 0, 0.0 },          // nothing reported
        { 1000, 1480, 0, 0.0 },    // nothing reported
        { 1000, 1480, 480, 0.0 },  // only the callback's own frames held
        { 1000, 1480, 5280, 0.1 },
        { 1000, 1480, 240, -0.005 },  // the output took half the callback's frames already
    };
    for (const Lag &l : lags) EXPECT_DOUBLE_EQ(OutputLagSeconds(l.before, l.after, l.latency, RATE), l.seconds) << l.latency;

    // The heard frames: the smoothing less the lag, never past what was handed over less the delay.
    struct Heard { double lag, cap, elapsed, frames; } heard[] = {
        { 0.1, 0.0, 0.0, 1000.0 - 4800.0 },
        { 0.1, 0.0, 0.105, 1240.0 },
        { 0.1, 0.0, 1.0, 1480.0 },
        { -0.1, 0.0, 0.0, 1480.0 },
        { 0.1, 0.05, 1.0, 1480.0 - 2400.0 },
        { -0.04, -0.04, 0.005, 1000.0 + 0.045 * RATE },
        { 0.1, -INFINITY, 1.0, 1000.0 + 0.9 * RATE },
    };
    for (const Heard &h : heard) {
        EXPECT_DOUBLE_EQ(HeardFrames(1000, 1480, h.lag, h.cap, h.elapsed, RATE), h.frames) << h.lag << " " << h.cap << " " << h.elapsed;
    }

    const uint64_t TICKS = 1000;
    HeardGlide glide{};
    EXPECT_EQ(GlideLag(&glide, 0.05, 10, TICKS), 0.05) << "the first reading takes the delay as it is";
    NoteOutputLatency(&glide, 1000, 1480, 5280, RATE);
    EXPECT_DOUBLE_EQ(GlideLag(&glide, 0.05, 20, TICKS), 0.15) << "so does the first report";
    NoteOutputLatency(&glide, 1480, 1960, 10080, RATE);  // 0.2 s beyond the callback
    EXPECT_DOUBLE_EQ(GlideLag(&glide, 0.05, 20, TICKS), 0.15) << "no time, no move";
    EXPECT_NEAR(GlideLag(&glide, 0.05, 220, TICKS), 0.25 - 0.1 * std::exp(-1.0), 1e-12) << "one time constant";
    EXPECT_NEAR(GlideLag(&glide, 0.05, 120, TICKS), 0.25 - 0.1 * std::exp(-1.0), 1e-12) << "a stamp from the past";
    NoteOutputLatency(&glide, 1960, 2440, 0, RATE);  // a report of nothing keeps the last lag
    EXPECT_NEAR(GlideLag(&glide, 0.05, 1220, TICKS), 0.25, 1e-3) << "99 % within a second";
}
