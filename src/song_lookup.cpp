// The music file's lookup. An installed program is told apart from a build-tree one by where its
// executable lies, never by the working directory: the track is looked for at the installed data
// folder's place relative to the executable's real folder (QUILLON_TRACK_FROM_BINDIR, set by the
// build from the install layout), which a build tree does not have.
#include "song_lookup.h"

#include "main_loop.h"
#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

bool InstalledTrackPath(const char *executablePath, char *out, int outSize)
{
    const char *slash = strrchr(executablePath, '/');
    if (slash == nullptr) return false;
    const int folderLength = (int)(slash - executablePath);
    const int written = snprintf(out, (size_t)outSize, "%.*s/%s", folderLength, executablePath, QUILLON_TRACK_FROM_BINDIR);
    return written > 0 && written < outSize;
}

const char *ChooseSong(const char *songOption, const char *installedTrack)
{
    if (songOption != nullptr) return songOption;
    struct stat info;
    // lstat: a dangling link named song.wav is still the user's song.wav, to be reported.
    const bool nothingHere = lstat(MUSIC_FILE_NAME, &info) != 0 && errno == ENOENT;
    if (nothingHere && installedTrack != nullptr && stat(installedTrack, &info) == 0) return installedTrack;
    return MUSIC_FILE_NAME;
}

const char *FindShowSong(const char *songOption)
{
    static char installed[PATH_MAX + 64];
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    bool known = length > 0;
    if (known) {
        executable[length] = '\0';
        known = InstalledTrackPath(executable, installed, (int)sizeof(installed));
    }
    const char *song = ChooseSong(songOption, known ? installed : nullptr);
    if (known && song == installed) {
        TraceLog(LOG_INFO, "SONG: no %s in the working directory: playing the installed track [%s]", MUSIC_FILE_NAME, song);
    }
    return song;
}
