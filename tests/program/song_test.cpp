// --song with the formats libsndfile decodes, and the installed program with the track it makes:
// the music of a capture must be the default track at the same show times, found by
// cross-correlation to within a millisecond; a lossless capture of the made track holds its very
// samples. Files --song cannot play end the run with a FATAL line naming them.
#include "program_run.h"
#include "video_decode.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const double FROM = 20.0, TO = 22.0;   // the show times captured
const double MAX_LAG = 0.001;          // seconds
const double SEARCH = 0.03;            // lags tried either way, seconds
const char *const CAPTURE = "--capture out.mp4 --from 20 --to 22 --size 160x90 --fps 30";
const char *const NO_DISPLAY = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none";

// The default track's first channel, from FROM to TO, at its own rate.
struct Track {
    int rate = 0;
    std::vector<float> left;
};

Track ReadDefaultTrack(void)
{
    Track track;
    SF_INFO info{};
    SNDFILE *file = sf_open(QUILLON_DEFAULT_TRACK, SFM_READ, &info);
    if (file == nullptr) return track;
    track.rate = info.samplerate;
    const long first = lround(FROM * info.samplerate), count = lround((TO - FROM) * info.samplerate);
    std::vector<float> frames((size_t)count * (size_t)info.channels);
    sf_seek(file, first, SEEK_SET);
    const sf_count_t got = sf_readf_float(file, frames.data(), count);
    for (sf_count_t i = 0; i < got; i++) track.left.push_back(frames[(size_t)i * (size_t)info.channels]);
    sf_close(file);
    return track;
}

// The reference at t seconds after FROM, interpolated between its samples.
float At(const Track &track, double t)
{
    const double position = t * track.rate;
    const long i = (long)std::floor(position);
    if (i < 0 || i + 1 >= (long)track.left.size()) return 0.0f;
    const float f = (float)(position - (double)i);
    return track.left[(size_t)i] * (1.0f - f) + track.left[(size_t)i + 1] * f;
}

struct Alignment {
    double lag;         // seconds the capture's music lies behind the track (negative: ahead)
    double similarity;  // normalised correlation at that lag, 1 for the same signal
};

// Cross-correlation over the middle second of the capture, for lags of up to SEARCH either way.
Alignment Align(const std::vector<float> &captured, int rate, const Track &reference)
{
    const long first = rate / 2, count = rate, reach = lround(SEARCH * rate);
    Alignment best{ 0.0, -2.0 };
    if ((long)captured.size() < first + count) return best;
    for (long lag = -reach; lag <= reach; lag++) {
        double product = 0.0, capturedEnergy = 0.0, referenceEnergy = 0.0;
        for (long n = first; n < first + count; n++) {
            const double a = captured[(size_t)n], b = At(reference, (double)(n - lag) / rate);
            product += a * b;
            capturedEnergy += a * a;
            referenceEnergy += b * b;
        }
        const double similarity = product / std::sqrt(capturedEnergy * referenceEnergy + 1e-30);
        if (similarity > best.similarity) best = Alignment{ (double)lag / rate, similarity };
    }
    return best;
}

// The capture in directory lines up with the default track at the same show times.
void ExpectInStep(const fs::path &directory, const std::string &what)
{
    static const Track reference = ReadDefaultTrack();
    ASSERT_FALSE(reference.left.empty()) << QUILLON_DEFAULT_TRACK;
    const Decoded video = Decode(directory / "out.mp4", {});
    ASSERT_GT(video.sampleRate, 0) << what;
    EXPECT_DOUBLE_EQ(video.audioSeconds, TO - FROM) << what;
    const Alignment alignment = Align(video.left, video.sampleRate, reference);
    printf("%s: %d Hz, lag %.3f ms, similarity %.4f\n", what.c_str(), video.sampleRate, alignment.lag * 1000.0, alignment.similarity);
    EXPECT_LE(std::fabs(alignment.lag), MAX_LAG) << what << ": lag " << alignment.lag * 1000.0 << " ms";
    // Lossy codecs twice over, yet plainly the same music.
    EXPECT_GT(alignment.similarity, 0.9) << what;
}

TEST(Song, OtherFormatsPlayInStepWithTheFrames)
{
    const fs::path directory = TempDirectory("song-formats");
    // Made from the default track's first 24 s, which hold the captured seconds.
    struct Case { const char *file, *encoder; } cases[] = {
        { "track.wav", "-c:a pcm_s16le" },
        { "track.flac", "-c:a flac" },
        { "track.opus", "-c:a libopus -b:a 128k" },
        { "track.mp3", "-c:a libmp3lame -b:a 192k" },
    };
    const fs::path music = directory / "music";
    fs::create_directories(music);
    for (const Case &c : cases) {
        const std::string command = std::string("ffmpeg -nostdin -v error -y -t 24 -i '") + QUILLON_DEFAULT_TRACK + "' " + c.encoder +
                                    " '" + (music / c.file).string() + "'";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        const ProgramRun run = RunProgram(std::string(CAPTURE) + " --song music/" + c.file, directory, NO_DISPLAY);
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.output;
        EXPECT_EQ(run.output.find("SONG:"), std::string::npos) << run.output;
        ExpectInStep(directory, c.file);
    }
    fs::remove_all(directory);
}

TEST(Song, FilesThatCannotPlayAreNamedInTheFatalLine)
{
    const fs::path directory = TempDirectory("song-bad");
    fs::create_directory(directory / "folder.flac");
    FILE *text = fopen((directory / "notes.mp3").c_str(), "w");
    fputs("not music\n", text);
    fclose(text);
    FILE *locked = fopen((directory / "locked.opus").c_str(), "w");
    fclose(locked);
    chmod((directory / "locked.opus").c_str(), 0);
    struct Case { const char *file, *cause; } cases[] = {
        { "missing.ogg", "No such file or directory" },
        { "folder.flac", "is a directory" },
        { "notes.mp3", "" },
        { "locked.opus", "Permission denied" },
    };
    for (const char *mode : { "", "--capture out.mp4 " }) {
        for (const Case &c : cases) {
            // root reads a file whatever its mode says.
            if (geteuid() == 0 && strcmp(c.file, "locked.opus") == 0) continue;
            const ProgramRun run = RunProgram(std::string(mode) + "--song " + c.file, directory, NO_DISPLAY);
            const std::string what = std::string(mode) + c.file + ": " + run.output;
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_NE(run.output.find(std::string("FATAL: FILEIO: [") + c.file + "] Music file could not be opened: " + c.cause),
                      std::string::npos) << what;
            EXPECT_FALSE(fs::exists(directory / "out.mp4")) << what;
        }
    }
    // A single frame needs no music: --shot takes --song without reading it.
    const ProgramRun shot = RunProgram("--shot 30 shot.png --size 64x36 --song missing.ogg", directory, NO_DISPLAY);
    EXPECT_EQ(shot.status, 0) << shot.output;
    fs::remove_all(directory);
}

// The program installed with DESTDIR under a temporary folder, as a package would put it.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        stage = TempDirectory("installed");
        const std::string command = "DESTDIR='" + stage.string() + "' '" QUILLON_CMAKE "' --install '" QUILLON_BUILD_DIR
                                    "' --prefix /usr > '" + (stage / "install.log").string() + "' 2>&1";
        installStatus = system(command.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(stage); }
    void SetUp() override { ASSERT_EQ(installStatus, 0) << "see " << (stage / "install.log"); }
    static std::string Program(void) { return (stage / "usr/bin/quillon-demo").string(); }
    static inline fs::path stage;
    static inline int installStatus = -1;
};

TEST_F(Installed, PlaysTheTrackItMakesFromAnyFolder)
{
    const fs::path directory = TempDirectory("installed-elsewhere");
    const ProgramRun run = RunProgramAt(Program(), CAPTURE, directory, NO_DISPLAY);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("INFO: SONG: no song.wav in the working directory: playing the default track, made as it plays"),
              std::string::npos) << run.output;
    ExpectInStep(directory, "made track");

    const ProgramRun shot = RunProgramAt(Program(), "--shot 30 shot.png --size 320x180", directory, NO_DISPLAY);
    EXPECT_EQ(shot.status, 0) << shot.output;
    const Image image = LoadPng(directory / "shot.png");
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 180);
    const ProgramRun version = RunProgramAt(Program(), "--version", directory);
    EXPECT_EQ(version.output, "quillon-demo " QUILLON_VERSION "\n");
    fs::remove_all(directory);
}

TEST_F(Installed, SongWavOfTheWorkingDirectoryStillComesFirst)
{
    // A song.wav it cannot play is reported, as before, rather than passed over.
    const fs::path directory = TempDirectory("installed-songwav");
    FILE *text = fopen((directory / "song.wav").c_str(), "w");
    fputs("not a wav file\n", text);
    fclose(text);
    const ProgramRun run = RunProgramAt(Program(), CAPTURE, directory, NO_DISPLAY);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("FATAL: FILEIO: [song.wav] Music file could not be opened"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SONG:"), std::string::npos) << run.output;
    fs::remove_all(directory);
}

// The whole show captured losslessly from a folder without song.wav: its music is the WAV that
// make_track writes, to the sample, for all 137 s.
TEST(MadeTrack, AWholeLosslessCaptureCarriesTheTracksSamples)
{
    const fs::path directory = TempDirectory("made-lossless");
    const ProgramRun run = RunProgram("--capture out.mkv --quality lossless --fps 1 --size 32x18", directory, NO_DISPLAY);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("playing the default track, made as it plays"), std::string::npos) << run.output;
    const Decoded video = Decode(directory / "out.mkv", {});
    ASSERT_EQ(video.sampleRate, 44100);
    ASSERT_EQ(video.channels, 2);
    SF_INFO info{};
    SNDFILE *file = sf_open(QUILLON_DEFAULT_TRACK, SFM_READ, &info);
    ASSERT_NE(file, nullptr) << QUILLON_DEFAULT_TRACK;
    const size_t frames = (size_t)137 * 44100;
    std::vector<int32_t> wav(frames * 2);
    ASSERT_EQ(sf_readf_int(file, wav.data(), (sf_count_t)frames), (sf_count_t)frames);
    sf_close(file);
    ASSERT_EQ(video.samples.size(), wav.size());
    const auto differ = std::mismatch(video.samples.begin(), video.samples.end(), wav.begin());
    EXPECT_TRUE(differ.first == video.samples.end()) << "first differs at frame " << (differ.first - video.samples.begin()) / 2;
    fs::remove_all(directory);
}

}  // namespace
