// Opening a music file for streaming: refuse what is not a regular file before the decoder sees
// it (a FIFO must not block the show), then let libsndfile read the header and check that it
// describes something playable. Used by LoadMusicStream and CheckMusicFile. Depends on
// libsndfile and POSIX file calls.
#include "platform/desktop/audio_internal.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

static bool Refuse(char *why, int whySize, const char *cause)
{
    if (why && whySize > 0) snprintf(why, (size_t)whySize, "%s", cause);
    return false;
}

// Opening with O_NONBLOCK returns at once even for a FIFO with no writer; fstat then tells
// what the path really is, with no window for it to be swapped after the check.
static int OpenRegularFile(const char *fileName, char *why, int whySize)
{
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refuse(why, whySize, strerror(errno));
        return -1;
    }
    struct stat info;
    const char *cause = nullptr;
    if (fstat(fd, &info) != 0) cause = strerror(errno);
    else if (S_ISDIR(info.st_mode)) cause = "is a directory";
    else if (!S_ISREG(info.st_mode)) cause = "not a regular file";
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) cause = strerror(errno);
    if (cause) {
        close(fd);
        Refuse(why, whySize, cause);
        return -1;
    }
    return fd;
}

// libsndfile 1.2.0 closes a descriptor handed to sf_open_fd when the header is bad, whatever
// close_desc says; reading through callbacks keeps the descriptor plainly ours.
static int Descriptor(void *user) { return *(const int *)user; }

static sf_count_t FileLength(void *user)
{
    struct stat info;
    return fstat(Descriptor(user), &info) == 0 ? (sf_count_t)info.st_size : -1;
}

static sf_count_t FileSeek(sf_count_t offset, int whence, void *user)
{
    return (sf_count_t)lseek(Descriptor(user), (off_t)offset, whence);
}

static sf_count_t FileRead(void *buffer, sf_count_t count, void *user)
{
    // libsndfile takes a short count as the end of the data, so read until the end or an error.
    sf_count_t total = 0;
    while (total < count) {
        const ssize_t got = read(Descriptor(user), (char *)buffer + total, (size_t)(count - total));
        if (got > 0) total += got;
        else if (got == 0 || errno != EINTR) break;
    }
    return total;
}

static sf_count_t FileWrite(const void *, sf_count_t, void *) { return 0; }

static sf_count_t FileTell(void *user) { return (sf_count_t)lseek(Descriptor(user), 0, SEEK_CUR); }

bool OpenMusicFile(const char *fileName, MusicFile *out, char *why, int whySize)
{
    *out = MusicFile{ nullptr, -1, 0, 0, 0 };
    if (!fileName || fileName[0] == '\0') return Refuse(why, whySize, "no file name");
    out->fd = OpenRegularFile(fileName, why, whySize);
    if (out->fd < 0) return false;

    SF_VIRTUAL_IO io = { FileLength, FileSeek, FileRead, FileWrite, FileTell };
    SF_INFO info{};
    out->file = sf_open_virtual(&io, SFM_READ, &info, &out->fd);
    char cause[96] = "";
    if (!out->file) snprintf(cause, sizeof cause, "%s", sf_strerror(nullptr));
    else if (info.channels < 1 || info.channels > MUSIC_MAX_CHANNELS)
        snprintf(cause, sizeof cause, "unsupported channel count %d", info.channels);
    else if (info.samplerate < 1 || info.samplerate > MUSIC_MAX_RATE)
        snprintf(cause, sizeof cause, "unsupported sample rate %d", info.samplerate);
    else if (info.frames < 1)
        snprintf(cause, sizeof cause, "no audio frames");
    else if (info.frames > (sf_count_t)UINT_MAX)
        snprintf(cause, sizeof cause, "too long (%lld frames)", (long long)info.frames);
    if (cause[0] != '\0') {
        CloseMusicFile(out);
        return Refuse(why, whySize, cause);
    }
    out->frames = (int64_t)info.frames;
    out->sampleRate = info.samplerate;
    out->channels = info.channels;
    return true;
}

void CloseMusicFile(MusicFile *file)
{
    if (file->file) sf_close(file->file);
    if (file->fd >= 0) close(file->fd);
    *file = MusicFile{ nullptr, -1, 0, 0, 0 };
}

bool CheckMusicFile(const char *fileName, char *why, int whySize)
{
    MusicFile file;
    if (!OpenMusicFile(fileName, &file, why, whySize)) return false;
    CloseMusicFile(&file);
    if (why && whySize > 0) why[0] = '\0';
    return true;
}
