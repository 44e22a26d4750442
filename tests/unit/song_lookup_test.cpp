// Which music the program plays: --song, song.wav of the working directory in any form, and the
// made track only when nothing is named song.wav.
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
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    static void Touch(const fs::path &path) { fclose(fopen(path.c_str(), "wb")); }
    fs::path previous, directory;
};

TEST_F(SongLookup, SongOptionWinsEvenWhenMissing)
{
    Touch("song.wav");
    EXPECT_STREQ(ChooseSong("other.flac"), "other.flac");
    fs::remove("song.wav");
    EXPECT_STREQ(ChooseSong("missing.mp3"), "missing.mp3");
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
        EXPECT_STREQ(ChooseSong(nullptr), "song.wav") << c.name;
        fs::remove("song.wav");
    }
}

TEST_F(SongLookup, MadeTrackOnlyWhenNothingIsNamedSongWav)
{
    Touch("song.flac");
    EXPECT_EQ(ChooseSong(nullptr), nullptr);
}

} // namespace
