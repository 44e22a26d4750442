// The Windows build's music decoder: the program's own WAV reader (platform/audio/wav_reader.h)
// on a file opened with CreateFileW from its UTF-8 name. What is not a file on disk (a folder, a
// device such as NUL, a pipe) is refused before anything is read, in the Linux build's words.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/audio/audio_internal.h"
#include "platform/audio/wav_reader.h"

#include <cstdio>
#include <new>

// OpenMusicDecoder makes one and CloseMusicDecoder frees it with its handle. The reader is set up
// only by StartMusicDecoder, so decoding and seeking wait until that has returned true, while the
// size and MusicDecoderPeek work straight after the open.
struct MusicDecoder {
    HANDLE file;
    // Taken once at the open; a file that grows or shrinks later does not change it.
    int64_t size;
    WavReader reader;
};

// The cause goes through "%s", so a percent sign in it stays text, and one too long for the buffer
// is cut but still terminated.
static void Refuse(char *why, int whySize, const char *cause)
{
    if (why && whySize > 0) snprintf(why, (size_t)whySize, "%s", cause);
}

// The causes the Linux build gives (strerror's words) for the errors they share.
static void RefuseError(char *why, int whySize, DWORD error)
{
    char text[64];
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: Refuse(why, whySize, "No such file or directory"); return;
    case ERROR_ACCESS_DENIED: Refuse(why, whySize, "Permission denied"); return;
    case ERROR_SHARING_VIOLATION: Refuse(why, whySize, "in use by another program"); return;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: Refuse(why, whySize, "Invalid argument"); return;
    default:
        snprintf(text, sizeof text, "Windows error %lu", (unsigned long)error);
        Refuse(why, whySize, text);
    }
}

MusicDecoder *OpenMusicDecoder(const char *fileName, char *why, int whySize)
{
    // Room for 1040 UTF-16 units with the terminator, which the length of -1 makes part of the
    // conversion; a longer name fails as "Invalid argument".
    wchar_t wide[MAX_PATH * 4];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, wide, (int)(sizeof wide / sizeof wide[0])) == 0) {
        Refuse(why, whySize, GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? "not a UTF-8 file name" : "Invalid argument");
        return nullptr;
    }
    // Asked before the open because CreateFileW without backup semantics fails on a folder with
    // ERROR_ACCESS_DENIED, which would read "Permission denied". When the attributes cannot be
    // had, the open goes ahead and supplies the error.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Refuse(why, whySize, "is a directory");
        return nullptr;
    }
    // Others may write or delete it meanwhile, as on Linux; a device never blocks the open.
    const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        RefuseError(why, whySize, GetLastError());
        return nullptr;
    }
    LARGE_INTEGER size;
    const char *cause = nullptr;
    // The size is filled in only when no cause is set, and only then is it used below.
    if (GetFileType(file) != FILE_TYPE_DISK) cause = "not a regular file";
    else if (!GetFileSizeEx(file, &size)) cause = "the file's size cannot be read";
    MusicDecoder *decoder = cause ? nullptr : new (std::nothrow) MusicDecoder;
    if (!decoder) {
        CloseHandle(file);
        Refuse(why, whySize, cause ? cause : "out of memory");
        return nullptr;
    }
    decoder->file = file;
    decoder->size = (int64_t)size.QuadPart;
    return decoder;
}

int64_t MusicDecoderFileSize(MusicDecoder *decoder) { return decoder->size; }

// Returns the bytes read, fewer than count at the end of the file, or -1 when the very first read
// fails. Each read names its own position, so peeking between decodes disturbs nothing.
int64_t MusicDecoderPeek(MusicDecoder *decoder, void *buffer, int64_t count, int64_t offset)
{
    int64_t total = 0;
    while (total < count) {
        OVERLAPPED at{};
        const uint64_t position = (uint64_t)(offset + total);
        // An offset of 5 GiB, 0x140000000, splits into OffsetHigh 1 and Offset 0x40000000.
        at.Offset = (DWORD)position;
        at.OffsetHigh = (DWORD)(position >> 32);
        const int64_t left = count - total;
        DWORD got = 0;
        // Capped at 1 GiB a read so that the length fits a DWORD: 2.5 GiB takes three reads.
        if (!ReadFile(decoder->file, (char *)buffer + total, (DWORD)(left < (1 << 30) ? left : (1 << 30)), &got, &at)) {
            // Starting at or past the end gives 0, not -1; an error after some bytes gives the
            // bytes already read.
            if (GetLastError() != ERROR_HANDLE_EOF && total == 0) return -1;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

static int64_t ReadAt(void *user, void *buffer, int64_t count, int64_t offset)
{
    return MusicDecoderPeek((MusicDecoder *)user, buffer, count, offset);
}

// The format is written only on success. A failure leaves the file open, so the caller still owes
// CloseMusicDecoder.
bool StartMusicDecoder(MusicDecoder *decoder, MusicFormat *format, char *cause, int causeSize)
{
    if (!OpenWavReader(&decoder->reader, WavSource{ decoder, ReadAt, decoder->size }, cause, causeSize)) return false;
    *format = MusicFormat{ decoder->reader.frames, decoder->reader.sampleRate, decoder->reader.channels };
    return true;
}

int64_t DecodeMusicFrames(MusicDecoder *decoder, float *out, int64_t frames)
{
    return ReadWavFrames(&decoder->reader, out, frames);
}

bool SeekMusicDecoder(MusicDecoder *decoder, int64_t frame) { return SeekWavReader(&decoder->reader, frame); }

void CloseMusicDecoder(MusicDecoder *decoder)
{
    CloseHandle(decoder->file);
    delete decoder;
}
