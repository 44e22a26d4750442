// The program's own WAV reader (wav_reader.h). Where libsndfile refuses a file's structure this
// refuses it too, in the same words for the faults the show names (no 'data' chunk, a short
// 'fmt ' chunk, not a WAV at all); formats libsndfile reads beyond PCM and float are refused by
// name. Metadata chunks are skipped unread, where libsndfile refuses some it finds malformed.
#include "platform/audio/wav_reader.h"

#include "platform/audio/audio_internal.h"

#include <cstdio>
#include <cstring>

static bool Refuse(char *cause, int causeSize, const char *text)
{
    if (cause && causeSize > 0) snprintf(cause, (size_t)causeSize, "%s", text);
    return false;
}

static bool Printable(const unsigned char *id)
{
    for (int i = 0; i < 4; i++) {
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    }
    return true;
}

static uint16_t Le16(const unsigned char *b) { return (uint16_t)(b[0] | b[1] << 8); }
static uint32_t Le32(const unsigned char *b) { return b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24; }

constexpr uint16_t TAG_PCM = 0x0001, TAG_FLOAT = 0x0003, TAG_EXTENSIBLE = 0xFFFE;
// The sub-format GUID's bytes after its first two, which are the format tag.
static const unsigned char GUID_TAIL[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

static const char *EncodingName(uint16_t tag)
{
    switch (tag) {
    case 0x0002: return "MS ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "u-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MP3";
    default: return nullptr;
    }
}

// The fmt chunk's fields into the reader: the encoding from tag and bits, or a cause.
static bool ReadFormat(WavReader *reader, const unsigned char *fmt, int64_t size, char *cause, int causeSize)
{
    uint16_t tag = Le16(fmt);
    const int channels = Le16(fmt + 2);
    const int64_t rate = Le32(fmt + 4);
    const int bits = Le16(fmt + 14);
    if (tag == TAG_EXTENSIBLE) {
        if (size < 40 || Le16(fmt + 16) < 22)
            return Refuse(cause, causeSize, "Error in WAV file. Short 'fmt ' chunk in WAVE_FORMAT_EXTENSIBLE.");
        if (memcmp(fmt + 26, GUID_TAIL, sizeof GUID_TAIL) != 0)
            return Refuse(cause, causeSize, "Error in WAV file. Unknown WAVE_FORMAT_EXTENSIBLE sub-format.");
        tag = Le16(fmt + 24);
    }
    char text[96] = "";
    FormatCause(channels, rate, text, sizeof text);
    if (text[0]) return Refuse(cause, causeSize, text);
    // Samples fill whole bytes, left-justified: 12 bits are read as 16, 62-bit floats as doubles.
    const int containerBytes = (bits + 7) / 8;
    bool known = true;
    if (tag == TAG_PCM && containerBytes == 1) reader->encoding = WAV_PCM_U8;
    else if (tag == TAG_PCM && containerBytes == 2) reader->encoding = WAV_PCM_16;
    else if (tag == TAG_PCM && containerBytes == 3) reader->encoding = WAV_PCM_24;
    else if (tag == TAG_PCM && containerBytes == 4) reader->encoding = WAV_PCM_32;
    else if (tag == TAG_FLOAT && containerBytes == 4) reader->encoding = WAV_FLOAT_32;
    else if (tag == TAG_FLOAT && containerBytes == 8) reader->encoding = WAV_FLOAT_64;
    else known = false;
    if (!known) {
        const char *name = EncodingName(tag);
        if (name) snprintf(text, sizeof text, "%s WAV is not read here: PCM or float only", name);
        else if (tag == TAG_PCM || tag == TAG_FLOAT) snprintf(text, sizeof text, "File contains data in an unimplemented format.");
        else snprintf(text, sizeof text, "Error in WAV file. Unknown format tag 0x%04X.", tag);
        return Refuse(cause, causeSize, text);
    }
    reader->channels = channels;
    reader->sampleRate = (int)rate;
    reader->frameBytes = channels * containerBytes;
    return true;
}

// libsndfile reads the chunks after the data too, and refuses a second data chunk or a RIFF
// header there. The contents of metadata chunks (PEAK, smpl, LIST...) it checks are not checked
// here: they hold no sound.
static bool SecondData(const WavSource &source, int64_t at, char *cause, int causeSize)
{
    unsigned char b[8];
    while (at + 8 <= source.size && source.readAt(source.user, b, 8, at) == 8 && Printable(b)) {
        if (memcmp(b, "data", 4) == 0) return !Refuse(cause, causeSize, "Error in WAV file. Two 'data' chunks.");
        if (memcmp(b, "RIFF", 4) == 0 || memcmp(b, "RIFX", 4) == 0)
            return !Refuse(cause, causeSize, "Error in WAV file. No 'RIFF' chunk marker.");
        const int64_t size = Le32(b + 4);
        at += 8 + size + (size & 1);
    }
    return false;
}

bool OpenWavReader(WavReader *reader, WavSource source, char *cause, int causeSize)
{
    reader->source = source;
    reader->frames = 0;
    reader->position = 0;
    unsigned char b[40];
    if (source.readAt(source.user, b, 12, 0) != 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0)
        return Refuse(cause, causeSize, "Format not recognised.");
    bool hasFmt = false;
    int64_t at = 12;
    // Chunks in any order, each padded to an even size, until the data; the RIFF size is not
    // trusted (writers that stream leave it wrong).
    while (at + 8 <= source.size) {
        if (source.readAt(source.user, b, 8, at) != 8 || !Printable(b)) break;  // libsndfile stops there too
        const int64_t size = Le32(b + 4);
        const int64_t body = at + 8;
        if (memcmp(b, "RIFF", 4) == 0 || memcmp(b, "RIFX", 4) == 0)  // a file pasted into another
            return Refuse(cause, causeSize, "Error in WAV file. No 'RIFF' chunk marker.");
        if (memcmp(b, "fmt ", 4) == 0) {
            if (hasFmt) return Refuse(cause, causeSize, "Error in WAV file. Two 'fmt ' chunks.");
            if (size < 16 || body + size > source.size)
                return Refuse(cause, causeSize, "Error in WAV/W64/RF64 file. Short 'fmt ' chunk.");
            const int64_t wanted = size < (int64_t)sizeof b ? size : (int64_t)sizeof b;
            if (source.readAt(source.user, b, wanted, body) != wanted) return Refuse(cause, causeSize, "read error");
            if (!ReadFormat(reader, b, size, cause, causeSize)) return false;
            hasFmt = true;
        } else if (memcmp(b, "data", 4) == 0) {
            if (!hasFmt) return Refuse(cause, causeSize, "Error in WAV file. No 'fmt ' chunk before the 'data' chunk.");
            const int64_t present = source.size - body;
            reader->dataOffset = body;
            reader->frames = (size < present ? size : present) / reader->frameBytes;
            return !SecondData(source, body + size + (size & 1), cause, causeSize);
        }
        at = body + size + (size & 1);
    }
    return Refuse(cause, causeSize, "Error in WAV file. No 'data' chunk marker.");
}

// libsndfile's scales: integers over 2^(bits-1) of their container, 8-bit offset by 128.
static void Decode(WavEncoding encoding, const unsigned char *in, float *out, int64_t samples)
{
    for (int64_t i = 0; i < samples; i++) {
        switch (encoding) {
        case WAV_PCM_U8: out[i] = (float)((int)in[i] - 128) * (1.0f / 128.0f); break;
        case WAV_PCM_16: out[i] = (float)(int16_t)Le16(in + 2 * i) * (1.0f / 32768.0f); break;
        case WAV_PCM_24: {
            const unsigned char *s = in + 3 * i;
            const int32_t value = (int32_t)((uint32_t)s[0] << 8 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 24) >> 8;
            out[i] = (float)value * (1.0f / 8388608.0f);
            break;
        }
        case WAV_PCM_32: out[i] = (float)(int32_t)Le32(in + 4 * i) * (1.0f / 2147483648.0f); break;
        case WAV_FLOAT_32: {
            const uint32_t bits = Le32(in + 4 * i);
            memcpy(&out[i], &bits, sizeof bits);
            break;
        }
        case WAV_FLOAT_64: {
            const uint64_t bits = Le32(in + 8 * i) | (uint64_t)Le32(in + 8 * i + 4) << 32;
            double value;
            memcpy(&value, &bits, sizeof bits);
            out[i] = (float)value;
            break;
        }
        }
    }
}

int64_t ReadWavFrames(WavReader *reader, float *out, int64_t frames)
{
    int64_t done = 0;
    while (done < frames && reader->position < reader->frames) {
        int64_t count = frames - done;
        if (count > WAV_READ_FRAMES) count = WAV_READ_FRAMES;
        if (count > reader->frames - reader->position) count = reader->frames - reader->position;
        const int64_t bytes = count * reader->frameBytes;
        const int64_t offset = reader->dataOffset + reader->position * reader->frameBytes;
        const int64_t got = reader->source.readAt(reader->source.user, reader->bytes, bytes, offset);
        const int64_t whole = got > 0 ? got / reader->frameBytes : 0;
        Decode(reader->encoding, reader->bytes, out + done * reader->channels, whole * reader->channels);
        done += whole;
        reader->position += whole;
        if (whole < count) break;  // a read error or a file cut short while playing
    }
    return done;
}

bool SeekWavReader(WavReader *reader, int64_t frame)
{
    if (frame < 0 || frame > reader->frames) return false;
    reader->position = frame;
    return true;
}
