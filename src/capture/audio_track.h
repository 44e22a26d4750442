// Internal to capture: the music of the video. The music file is read with libsndfile from the first
// frame's show time; past the end of the file it is silence. As AAC it is converted by
// libswresample (to planar float, the encoder's rate, mono or stereo); as FLAC its integer
// samples go to the encoder untouched, at the file's rate and channels. Sample n of the track
// has the show time of the first frame plus n / rate, so it matches the video to the sample.
#pragma once

#include "capture/muxing.h"
#include "platform/platform.h"

#include <sndfile.h>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <cstdint>

// How the music is coded.
struct AudioCoding {
    bool flac;                  // else AAC
    int64_t bitsPerChannel;     // AAC's rate
};

struct AudioTrack {
    EncodedStream out;
    SNDFILE *file;
    MusicSamples made;          // or samples made as they are read (their samples set)
    int64_t madeAt;             // the next made frame to read
    int fileChannels;
    int fileBits;               // of an integer file's samples; 0 for floating point
    bool fileEnded;
    bool flac;
    SwrContext *resampler;      // AAC only
    uint8_t *readBuffer;        // AUDIO_READ_FRAMES interleaved frames from the file, 4 bytes a sample
    uint8_t *converted[2];      // planar output of the resampler, convertedCapacity samples a plane
    int convertedCapacity;
    AVAudioFifo *fifo;          // converted samples waiting for a full encoder frame
    AVFrame *frame;             // one encoder frame, reused
    int64_t totalSamples;       // the whole track, exactly as long as the video
    int64_t samplesSent;        // handed to the encoder so far
};

// Opens musicPath (or made, when its samples are set, waiting for each frame to be made) at
// startSeconds and adds a stream of lengthSeconds to the container. False with the cause in why;
// FLAC fails rather than resample.
bool OpenAudioTrack(AudioTrack *track, AVFormatContext *container, const char *musicPath, MusicSamples made, double startSeconds,
                    double lengthSeconds, AudioCoding coding, char *why, int whySize);
// Encodes the track up to sample `samples` (at least; whole encoder frames), then writes.
bool EncodeAudioUntil(AudioTrack *track, AVFormatContext *container, int64_t samples, char *why, int whySize);
// Encodes the rest of the track and drains the encoder.
bool FinishAudioTrack(AudioTrack *track, AVFormatContext *container, char *why, int whySize);
void CloseAudioTrack(AudioTrack *track);
