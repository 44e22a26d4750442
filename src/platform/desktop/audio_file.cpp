// Opening a music file for streaming: refuse what is not a regular file before the decoder sees
// it (a FIFO must not block the show), then let libsndfile read the header and check that it
// describes something playable. Used by LoadMusicStream and CheckMusicFile. Depends on
// libsndfile and POSIX file calls.
#include "platform/desktop/audio_internal.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

//------------------------------------------------------------------------------------------------
// The RIFF header read apart from libsndfile, to name the cause of a refusal plainly ("Internal
// error : SF_INFO struct incomplete." is what libsndfile says of 0 Hz) and to notice a data
// chunk longer than the file.
//------------------------------------------------------------------------------------------------
struct WavHeader {
    bool hasFmt;
    int channels;
    int64_t sampleRate;
    bool hasData;
    int64_t dataOffset;   // where the samples start
    int64_t dataClaimed;  // bytes the data chunk says it holds
};

static uint32_t Le32(const unsigned char *b) { return b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24; }

static WavHeader PeekWavHeader(int fd, int64_t fileSize)
{
    WavHeader header{};
    unsigned char b[16];
    if (pread(fd, b, 12, 0) != 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0) return header;
    int64_t at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; chunk++) {  // a bound, not a format limit
        const ssize_t got = pread(fd, b, sizeof b, (off_t)at);
        if (got < 8) break;
        const int64_t size = Le32(b + 4);
        if (memcmp(b, "fmt ", 4) == 0 && got == (ssize_t)sizeof b && size >= 8) {
            header.hasFmt = true;
            header.channels = b[10] | b[11] << 8;
            header.sampleRate = Le32(b + 12);
        } else if (memcmp(b, "data", 4) == 0) {
            header.hasData = true;
            header.dataOffset = at + 8;
            header.dataClaimed = size;
            break;
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return header;
}

// The same limits OpenMusicFile applies to what libsndfile reports.
static void FormatCause(int channels, int64_t sampleRate, char *cause, size_t size)
{
    if (channels < 1 || channels > MUSIC_MAX_CHANNELS)
        snprintf(cause, size, "unsupported channel count %d", channels);
    else if (sampleRate < 1 || sampleRate > MUSIC_MAX_RATE)
        snprintf(cause, size, "unsupported sample rate %lld", (long long)sampleRate);
}

bool OpenMusicFile(const char *fileName, MusicFile *out, char *why, int whySize)
{
    *out = MusicFile{};
    out->fd = -1;
    if (!fileName || fileName[0] == '\0') return Refuse(why, whySize, "no file name");
    out->fd = OpenRegularFile(fileName, why, whySize);
    if (out->fd < 0) return false;

    const int64_t fileSize = FileLength(&out->fd);
    const WavHeader header = PeekWavHeader(out->fd, fileSize);
    char cause[96] = "";
    if (header.hasFmt) FormatCause(header.channels, header.sampleRate, cause, sizeof cause);
    SF_VIRTUAL_IO io = { FileLength, FileSeek, FileRead, FileWrite, FileTell };
    SF_INFO info{};
    if (cause[0] == '\0') {
        out->file = sf_open_virtual(&io, SFM_READ, &info, &out->fd);
        if (!out->file) snprintf(cause, sizeof cause, "%s", sf_strerror(nullptr));
        else FormatCause(info.channels, info.samplerate, cause, sizeof cause);
    }
    if (cause[0] == '\0' && info.frames < 1)
        snprintf(cause, sizeof cause, "no audio frames");
    else if (cause[0] == '\0' && info.frames > (sf_count_t)UINT_MAX)
        snprintf(cause, sizeof cause, "too long (%lld frames)", (long long)info.frames);
    if (cause[0] != '\0') {
        CloseMusicFile(out);
        return Refuse(why, whySize, cause);
    }
    out->frames = (int64_t)info.frames;
    out->sampleRate = info.samplerate;
    out->channels = info.channels;
    if (header.hasData && header.dataClaimed > fileSize - header.dataOffset) {
        out->dataClaimed = header.dataClaimed;
        out->dataPresent = fileSize - header.dataOffset;
    }
    return true;
}

MusicFile MadeMusicSource(MusicSamples samples)
{
    MusicFile source{};
    source.fd = -1;
    source.made = samples;
    source.frames = (int64_t)samples.frameCount;
    source.sampleRate = (int)samples.sampleRate;
    source.channels = (int)samples.channels;
    return source;
}

int64_t MusicFramesReady(const MusicFile *file)
{
    if (!file->made.samples) return file->frames;
    return std::min((int64_t)file->made.framesMade(file->made.maker), file->frames);
}

int64_t ReadMusicFrames(MusicFile *file, float *out, int64_t frames)
{
    if (!file->made.samples) return (int64_t)sf_readf_float(file->file, out, (sf_count_t)frames);
    const int64_t count = std::max((int64_t)0, std::min(frames, MusicFramesReady(file) - file->madeAt));
    const short *from = file->made.samples + file->madeAt * file->channels;
    for (int64_t i = 0; i < count * file->channels; i++) out[i] = MusicSampleToFloat(from[i]);
    file->madeAt += count;
    return count;
}

bool SeekMusicFile(MusicFile *file, int64_t frame)
{
    if (file->made.samples) {
        file->madeAt = std::clamp(frame, (int64_t)0, file->frames);
        return true;
    }
    return sf_seek(file->file, (sf_count_t)frame, SEEK_SET) >= 0;
}

void CloseMusicFile(MusicFile *file)
{
    if (file->file) sf_close(file->file);
    if (file->fd >= 0) close(file->fd);
    *file = MusicFile{};
    file->fd = -1;
}

bool CheckMusicFile(const char *fileName, char *why, int whySize)
{
    MusicFile file;
    if (!OpenMusicFile(fileName, &file, why, whySize)) return false;
    CloseMusicFile(&file);
    if (why && whySize > 0) why[0] = '\0';
    return true;
}
