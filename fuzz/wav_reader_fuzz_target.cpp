// Fuzz target for the program's own WAV reader (the Windows build's), held against libsndfile
// with the same header checks around both. What the reader takes lies within the file; where
// Linux takes it too, it is the same rate and channels; and the sound it found, written again as
// a plain WAV, decodes in libsndfile to the same floats, bit for bit. Which chunks of a broken
// chunk list count is not compared: libsndfile resynchronises through some and refuses malformed
// metadata chunks, which the reader skips. The well-formed files are compared whole in
// tests/audio/wav_reader_test.cpp. Built for libFuzzer
// (QUILLON_FUZZ=ON) or linked with replay_main.cpp to run saved inputs.
#include "platform/audio/audio_internal.h"
#include "platform/audio/wav_reader.h"

#include <sndfile.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int memoryFile = -1;
static char path[64];
static WavReader reader;
static const int64_t MAX_COMPARED = 1 << 16;  // frames: enough to cross every read boundary

static void Require(bool holds, const char *promise)
{
    if (holds) return;
    fprintf(stderr, "wav reader fuzz: broken: %s\n", promise);
    abort();
}

struct Bytes {
    const uint8_t *data;
    int64_t size;
};

static int64_t ReadBytes(void *user, void *buffer, int64_t count, int64_t offset)
{
    const Bytes *bytes = (const Bytes *)user;
    if (offset < 0 || offset >= bytes->size) return 0;
    const int64_t n = count < bytes->size - offset ? count : bytes->size - offset;
    memcpy(buffer, bytes->data + offset, (size_t)n);
    return n;
}

// What the Windows build concludes: the shared header checks, then the reader.
static bool OursTakes(const Bytes &bytes, char *cause, size_t causeSize)
{
    char why[128] = "";
    MusicDecoder *raw = OpenMusicDecoder(path, why, (int)sizeof why);
    Require(raw != nullptr, "the memory file opens");
    const WavHeader header = PeekWavHeader(raw, bytes.size);
    CloseMusicDecoder(raw);
    cause[0] = '\0';
    if (header.hasFmt) FormatCause(header.channels, header.sampleRate, cause, causeSize);
    if (cause[0]) return false;
    if (!OpenWavReader(&reader, WavSource{ (void *)&bytes, ReadBytes, bytes.size }, cause, (int)causeSize)) return false;
    if (reader.frames < 1) snprintf(cause, causeSize, "no audio frames");
    else if (reader.frames > (int64_t)UINT_MAX) snprintf(cause, causeSize, "too long");
    return cause[0] == '\0';
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout)) return 0;
    memoryFile = memfd_create("song.wav", MFD_CLOEXEC);
    snprintf(path, sizeof path, "/proc/self/fd/%d", memoryFile);
    return 0;
}

// The sound the reader found as a plain WAV: its fmt fields and its data bytes, nothing else.
static const std::vector<uint8_t> &PlainWav(const Bytes &bytes)
{
    static std::vector<uint8_t> wav;
    static const uint16_t TAGS[] = { 1, 1, 1, 1, 3, 3 };  // by WavEncoding
    const uint32_t dataBytes = (uint32_t)(reader.frames * reader.frameBytes);
    const uint16_t bits = (uint16_t)(8 * reader.frameBytes / reader.channels);
    wav.clear();
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; i++) wav.push_back((uint8_t)(value >> (8 * i)));
    };
    auto text = [&](const char *id) {
        for (int i = 0; i < 4; i++) wav.push_back((uint8_t)id[i]);
    };
    text("RIFF");
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(TAGS[reader.encoding], 2);
    put((uint32_t)reader.channels, 2);
    put((uint32_t)reader.sampleRate, 4);
    put((uint32_t)reader.sampleRate * (uint32_t)reader.frameBytes, 4);
    put((uint32_t)reader.frameBytes, 2);
    put(bits, 2);
    text("data");
    put(dataBytes, 4);
    wav.insert(wav.end(), bytes.data + reader.dataOffset, bytes.data + reader.dataOffset + dataBytes);
    return wav;
}

// Our reading of the sound against libsndfile's of `path`, frame for frame.
static void SameAsLibsndfile(void)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path, SFM_READ, &info);
    Require(file != nullptr, "libsndfile reads the plain WAV");
    Require(reader.frames == (int64_t)info.frames && reader.sampleRate == info.samplerate &&
                reader.channels == info.channels,
            "libsndfile reads the plain WAV's format alike");
    const int64_t frames = reader.frames < MAX_COMPARED ? reader.frames : MAX_COMPARED;
    static std::vector<float> ours, theirs;
    ours.assign((size_t)(frames * reader.channels), 0.0f);
    theirs.assign(ours.size(), 0.0f);
    const int64_t oursGot = ReadWavFrames(&reader, ours.data(), frames);
    const int64_t theirsGot = (int64_t)sf_readf_float(file, theirs.data(), frames);
    sf_close(file);
    Require(oursGot == frames && theirsGot == frames, "every frame there is read");
    Require(memcmp(ours.data(), theirs.data(), ours.size() * sizeof(float)) == 0, "the floats libsndfile reads");
}

static bool Write(const uint8_t *data, size_t size)
{
    return ftruncate(memoryFile, 0) == 0 && pwrite(memoryFile, data, size, 0) == (ssize_t)size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Require(memoryFile >= 0, "a memory file to write the input to");
    if (!Write(data, size)) return 0;
    const Bytes bytes{ data, (int64_t)size };

    char why[256] = "";
    const bool linuxTakes = CheckMusicFile(path, why, (int)sizeof why);
    char cause[128];
    if (!OursTakes(bytes, cause, sizeof cause)) {
        Require(cause[0] != '\0', "a cause for a refusal");
        return 0;
    }
    Require(reader.dataOffset + reader.frames * reader.frameBytes <= bytes.size, "frames within the file");
    if (linuxTakes) {
        SF_INFO info{};
        SNDFILE *file = sf_open(path, SFM_READ, &info);
        Require(file != nullptr, "libsndfile opens what CheckMusicFile took");
        sf_close(file);
        Require(reader.sampleRate == info.samplerate && reader.channels == info.channels, "the format Linux reads");
    }
    const std::vector<uint8_t> &plain = PlainWav(bytes);
    if (!Write(plain.data(), plain.size())) return 0;
    SameAsLibsndfile();
    return 0;
}
