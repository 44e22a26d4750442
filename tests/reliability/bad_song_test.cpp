// The real program given a song.wav it cannot play: one FATAL line naming the file and the
// cause, exit status 1, no window, and nothing written where it ran. Each case makes its own
// song.wav in a fresh directory.
#include "../audio/audio_fixtures.h"
#include "../program/program_run.h"

#include <stb/stb_image_write.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <set>

namespace {

using namespace std::string_literals;

const char *const FATAL_PREFIX = "FATAL: FILEIO: [song.wav] Music file could not be opened: ";
const uint32_t NO_SIZE = 0xFFFFFFFF;

// Runs as root, whom file permissions do not stop, are made as user nobody.
const char *const AS_NOBODY = "setpriv --reuid=65534 --regid=65534 --clear-groups";

void Png(const std::string &path)
{
    const unsigned char pixels[2 * 2 * 3] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };
    EXPECT_NE(stbi_write_png(path.c_str(), 2, 2, 3, pixels, 6), 0);
}

void RandomBytes(const std::string &path)
{
    std::mt19937 random(20261215);  // fixed: the same bytes every run
    std::string bytes(4096, '\0');
    for (char &b : bytes) b = (char)(random() & 0xFF);
    WriteBytes(path, bytes);
}

void Unreadable(const std::string &path)
{
    WriteWavHeader(path, 2, 44100, 400);
    chmod(path.c_str(), 0);
}

RawWav Header(int channels, uint32_t rate, uint32_t sizes = 0)
{
    RawWav wav;
    wav.channels = channels;
    wav.rate = rate;
    if (sizes) wav.riffSize = wav.fmtSize = wav.dataSize = sizes;
    return wav;
}

struct BadSong {
    const char *name;
    void (*make)(const std::string &path);
    const char *cause;  // expected in the FATAL line
};

// What ctest lists beside each case: the case and the cause it expects, not the record's bytes.
void PrintTo(const BadSong &bad, std::ostream *out)
{
    *out << '"' << bad.name << "\" refused with \"" << bad.cause << '"';
}

const BadSong BAD_SONGS[] = {
    { "missing", [](const std::string &) {}, "No such file or directory" },
    { "a directory", [](const std::string &p) { mkdir(p.c_str(), 0700); }, "is a directory" },
    { "a FIFO", [](const std::string &p) { mkfifo(p.c_str(), 0600); }, "not a regular file" },
    { "a socket", MakeSocket, "not a regular file" },
    { "/dev/null", [](const std::string &p) { EXPECT_EQ(symlink("/dev/null", p.c_str()), 0); }, "not a regular file" },
    { "/dev/zero", [](const std::string &p) { EXPECT_EQ(symlink("/dev/zero", p.c_str()), 0); }, "not a regular file" },
    { "no read permission", Unreadable, "Permission denied" },
    { "empty", [](const std::string &p) { WriteBytes(p, ""); }, "Format not recognised" },
    { "44 zero bytes", [](const std::string &p) { WriteBytes(p, std::string(44, '\0')); }, "Format not recognised" },
    { "a RIFF header alone", [](const std::string &p) { WriteBytes(p, "RIFF\4\0\0\0WAVE"s); }, "No 'data' chunk" },
    { "text", [](const std::string &p) { WriteBytes(p, "Quillon playlist: track 1\n"); }, "Format not recognised" },
    { "a PNG", Png, "Format not recognised" },
    { "random bytes", RandomBytes, "Format not recognised" },
    { "chunk sizes of 0xFFFFFFFF", [](const std::string &p) { WriteBytes(p, RawWavBytes(Header(2, 44100, NO_SIZE))); }, "Short 'fmt ' chunk" },
    { "0 channels", [](const std::string &p) { WriteBytes(p, RawWavBytes(Header(0, 44100))); }, "unsupported channel count 0" },
    { "0 Hz", [](const std::string &p) { WriteBytes(p, RawWavBytes(Header(2, 0))); }, "unsupported sample rate 0" },
    { "9 channels", [](const std::string &p) { WriteBytes(p, RawWavBytes(Header(9, 44100))); }, "unsupported channel count 9" },
};

std::set<std::string> Entries(const fs::path &directory)
{
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
    return names;
}

class BadSongRun : public ::testing::TestWithParam<BadSong> {};

TEST_P(BadSongRun, EndsWithOneFatalLineBeforeAnyWindow)
{
    const BadSong &bad = GetParam();
    const fs::path directory = TempDirectory("bad-song");
    bad.make(directory / "song.wav");
    std::string prefix = "env -u DISPLAY SDL_AUDIODRIVER=dummy";
    if (std::string(bad.name) == "no read permission" && geteuid() == 0) {
        const std::string reach = std::string(AS_NOBODY) + " test -x '" QUILLON_DEMO_PATH "' -a -x '" + directory.string() + "'";
        if (system(reach.c_str()) != 0) {
            fs::remove_all(directory);
            GTEST_SKIP() << "running as root, and user nobody cannot reach the program to be refused";
        }
        prefix = std::string(AS_NOBODY) + " " + prefix;
    }
    const std::set<std::string> before = Entries(directory);

    // Missing, it is asked for by name: with nothing named song.wav the show makes its own music.
    const std::string options = std::string(bad.name) == "missing" ? "--windowed --song song.wav" : "--windowed";
    const ProgramRun run = RunProgram(options, directory, prefix);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.rfind(FATAL_PREFIX, 0), 0u) << run.output;
    EXPECT_NE(run.output.find(bad.cause), std::string::npos) << run.output;
    // One line: nothing after it, so no window or audio device was tried.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_EQ(Entries(directory), before) << "nothing left behind";
    fs::remove_all(directory);
}

std::string CaseName(const ::testing::TestParamInfo<BadSong> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; c++) name += isalnum((unsigned char)*c) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, BadSongRun, ::testing::ValuesIn(BAD_SONGS), CaseName);

}  // namespace
