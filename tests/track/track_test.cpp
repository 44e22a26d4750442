// The default track: made a block at a time, as the program plays it, it is the WAV that
// make_track writes, byte for byte; that WAV's format, its unchanged bytes, headroom, its
// loudness and true peak as FFmpeg's EBU R128 meter reads them, and each section start the show
// cuts on audible as a clear change in band energy.
#include "track_render.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double BAR = 1.875;
constexpr int FFT_SIZE = 2048;
constexpr double BAND_EDGES[] = {20.0, 100.0, 300.0, 1000.0, 3000.0, 8000.0, 16000.0};
constexpr int BANDS = 6;
// A section start must move some band by this much; a phrase start inside a
// section must not.
constexpr double SECTION_CHANGE_DB = 6.0;
constexpr double STEADY_CHANGE_DB = 3.0;
// Released music: true peaks a dB under full scale leave room for what encoders and resamplers
// rebuild between the samples; integrated loudness where players and sites expect music.
constexpr double MAX_TRUE_PEAK_DBTP = -1.0;
constexpr double MIN_LOUDNESS_LUFS = -14.0;
constexpr double MAX_LOUDNESS_LUFS = -10.0;

struct Track {
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> mono;
    std::vector<short> pcm;
};

int RunMakeTrack(const std::string& output, const std::string& stderrFile)
{
    const std::string command = std::string("\"") + MAKE_TRACK + "\" \"" + output + "\" 2> \"" + stderrFile + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Track Load(const std::string& path)
{
    Track track;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return track;
    }
    track.rate = info.samplerate;
    track.channels = info.channels;
    track.format = info.format;
    track.pcm.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, track.pcm.data(), info.frames);
    sf_close(file);
    if (track.channels == 2) {
        for (std::size_t i = 0; i + 1 < track.pcm.size(); i += 2) {
            track.mono.push_back((track.pcm[i] + track.pcm[i + 1]) / 65536.0);
        }
    }
    return track;
}

const Track& Generated()
{
    static const Track track = [] {
        const std::string path = std::string(WORK_DIR) + "/check_a.wav";
        EXPECT_EQ(RunMakeTrack(path, std::string(WORK_DIR) + "/check_a.err"), 0);
        return Load(path);
    }();
    return track;
}

void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Mean energy per band, in dB, over [from, to) seconds.
std::vector<double> BandLevels(const Track& track, double from, double to)
{
    std::vector<double> power(BANDS, 1e-12);
    const auto first = static_cast<std::size_t>(from * RATE);
    const auto last = std::min(static_cast<std::size_t>(to * RATE), track.mono.size());
    std::vector<std::complex<double>> frame(FFT_SIZE);
    for (std::size_t start = first; start + FFT_SIZE <= last; start += FFT_SIZE / 2) {
        for (int i = 0; i < FFT_SIZE; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FFT_SIZE);
            frame[i] = track.mono[start + i] * hann;
        }
        Fft(frame);
        for (int bin = 1; bin < FFT_SIZE / 2; ++bin) {
            const double hz = static_cast<double>(bin) * RATE / FFT_SIZE;
            for (int b = 0; b < BANDS; ++b) {
                if (hz >= BAND_EDGES[b] && hz < BAND_EDGES[b + 1]) {
                    power[b] += std::norm(frame[bin]);
                }
            }
        }
    }
    std::vector<double> levels;
    for (double p : power) {
        levels.push_back(10.0 * std::log10(p));
    }
    return levels;
}

// Largest per-band level difference between [at - span, at) and [at, at + span).
double ChangeAt(const Track& track, double at, double span)
{
    const std::vector<double> before = BandLevels(track, at - span, at);
    const std::vector<double> after = BandLevels(track, at, at + span);
    double change = 0.0;
    for (int b = 0; b < BANDS; ++b) {
        change = std::max(change, std::fabs(after[b] - before[b]));
    }
    return change;
}

double RmsDb(const Track& track, double from, double to)
{
    double sum = 1e-12;
    const auto first = static_cast<std::size_t>(from * RATE);
    const auto last = std::min(static_cast<std::size_t>(to * RATE), track.mono.size());
    for (std::size_t i = first; i < last; ++i) {
        sum += track.mono[i] * track.mono[i];
    }
    return 10.0 * std::log10(sum / static_cast<double>(last - first));
}

TEST(DefaultTrack, HasTheShowsFormatAndLength)
{
    const Track& track = Generated();
    EXPECT_EQ(track.rate, 44100);
    EXPECT_EQ(track.channels, 2);
    EXPECT_EQ(track.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_GE(static_cast<double>(track.mono.size()) / RATE, 137.5);
}

TEST(DefaultTrack, IsByteIdenticalOnEveryRun)
{
    Generated();
    const std::string second = std::string(WORK_DIR) + "/check_b.wav";
    ASSERT_EQ(RunMakeTrack(second, std::string(WORK_DIR) + "/check_b.err"), 0);
    const std::string a = ReadBytes(std::string(WORK_DIR) + "/check_a.wav");
    const std::string b = ReadBytes(second);
    EXPECT_GT(a.size(), 44u);
    EXPECT_TRUE(a == b) << "two runs of make_track produced different files";
}

// FNV-1a over the file's bytes: any change to a single sample changes it.
std::uint64_t Fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return hash;
}

TEST(DefaultTrack, IsTheMusicTheShowWasMadeFor)
{
    // Taken from the WAV the show's sections were timed against, as mastered for release: the
    // music must not change by a single bit on any machine or compiler.
    const std::string bytes = ReadBytes(std::string(WORK_DIR) + "/check_a.wav");
    Generated();
    EXPECT_EQ(bytes.size(), 24343244u);
    EXPECT_EQ(Fingerprint(bytes), 0x046bc487a13a034du);
}

// Block sizes a player may ask for: one frame at a time, odd sizes, blocks that end just
// before, on and after the groups and the effects' span the mixdown works in.
TEST(MadeTrack, BlocksOfAnySizeGiveTheWavsSamples)
{
    const Track& wav = Generated();
    ASSERT_EQ(wav.pcm.size(), TrackFrames() * TRACK_CHANNELS);
    const std::size_t effects = static_cast<std::size_t>(90.0 * RATE);
    const std::size_t drop = static_cast<std::size_t>(97.5 * RATE);
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes; // used in turn, the last one over and over
    };
    const std::vector<Case> cases = {
        {"whole", {TrackFrames()}},
        {"single frames, then a player's blocks", [] {
             std::vector<std::size_t> sizes(3000, 1);
             sizes.push_back(4096);
             return sizes;
         }()},
        {"odd", {7919, 1, 65537, 3}},
        {"to the effects and the drop", {effects - 1, 1, 1, drop - effects - 2, 1, 1, 4096}},
        {"to the effects, then past the drop", {effects, drop - effects + 5, 12345}},
    };
    for (const Case& c : cases) {
        TrackSynth synth;
        StartTrack(synth);
        std::vector<std::int16_t> made(TrackFrames() * TRACK_CHANNELS);
        std::size_t at = 0;
        for (std::size_t block = 0; at < synth.frames; ++block) {
            const std::size_t size = c.sizes[std::min(block, c.sizes.size() - 1)];
            const std::size_t wrote = MakeTrack(synth, made.data() + at * TRACK_CHANNELS, size);
            ASSERT_EQ(wrote, std::min(size, synth.frames - at)) << c.name;
            at += wrote;
        }
        EXPECT_EQ(MakeTrack(synth, made.data(), 1), 0u) << c.name << ": made past the end";
        const auto differ = std::mismatch(made.begin(), made.end(), wav.pcm.begin());
        EXPECT_TRUE(differ.first == made.end())
            << c.name << ": first differs at frame " << (differ.first - made.begin()) / TRACK_CHANNELS;
    }
}

TEST(DefaultTrack, ReportsAnUnwritablePath)
{
    const std::string target = std::string(WORK_DIR) + "/no-such-dir/song.wav";
    const std::string errFile = std::string(WORK_DIR) + "/check_fail.err";
    EXPECT_EQ(RunMakeTrack(target, errFile), 1);
    const std::string message = ReadBytes(errFile);
    EXPECT_NE(message.find(target), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

struct R128 {
    double integrated = 0.0; // LUFS
    double truePeak = 0.0;   // linear, the larger channel's, 4x oversampled
    bool read = false;
};

// FFmpeg's EBU R128 meter over the whole file, its readings taken from the metadata of the last
// frame, which carry the whole file's figures to three decimals (its summary rounds to one).
R128 MeasureR128(const std::string& wav)
{
    const std::string log = std::string(WORK_DIR) + "/check_r128.txt";
    const std::string command = "ffmpeg -nostdin -v error -y -i \"" + wav + "\" -af \"ebur128=peak=true:metadata=1,ametadata=print:file='" +
        log + "'\" -f null - 2> \"" + std::string(WORK_DIR) + "/check_r128.err\"";
    R128 r128;
    if (std::system(command.c_str()) != 0) {
        return r128;
    }
    std::ifstream in(log);
    bool integrated = false;
    bool truePeak = false;
    for (std::string line; std::getline(in, line);) {
        const auto value = [&](const std::string& key, double& into, bool& found) {
            if (line.rfind(key, 0) == 0) {
                into = std::stod(line.substr(key.size()));
                found = true;
            }
        };
        value("lavfi.r128.I=", r128.integrated, integrated);
        value("lavfi.r128.true_peak=", r128.truePeak, truePeak);
    }
    r128.read = integrated && truePeak;
    return r128;
}

TEST(DefaultTrack, IsMasteredForRelease)
{
    Generated();
    const R128 r128 = MeasureR128(std::string(WORK_DIR) + "/check_a.wav");
    ASSERT_TRUE(r128.read) << "ffmpeg's ebur128 gave no readings; see check_r128.err";
    ASSERT_GT(r128.truePeak, 0.0);
    const double truePeakDb = 20.0 * std::log10(r128.truePeak);
    std::printf("integrated %.2f LUFS, true peak %.2f dBTP\n", r128.integrated, truePeakDb);
    EXPECT_LE(truePeakDb, MAX_TRUE_PEAK_DBTP);
    EXPECT_GE(r128.integrated, MIN_LOUDNESS_LUFS);
    EXPECT_LE(r128.integrated, MAX_LOUDNESS_LUFS);
}

TEST(DefaultTrack, StaysClearOfFullScale)
{
    const Track& track = Generated();
    int peak = 0;
    for (short s : track.pcm) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 16000) << "track is far too quiet";
}

TEST(DefaultTrack, EverySectionStartIsAudible)
{
    const Track& track = Generated();
    // The break and the drop are a second apart, so compare one-second spans there.
    const double starts[][2] = {{7.5, BAR}, {22.5, BAR}, {37.5, BAR}, {67.5, BAR}, {82.5, BAR},
        {90.0, BAR}, {96.5, 1.0}, {97.5, 1.0}, {112.5, BAR}, {127.5, BAR}};
    for (const auto& s : starts) {
        const double change = ChangeAt(track, s[0], s[1]);
        EXPECT_GE(change, SECTION_CHANGE_DB) << "no clear change at " << s[0] << " s";
    }
    // Phrase starts inside a section, same chord change, no new material.
    for (double at : {15.0, 30.0, 45.0, 60.0, 105.0, 120.0}) {
        const double change = ChangeAt(track, at, BAR);
        EXPECT_LT(change, STEADY_CHANGE_DB) << "unexpected change at " << at << " s";
    }
}

TEST(DefaultTrack, BuildUpRisesIntoBreakAndDrop)
{
    const Track& track = Generated();
    double previous = RmsDb(track, 90.0, 91.0);
    const double first = previous;
    for (double t = 91.0; t < 96.0; t += 1.0) {
        const double level = RmsDb(track, t, t + 1.0);
        EXPECT_GT(level, previous - 0.5) << "build-up falls back at " << t << " s";
        previous = level;
    }
    const double peak = RmsDb(track, 95.5, 96.5);
    EXPECT_GT(peak - first, 4.0);
    EXPECT_LT(RmsDb(track, 96.5, 97.5), peak - 6.0) << "no break before the drop";
    EXPECT_GT(RmsDb(track, 97.5, 98.5), RmsDb(track, 96.5, 97.5) + 6.0) << "the drop does not land";
}

} // namespace
