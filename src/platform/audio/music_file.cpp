// Music sources: a file opened through the platform's decoder after its WAV header has been
// checked here, or made samples read as far as they are made. Used by LoadMusicStream and
// CheckMusicFile. Depends only on the seams of audio_internal.h.
#include "platform/audio/audio_internal.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

// Gives back false so that a caller can refuse in one return statement. A null why or a size of 0
// drops the text but not the refusal, and a longer cause is cut to fit.
static bool Refuse(char *why, int whySize, const char *cause)
{
    if (why && whySize > 0) snprintf(why, (size_t)whySize, "%s", cause);
    return false;
}

//------------------------------------------------------------------------------------------------
// The RIFF header read apart from the decoder, to name the cause of a refusal plainly
// (libsndfile says "Internal error : SF_INFO struct incomplete." of 0 Hz) and to notice a data
// chunk longer than the file.
//------------------------------------------------------------------------------------------------
static uint32_t Le32(const unsigned char *b) { return b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24; }

// Walks the chunks by offset until the data chunk. What was found before a stop is kept, so hasFmt
// and hasData must be tested before the fields they cover.
WavHeader PeekWavHeader(MusicDecoder *decoder, int64_t fileSize)
{
    WavHeader header{};
    unsigned char b[16];
    if (MusicDecoderPeek(decoder, b, 12, 0) != 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0)
        return header;
    int64_t at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; chunk++) {  // a bound, not a format limit
        // Sixteen bytes hold the chunk's id and size and the first 8 bytes of its body. A chunk
        // near the end of the file may give fewer; 8 are enough to step on.
        const int64_t got = MusicDecoderPeek(decoder, b, sizeof b, at);
        if (got < 8) break;
        const int64_t size = Le32(b + 4);
        // Without all 16 bytes, or with a body under 8, the channel and rate bytes would be left
        // over from an earlier read or belong to the next chunk.
        if (memcmp(b, "fmt ", 4) == 0 && got == (int64_t)sizeof b && size >= 8) {
            header.hasFmt = true;
            header.channels = b[10] | b[11] << 8;
            header.sampleRate = Le32(b + 12);
        } else if (memcmp(b, "data", 4) == 0) {
            header.hasData = true;
            header.dataOffset = at + 8;
            header.dataClaimed = size;
            break;
        }
        // A size of 5 moves on by 8 + 5 + 1 = 14. The sum is 64-bit, so a huge claimed size ends
        // the loop instead of wrapping round.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return header;
}

// Writes only when it refuses, so cause must hold an empty string beforehand: the caller takes one
// still empty as acceptance.
void FormatCause(int channels, int64_t sampleRate, char *cause, size_t size)
{
    if (channels < 1 || channels > MUSIC_MAX_CHANNELS)
        snprintf(cause, size, "unsupported channel count %d", channels);
    else if (sampleRate < 1 || sampleRate > MUSIC_MAX_RATE)
        snprintf(cause, size, "unsupported sample rate %lld", (long long)sampleRate);
}

// On success the caller owns the decoder until CloseMusicFile; on failure out is left empty. The
// checks run in order while cause is empty, so the first one to fail is the one reported.
bool OpenMusicFile(const char *fileName, MusicFile *out, char *why, int whySize)
{
    *out = MusicFile{};
    if (!fileName || fileName[0] == '\0') return Refuse(why, whySize, "no file name");
    out->decoder = OpenMusicDecoder(fileName, why, whySize);
    if (!out->decoder) return false;

    const int64_t fileSize = MusicDecoderFileSize(out->decoder);
    const WavHeader header = PeekWavHeader(out->decoder, fileSize);
    char cause[96] = "";
    if (header.hasFmt) FormatCause(header.channels, header.sampleRate, cause, sizeof cause);
    MusicFormat format{};
    if (cause[0] == '\0' && StartMusicDecoder(out->decoder, &format, cause, (int)sizeof cause))
        FormatCause(format.channels, format.sampleRate, cause, sizeof cause);
    if (cause[0] == '\0' && format.frames < 1)
        snprintf(cause, sizeof cause, "no audio frames");
    else if (cause[0] == '\0' && format.frames > (int64_t)UINT_MAX)
        snprintf(cause, sizeof cause, "too long (%lld frames)", (long long)format.frames);
    if (cause[0] != '\0') {
        CloseMusicFile(out);
        return Refuse(why, whySize, cause);
    }
    out->frames = format.frames;
    out->sampleRate = format.sampleRate;
    out->channels = format.channels;
    // A short file still opens. A claim of 1000 bytes at offset 44 of a 544-byte file records 1000
    // claimed and 500 present; otherwise both stay 0.
    if (header.hasData && header.dataClaimed > fileSize - header.dataOffset) {
        out->dataClaimed = header.dataClaimed;
        out->dataPresent = fileSize - header.dataOffset;
    }
    return true;
}

// The samples are borrowed: CloseMusicFile forgets them without freeing. A non-null samples
// pointer is what sends the functions below down the made path.
MusicFile MadeMusicSource(MusicSamples samples)
{
    MusicFile source{};
    source.made = samples;
    source.frames = (int64_t)samples.frameCount;
    source.sampleRate = (int)samples.sampleRate;
    source.channels = (int)samples.channels;
    return source;
}

int64_t MusicFramesReady(const MusicFile *file)
{
    if (!file->made.samples) return file->frames;
    // Asked afresh at each call, as the maker may have got further.
    return std::min((int64_t)file->made.framesMade(file->made.maker), file->frames);
}

int64_t ReadMusicFrames(MusicFile *file, float *out, int64_t frames)
{
    if (!file->made.samples) return DecodeMusicFrames(file->decoder, out, frames);
    // A seek may land beyond what is made: at 500 with 300 ready the difference is -200, which
    // becomes 0. So 0 frames need not mean the end.
    const int64_t count = std::max((int64_t)0, std::min(frames, MusicFramesReady(file) - file->madeAt));
    const short *from = file->made.samples + file->madeAt * file->channels;
    for (int64_t i = 0; i < count * file->channels; i++) out[i] = MusicSampleToFloat(from[i]);
    file->madeAt += count;
    return count;
}

bool SeekMusicFile(MusicFile *file, int64_t frame)
{
    if (file->made.samples) {
        // Bounded by the full length, not by what is ready.
        file->madeAt = std::clamp(frame, (int64_t)0, file->frames);
        return true;
    }
    return SeekMusicDecoder(file->decoder, frame);
}

// Closing twice is harmless, since the reset clears the decoder pointer.
void CloseMusicFile(MusicFile *file)
{
    if (file->decoder) CloseMusicDecoder(file->decoder);
    *file = MusicFile{};
}

bool CheckMusicFile(const char *fileName, char *why, int whySize)
{
    MusicFile file;
    if (!OpenMusicFile(fileName, &file, why, whySize)) return false;
    CloseMusicFile(&file);
    if (why && whySize > 0) why[0] = '\0';
    return true;
}
