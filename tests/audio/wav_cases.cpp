// The WAV cases (wav_cases.h). libsndfile writes the plain ones from a signal that uses every
// bit of each encoding; the layouts it would not write are put together here byte by byte.
#include "wav_cases.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// libsndfile reading from and writing to a string.
struct Memory {
    // The whole file as it stands. Length reads its size afresh on each call, so the length grows
    // as the file is written.
    std::string bytes;
    // Offset of the next byte to read or write, shared by both directions. It may lie past the end
    // of bytes after a seek.
    sf_count_t at = 0;
};

sf_count_t Length(void *user) { return (sf_count_t)((Memory *)user)->bytes.size(); }
// The new offset is not clamped to the string: past the end, Read returns 0 and Write fills the
// gap with zeros.
sf_count_t Seek(sf_count_t offset, int whence, void *user)
{
    Memory *m = (Memory *)user;
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : (sf_count_t)m->bytes.size();
    m->at = base + offset;
    return m->at;
}
sf_count_t Read(void *buffer, sf_count_t count, void *user)
{
    Memory *m = (Memory *)user;
    // Held at zero when the offset is past the end: with 100 bytes and an offset of 120 the
    // difference is -20, which would turn into a huge size in the memcpy.
    const sf_count_t left = std::max((sf_count_t)0, (sf_count_t)m->bytes.size() - m->at);
    const sf_count_t n = std::min(count, left);
    memcpy(buffer, m->bytes.data() + m->at, (size_t)n);
    m->at += n;
    return n;
}
sf_count_t Write(const void *buffer, sf_count_t count, void *user)
{
    Memory *m = (Memory *)user;
    // Grows the string but never shrinks it, so going back to rewrite a header leaves the samples
    // after it in place.
    if ((size_t)(m->at + count) > m->bytes.size()) m->bytes.resize((size_t)(m->at + count));
    memcpy(m->bytes.data() + m->at, buffer, (size_t)count);
    m->at += count;
    return count;
}
sf_count_t Tell(void *user) { return ((Memory *)user)->at; }
// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell. The table holds no state
// of its own; each open passes its own Memory as the user pointer, so one table serves writing and
// reading.
SF_VIRTUAL_IO io = { Length, Seek, Read, Write, Tell };

// A signal over the full range, full-scale peaks included, the same every run.
std::string Written(int format, int rate, int channels, int frames)
{
    // Must outlive the open file, since libsndfile keeps its address and writes through it until
    // sf_close.
    Memory memory;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) {
        fprintf(stderr, "libsndfile cannot write format %x: %s\n", format, sf_strerror(nullptr));
        return "";
    }
    // The format is part of the seed, so two encodings do not carry the same noise.
    std::mt19937 random(20270103u + (unsigned)format);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    std::vector<double> data((size_t)frames * (size_t)channels);
    // The index runs over interleaved samples, not frames: in stereo the first two frames have
    // 0.99999 on the left and -1.0 on the right. The 3-frame mono case is peaks only: 0.99999,
    // -1.0, 0.99999.
    for (size_t i = 0; i < data.size(); i++) data[i] = i < 4 ? (i % 2 ? -1.0 : 0.99999) : any(random);
    sf_writef_double(file, data.data(), frames);
    // Closing finishes the header with the final sizes, so the bytes are taken only after it.
    sf_close(file);
    return memory.bytes;
}

// Lowest byte first, with bits above the given size dropped: Le(44100, 2) gives 44 AC. The 64-bit
// parameter lets 0xFFFFFFFF through as a positive size.
std::string Le(int64_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; i++) bytes.push_back((char)((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A negative size means the body's true length. A size given by the caller is written as it is,
// whatever the body holds, and turns the padding off too.
std::string Chunk(const char *id, const std::string &body, int64_t size = -1)
{
    std::string bytes = std::string(id, 4) + Le(size >= 0 ? size : (int64_t)body.size(), 4) + body;
    // The pad byte is not counted in the size field: "LIST" with the body "odd" takes 12 bytes and
    // says 3.
    if (size < 0 && body.size() % 2) bytes.push_back('\0');  // padded to an even size
    return bytes;
}

// The 16-byte fmt body. Bits round up to whole bytes, so 12-bit mono has an align of 2. A
// blockAlign passed in also changes the byte rate: 7 at 44100 Hz gives 308700 where 16-bit stereo
// would have 176400.
std::string Fmt(int tag, int channels, int64_t rate, int bits, int blockAlign = -1)
{
    const int align = blockAlign >= 0 ? blockAlign : channels * ((bits + 7) / 8);
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2);
}

// A 40-byte fmt body. The 22 counts what follows it: 2 + 4 + 2 + 14 bytes. The container bits set
// the align, so 24 valid bits in 32 still take 4 bytes a sample.
std::string Extensible(int subTag, int channels, int rate, int containerBits, int validBits)
{
    // Holds zero bytes, so the string below is built with an explicit length of 14; without it the
    // copy would stop at the first byte.
    static const char tail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return Fmt(0xFFFE, channels, rate, containerBits) + Le(22, 2) + Le(validBits, 2) + Le(3, 4) + Le(subTag, 2) +
           std::string(tail, 14);
}

// The true size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
std::string Riff(const std::string &chunks, int64_t size = -1)
{
    return "RIFF" + Le(size >= 0 ? size : 4 + (int64_t)chunks.size(), 4) + "WAVE" + chunks;
}

// Frames of a ramp in `bytesPerSample`-byte samples.
std::string Samples(int frames, int channels, int bytesPerSample)
{
    std::string bytes;
    // Keeps the low bytes of the product, so the ramp wraps: sample 1 is 0x9E3779B1, stored as B1
    // 79 in two bytes. The index counts across channels, so neighbouring channels differ.
    for (int i = 0; i < frames * channels; i++) bytes += Le((int64_t)i * 2654435761u, bytesPerSample);
    return bytes;
}

}  // namespace

std::vector<WavCase> GoodWavCases(void)
{
    const int WAV = SF_FORMAT_WAV, WAVEX = SF_FORMAT_WAVEX;
    // Describes 4-byte frames, so the data bodies put after it use Samples(n, 2, 2).
    const std::string pcm16 = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    return {
        { "8-bit mono 8000 Hz", Written(WAV | SF_FORMAT_PCM_U8, 8000, 1, 800) },
        { "16-bit stereo 44100 Hz", Written(WAV | SF_FORMAT_PCM_16, 44100, 2, 4410) },
        { "24-bit mono 96000 Hz", Written(WAV | SF_FORMAT_PCM_24, 96000, 1, 9600) },
        { "32-bit stereo 22050 Hz", Written(WAV | SF_FORMAT_PCM_32, 22050, 2, 2205) },
        { "32-bit float stereo 48000 Hz", Written(WAV | SF_FORMAT_FLOAT, 48000, 2, 4800) },
        { "64-bit float mono 11025 Hz", Written(WAV | SF_FORMAT_DOUBLE, 11025, 1, 1103) },
        { "extensible 16-bit six channels", Written(WAVEX | SF_FORMAT_PCM_16, 48000, 6, 480) },
        { "extensible 24-bit stereo", Written(WAVEX | SF_FORMAT_PCM_24, 44100, 2, 441) },
        { "extensible 32-bit float stereo", Written(WAVEX | SF_FORMAT_FLOAT, 32000, 2, 320) },
        { "extensible 64-bit float eight channels", Written(WAVEX | SF_FORMAT_DOUBLE, 8000, 8, 80) },
        { "16-bit mono at the highest rate", Written(WAV | SF_FORMAT_PCM_16, 384000, 1, 3840) },
        { "16-bit mono at 1 Hz", Written(WAV | SF_FORMAT_PCM_16, 1, 1, 3) },
        { "chunks before and between",
          Riff(Chunk("JUNK", std::string(28, '\0')) + pcm16 + Chunk("LIST", std::string("INFOISFT\4\0\0\0abc\0", 16)) +
               Chunk("data", Samples(100, 2, 2))) },
        { "an odd chunk padded", Riff(Chunk("LIST", "odd") + pcm16 + Chunk("data", Samples(50, 2, 2))) },
        { "data longer than the file", Riff(pcm16 + Chunk("data", Samples(64, 2, 2), 4000)) },
        { "data of 0xFFFFFFFF bytes", Riff(pcm16 + Chunk("data", Samples(100, 2, 2), 0xFFFFFFFF), 0xFFFFFFFF) },
        { "data and a chunk after it", Riff(pcm16 + Chunk("data", Samples(80, 2, 2)) + Chunk("LIST", "INFO")) },
        { "data of an odd size, padded", Riff(pcm16 + Chunk("data", Samples(40, 2, 2) + "x")) },
        { "a RIFF size that is wrong", Riff(pcm16 + Chunk("data", Samples(30, 2, 2)), 4) },
        { "12 bits in 16", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 12)) + Chunk("data", Samples(60, 1, 2))) },
        { "a block size that is wrong", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, 7)) + Chunk("data", Samples(60, 2, 2))) },
        { "fmt with an empty extension", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16) + Le(0, 2)) + Chunk("data", Samples(60, 2, 2))) },
        { "extensible 24 valid bits in 32", Riff(Chunk("fmt ", Extensible(1, 2, 48000, 32, 24)) + Chunk("data", Samples(60, 2, 4))) },
        { "24-bit by hand", Riff(Chunk("fmt ", Fmt(1, 3, 44100, 24)) + Chunk("data", Samples(33, 3, 3))) },
    };
}

std::vector<BadWavCase> BadWavCases(void)
{
    using namespace std::string_literals;
    std::mt19937 random(20261215);
    std::string noise(4096, '\0');
    // Taken straight from the generator, whose sequence the C++ standard fixes, so the noise is
    // the same with every standard library.
    for (char &b : noise) b = (char)(random() & 0xFF);
    // A well-formed chunk, 100 frames as 16-bit stereo, so in the rows that use it the oddity lies
    // in what comes before.
    const std::string data = Chunk("data", std::string(400, '\1'));
    return {
        { "empty", "", "Format not recognised" },
        { "44 zero bytes", std::string(44, '\0'), "Format not recognised" },
        { "text", "Quillon playlist: track 1\n", "Format not recognised" },
        { "a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\2\0\0\0\2\x08\x02\0\0\0"s, "Format not recognised" },
        { "random bytes", noise, "Format not recognised" },
        { "a RIFF header alone", "RIFF\4\0\0\0WAVE"s, "No 'data' chunk" },
        { "fmt without data", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16))), "No 'data' chunk" },
        { "an odd chunk not padded", Riff("LIST"s + Le(3, 4) + "odd" + Chunk("fmt ", Fmt(1, 2, 44100, 16)) + data), "No 'data' chunk" },
        { "chunk sizes of 0xFFFFFFFF",
          Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16), 0xFFFFFFFF) + Chunk("data", std::string(400, '\1'), 0xFFFFFFFF), 0xFFFFFFFF),
          "Short 'fmt ' chunk" },
        { "a fmt chunk of 14 bytes", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16).substr(0, 14)) + data), "Short 'fmt ' chunk" },
        { "0 channels", Riff(Chunk("fmt ", Fmt(1, 0, 44100, 16)) + data), "unsupported channel count 0" },
        { "9 channels", Riff(Chunk("fmt ", Fmt(1, 9, 44100, 16)) + data), "unsupported channel count 9" },
        { "a garbage fmt", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"s + std::string(16, '\xff'), "unsupported channel count 65535" },
        { "0 Hz", Riff(Chunk("fmt ", Fmt(1, 2, 0, 16)) + data), "unsupported sample rate 0" },
        { "1000000 Hz", Riff(Chunk("fmt ", Fmt(1, 2, 1000000, 16)) + data), "unsupported sample rate 1000000" },
        { "no frames", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16)) + Chunk("data", "")), "no audio frames" },
        { "0 bits", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 0, 4)) + data), "unimplemented format" },
        { "40 bits", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 40)) + data), "unimplemented format" },
    };
}

// Whole files from libsndfile, in encodings and containers other than the plain ones above.
std::vector<BadWavCase> LinuxOnlyWavCases(void)
{
    return {
        { "A-law", Written(SF_FORMAT_WAV | SF_FORMAT_ALAW, 11025, 2, 300), "A-law WAV is not read here" },
        { "u-law", Written(SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 400), "u-law WAV is not read here" },
        { "IMA ADPCM", Written(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, 1017), "IMA ADPCM WAV is not read here" },
        { "MS ADPCM", Written(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 2, 2036), "MS ADPCM WAV is not read here" },
        { "GSM 6.10", Written(SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 640), "GSM 6.10 WAV is not read here" },
        { "RF64", Written(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 2, 100), "Format not recognised" },
        { "FLAC", Written(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 100), "Format not recognised" },
    };
}

// Fills out and returns true, or sets cause and returns false with out untouched.
bool DecodeWithLibsndfile(const std::string &bytes, Decoded *out, std::string *cause)
{
    Memory memory{ bytes, 0 };
    // Must start zeroed: libsndfile wants format 0 when opening for reading, except for raw files.
    SF_INFO info{};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open.
    if (!file) {
        *cause = sf_strerror(nullptr);
        return false;
    }
    out->frames = info.frames;
    out->sampleRate = info.samplerate;
    out->channels = info.channels;
    out->samples.assign((size_t)(info.frames * info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(file, out->samples.data(), info.frames);
    // Trims the samples to the frames really decoded; out->frames keeps the count libsndfile gave
    // at opening.
    out->samples.resize((size_t)(got * info.channels));
    sf_close(file);
    return true;
}
