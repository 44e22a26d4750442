// The desktop's music decoder: refuse what is not a regular file before libsndfile sees it (a
// FIFO must not block the show), then let libsndfile read it through our own callbacks. The
// header checks around it are shared (platform/audio/music_file.cpp). Depends on libsndfile and
// POSIX file calls.
#include "platform/audio/audio_internal.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// libsndfile keeps this record's address, so it stays where it was opened until closed.
struct MusicDecoder {
    int fd;  // ours alone: libsndfile never opens or closes it
    SNDFILE *file;
};

static void Refuse(char *why, int whySize, const char *cause)
{
    if (why && whySize > 0) snprintf(why, (size_t)whySize, "%s", cause);
}

// Opening with O_NONBLOCK returns at once even for a FIFO with no writer; fstat then tells
// what the path really is, with no window for it to be swapped after the check.
static int OpenRegularFile(const char *fileName, char *why, int whySize)
{
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket refuses open with "No such device or address": say what it is instead.
        struct stat info;
        const bool special = stat(fileName, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
        Refuse(why, whySize, special ? "not a regular file" : strerror(error));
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

MusicDecoder *OpenMusicDecoder(const char *fileName, char *why, int whySize)
{
    MusicDecoder *decoder = new (std::nothrow) MusicDecoder{ -1, nullptr };
    if (!decoder) {
        Refuse(why, whySize, "out of memory");
        return nullptr;
    }
    decoder->fd = OpenRegularFile(fileName, why, whySize);
    if (decoder->fd < 0) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

// libsndfile 1.2.0 closes a descriptor handed to sf_open_fd when the header is bad, whatever
// close_desc says; reading through callbacks keeps the descriptor plainly ours.
static int Descriptor(void *user) { return ((const MusicDecoder *)user)->fd; }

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

int64_t MusicDecoderFileSize(MusicDecoder *decoder) { return (int64_t)FileLength(decoder); }

int64_t MusicDecoderPeek(MusicDecoder *decoder, void *buffer, int64_t count, int64_t offset)
{
    return (int64_t)pread(decoder->fd, buffer, (size_t)count, (off_t)offset);
}

bool StartMusicDecoder(MusicDecoder *decoder, MusicFormat *format, char *cause, int causeSize)
{
    SF_VIRTUAL_IO io = { FileLength, FileSeek, FileRead, FileWrite, FileTell };
    SF_INFO info{};
    decoder->file = sf_open_virtual(&io, SFM_READ, &info, decoder);
    if (!decoder->file) {
        Refuse(cause, causeSize, sf_strerror(nullptr));
        return false;
    }
    *format = MusicFormat{ (int64_t)info.frames, info.samplerate, info.channels };
    return true;
}

int64_t DecodeMusicFrames(MusicDecoder *decoder, float *out, int64_t frames)
{
    return (int64_t)sf_readf_float(decoder->file, out, (sf_count_t)frames);
}

bool SeekMusicDecoder(MusicDecoder *decoder, int64_t frame)
{
    return sf_seek(decoder->file, (sf_count_t)frame, SEEK_SET) >= 0;
}

void CloseMusicDecoder(MusicDecoder *decoder)
{
    if (decoder->file) sf_close(decoder->file);
    if (decoder->fd >= 0) close(decoder->fd);
    delete decoder;
}
