// The program's own WAV reader, for platforms without libsndfile: RIFF/WAVE holding PCM (8-bit
// unsigned, 16, 24, 32-bit) or IEEE float (32, 64-bit), plainly or as WAVE_FORMAT_EXTENSIBLE,
// decoded to floats on libsndfile's scale so that a file reads the same everywhere. It reads
// through a byte source of the caller's; no system calls of its own.
#pragma once

#include <cstdint>

struct WavSource {
    void *user;
    // Up to `count` bytes at `offset` into buffer; how many it read (fewer at the end), -1 on error.
    int64_t (*readAt)(void *user, void *buffer, int64_t count, int64_t offset);
    int64_t size;  // the file's bytes
};

enum WavEncoding { WAV_PCM_U8 = 0, WAV_PCM_16, WAV_PCM_24, WAV_PCM_32, WAV_FLOAT_32, WAV_FLOAT_64 };

constexpr int WAV_READ_FRAMES = 512;     // frames read from the source at once
constexpr int WAV_MAX_FRAME_BYTES = 64;  // 8 channels of 64-bit float

struct WavReader {
    WavSource source;
    WavEncoding encoding;
    int channels;
    int sampleRate;
    int frameBytes;
    int64_t dataOffset;
    int64_t frames;    // whole frames in the data there is: the claimed size or the file's end
    int64_t position;  // the next frame to read
    unsigned char bytes[WAV_READ_FRAMES * WAV_MAX_FRAME_BYTES];
};

// Reads and checks the header; false with the cause (libsndfile's words where it refuses the
// same) in `cause`. Channel counts and rates outside the music limits are refused here too.
bool OpenWavReader(WavReader *reader, WavSource source, char *cause, int causeSize);
// Up to `frames` frames as interleaved floats; fewer at the end, 0 past it or on a read error.
int64_t ReadWavFrames(WavReader *reader, float *out, int64_t frames);
// False for a frame outside 0..frames.
bool SeekWavReader(WavReader *reader, int64_t frame);
