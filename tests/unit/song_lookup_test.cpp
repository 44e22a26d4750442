// Which music file the program plays: --song, song.wav of the working directory in any form, the
// installed track only when nothing is named song.wav, and the installed track's place relative
// to the executable.
#include "song_lookup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs each case in a fresh working directory, returning to the old one after.
class SongLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        directory = fs::temp_directory_path() / ("quillon-song-lookup-" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory / "here");
        fs::current_path(directory / "here");
        installed = (directory / "song.opus").string();
        Touch(installed);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    static void Touch(const fs::path &path) { fclose(fopen(path.c_str(), "wb")); }
    fs::path previous, directory;
    std::string installed;
};

TEST_F(SongLookup, SongOptionWinsEvenWhenMissing)
{
    Touch("song.wav");
    EXPECT_STREQ(ChooseSong("other.flac", installed.c_str()), "other.flac");
    EXPECT_STREQ(ChooseSong("missing.mp3", nullptr), "missing.mp3");
}

TEST_F(SongLookup, AnythingNamedSongWavIsPlayedOrReported)
{
    struct Case { const char *name; void (*make)(void); } cases[] = {
        { "file", [] { Touch("song.wav"); } },
        { "directory", [] { fs::create_directory("song.wav"); } },
        { "dangling link", [] { fs::create_symlink("nowhere.wav", "song.wav"); } },
        { "fifo", [] { mkfifo("song.wav", 0600); } },
    };
    for (const Case &c : cases) {
        c.make();
        EXPECT_STREQ(ChooseSong(nullptr, installed.c_str()), "song.wav") << c.name;
        fs::remove("song.wav");
    }
}

TEST_F(SongLookup, InstalledTrackOnlyWhenNoSongWavAndTheTrackExists)
{
    EXPECT_EQ(ChooseSong(nullptr, installed.c_str()), installed.c_str());
    // A build tree: no installed track beside the executable, so song.wav is asked for as before.
    EXPECT_STREQ(ChooseSong(nullptr, (directory / "no-such.opus").c_str()), "song.wav");
    EXPECT_STREQ(ChooseSong(nullptr, nullptr), "song.wav");
}

TEST(SongLookupPath, InstalledTrackLiesAtTheDataFolderBesideTheExecutable)
{
    char path[256];
    ASSERT_TRUE(InstalledTrackPath("/opt/q/bin/quillon-demo", path, (int)sizeof(path)));
    EXPECT_EQ(std::string(path), "/opt/q/bin/" QUILLON_TRACK_FROM_BINDIR);
    EXPECT_EQ(fs::path(path).lexically_normal(), fs::path("/opt/q/share/quillon-demo/song.opus"));
    EXPECT_FALSE(InstalledTrackPath("quillon-demo", path, (int)sizeof(path)));
    EXPECT_FALSE(InstalledTrackPath("/opt/q/bin/quillon-demo", path, 20));
}

}  // namespace
