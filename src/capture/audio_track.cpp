// The music of the video (audio_track.h): libsndfile -> libswresample -> AAC, or libsndfile ->
// FLAC. Buffers are sized when the track opens; encoding only reuses them.
#include "capture/audio_track.h"

#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

// Feeds the music to the encoder on demand. EncodeAudioUntil asks FillFifo for one encoder frame
// of samples, and FillFifo reads blocks from the file or the made samples only while the FIFO is
// short, resampling them for AAC and passing them straight on for FLAC. Opening runs source,
// encoder, conversion in that order, because each step uses what the one before stored in the
// AudioTrack. A failed open releases nothing itself; that is CloseAudioTrack's work.
static const int AUDIO_READ_FRAMES = 4096;      // frames a libsndfile read
static const int AUDIO_FALLBACK_RATE = 48000;   // when AAC cannot take the file's rate
static const int FLAC_WIDE_BITS = 24;           // FLAC's widest samples in this FFmpeg

// The result is false in every case, so a caller can set the cause and leave in one statement, or
// chain the call after a check with ||.
static bool Fail(char *why, int whySize, const char *message)
{
    snprintf(why, (size_t)whySize, "%s", message);
    return false;
}

// The file's rate when the encoder takes it, so the music is not resampled.
static int ChooseRate(const AVCodec *codec, int fileRate)
{
    // A null list means the encoder names no limits; otherwise the list ends with a 0.
    if (codec->supported_samplerates == nullptr) return fileRate;
    for (const int *rate = codec->supported_samplerates; *rate != 0; rate++) {
        if (*rate == fileRate) return fileRate;
    }
    // For AAC the resampler bridges the two rates; for FLAC, OpenEncoder turns the difference into
    // a refusal.
    return AUDIO_FALLBACK_RATE;
}

// The made samples as a 16-bit file of their rate and channels.
static bool OpenMade(AudioTrack *track, MusicSamples made, double startSeconds, int *fileRate, char *why, int whySize)
{
    // A non-null samples pointer is what later sends ReadMusic to ReadMade. The samples are
    // borrowed: CloseAudioTrack does not free them.
    track->made = made;
    track->fileChannels = (int)made.channels;
    // Makes UsesShortSamples true, so FLAC is opened for the same 16-bit samples that ReadMade
    // copies.
    track->fileBits = 16;
    *fileRate = (int)made.sampleRate;
    // Counts frames, not single samples: 2.5 s at 44100 Hz is frame 110250, whatever the number of
    // channels.
    track->madeAt = std::llround(startSeconds * made.sampleRate);
    track->fileEnded = track->madeAt >= (int64_t)made.frameCount;
    // Four bytes hold the widest sample read, a float or a 32-bit integer; 16-bit reads fill half.
    // A stereo block takes 4096 * 2 * 4 = 32768 bytes.
    track->readBuffer = new (std::nothrow) uint8_t[(size_t)AUDIO_READ_FRAMES * (size_t)made.channels * 4];
    return track->readBuffer != nullptr || Fail(why, whySize, "out of memory");
}

static bool OpenMusic(AudioTrack *track, const char *musicPath, double startSeconds, int *fileRate, char *why, int whySize)
{
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    track->file = sf_open(musicPath, SFM_READ, &info);
    if (track->file == nullptr) {
        // With no handle to ask, a null one makes libsndfile report why the last open failed.
        snprintf(why, (size_t)whySize, "[%s] Music file could not be opened: %s", musicPath, sf_strerror(nullptr));
        return false;
    }
    // Checked before the channel count sizes a buffer and the rate places the start. The file
    // stays open on this failure, until CloseAudioTrack.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1) {
        snprintf(why, (size_t)whySize, "[%s] Music file has an unplayable layout", musicPath);
        return false;
    }
    track->fileChannels = info.channels;
    *fileRate = info.samplerate;
    // The mask drops the container type (WAV, FLAC and so on) and leaves how the samples are
    // stored.
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: track->fileBits = 8; break;
    case SF_FORMAT_PCM_24: track->fileBits = 24; break;
    case SF_FORMAT_PCM_32: track->fileBits = 32; break;
    case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: track->fileBits = 0; break;
    default: track->fileBits = 16; break;  // 16-bit PCM, and what the companded and ADPCM forms decode to
    }
    const sf_count_t first = (sf_count_t)std::llround(startSeconds * info.samplerate);
    // A start past the file's end plays silence.
    track->fileEnded = first >= info.frames || sf_seek(track->file, first, SEEK_SET) < 0;
    track->readBuffer = new (std::nothrow) uint8_t[(size_t)AUDIO_READ_FRAMES * (size_t)info.channels * 4];
    return track->readBuffer != nullptr || Fail(why, whySize, "out of memory");
}

// FLAC takes the file's integer samples as they are: 16 bits, or 24 held in 32, left-aligned as
// libsndfile reads them and FLAC expects them.
static bool UsesShortSamples(const AudioTrack *track)
{
    // 8-bit files count too, since 16 bits hold their samples in full. Floating point (0), 24 and
    // 32 bits take the wide path. The encoder's format and the read call both depend on this
    // answer, so they must keep using the same test.
    return track->fileBits == 8 || track->fileBits == 16;
}

static bool OpenEncoder(AudioTrack *track, AVFormatContext *container, int fileRate, AudioCoding coding, char *why, int whySize)
{
    const char *name = coding.flac ? "flac" : "aac";
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        snprintf(why, (size_t)whySize, "no %s encoder in this FFmpeg (libavcodec's \"%s\")", coding.flac ? "FLAC" : "AAC", name);
        return false;
    }
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    // Stored before the checks, so that CloseAudioTrack finds it if a later step fails.
    track->out.encoder = encoder;
    track->out.packet = av_packet_alloc();
    if (encoder == nullptr || track->out.packet == nullptr) return Fail(why, whySize, "out of memory");
    encoder->sample_rate = ChooseRate(codec, fileRate);
    if (coding.flac) {
        // FLAC has no resampling step, so another rate would play the music at the wrong speed.
        if (encoder->sample_rate != fileRate) {
            snprintf(why, (size_t)whySize, "the FLAC encoder cannot take song.wav's rate of %d Hz", fileRate);
            return false;
        }
        encoder->sample_fmt = UsesShortSamples(track) ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
        encoder->bits_per_raw_sample = UsesShortSamples(track) ? 16 : FLAC_WIDE_BITS;
        av_channel_layout_default(&encoder->ch_layout, track->fileChannels);
        // Only a warning: the capture goes on with the narrower samples.
        if (track->fileBits == 0 || track->fileBits > FLAC_WIDE_BITS) {
            TraceLog(LOG_WARNING, "CAPTURE: song.wav holds %s samples: FLAC keeps %d bits of each",
                     track->fileBits == 0 ? "floating-point" : "32-bit", FLAC_WIDE_BITS);
        }
    } else {
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        // Mono stays mono; everything else becomes stereo, so a six-channel file is mixed down by
        // the resampler.
        av_channel_layout_default(&encoder->ch_layout, track->fileChannels == 1 ? 1 : 2);
        // The encoder wants the total: 96000 a channel makes 192000 for stereo.
        encoder->bit_rate = coding.bitsPerChannel * encoder->ch_layout.nb_channels;
    }
    // One tick is one sample, which lets EncodeAudioUntil use its sample count as the timestamp.
    encoder->time_base = AVRational{ 1, encoder->sample_rate };
    // Containers such as MP4 keep the codec's setup data in their own header. The encoder must
    // know this before it is opened.
    if (container->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0) {
        FormatAvError(why, whySize, coding.flac ? "FLAC encoder" : "AAC encoder", error);
        return false;
    }
    track->out.stream = avformat_new_stream(container, nullptr);
    if (track->out.stream == nullptr) return Fail(why, whySize, "out of memory");
    track->out.stream->time_base = encoder->time_base;
    // Must follow avcodec_open2, which fills in the setup data and frame size copied here.
    error = avcodec_parameters_from_context(track->out.stream->codecpar, encoder);
    if (error < 0) FormatAvError(why, whySize, "audio stream", error);
    return error >= 0;
}

static bool OpenConversion(AudioTrack *track, int fileRate, char *why, int whySize)
{
    AVCodecContext *encoder = track->out.encoder;
    // An encoder that takes frames of any size reports 0. EncodeAudioUntil repeats this choice,
    // and the two must agree because the frame's buffer is sized here.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const int channels = encoder->ch_layout.nb_channels;
    if (track->flac) {
        track->convertedCapacity = AUDIO_READ_FRAMES;
    } else {
        AVChannelLayout fileLayout{};
        av_channel_layout_default(&fileLayout, track->fileChannels);
        // Takes interleaved floats, the form ReadMusic delivers when the track is not FLAC, and
        // gives one plane a channel.
        int error = swr_alloc_set_opts2(&track->resampler, &encoder->ch_layout, AV_SAMPLE_FMT_FLTP, encoder->sample_rate,
                                        &fileLayout, AV_SAMPLE_FMT_FLT, fileRate, 0, nullptr);
        if (error >= 0) error = swr_init(track->resampler);
        if (error < 0) {
            FormatAvError(why, whySize, "audio conversion", error);
            return false;
        }
        // An upper bound for one full block at the new rate, counting samples the resampler still
        // holds from earlier blocks.
        track->convertedCapacity = swr_get_out_samples(track->resampler, AUDIO_READ_FRAMES) + 64;
        // At most two planes, as OpenEncoder limits AAC to stereo; converted has room for no more.
        for (int i = 0; i < channels; i++) {
            track->converted[i] = new (std::nothrow) uint8_t[(size_t)track->convertedCapacity * sizeof(float)];
            if (track->converted[i] == nullptr) return Fail(why, whySize, "out of memory");
        }
    }
    // FillFifo writes only while less than one frame is waiting, so a frame plus a block is
    // enough. With 1024-sample frames, at most 1023 are left when the next block arrives.
    track->fifo = av_audio_fifo_alloc(encoder->sample_fmt, channels, track->convertedCapacity + frameSize);
    track->frame = av_frame_alloc();
    if (track->fifo == nullptr || track->frame == nullptr) return Fail(why, whySize, "out of memory");
    track->frame->format = encoder->sample_fmt;
    track->frame->sample_rate = encoder->sample_rate;
    track->frame->nb_samples = frameSize;
    av_channel_layout_copy(&track->frame->ch_layout, &encoder->ch_layout);
    // Needs the format, sample count and layout set above to know how much to allocate.
    int error = av_frame_get_buffer(track->frame, 0);
    if (error < 0) FormatAvError(why, whySize, "audio frame", error);
    return error >= 0;
}

bool OpenAudioTrack(AudioTrack *track, AVFormatContext *container, const char *musicPath, MusicSamples made, double startSeconds,
                    double lengthSeconds, AudioCoding coding, char *why, int whySize)
{
    *track = AudioTrack{};
    track->flac = coding.flac;
    int fileRate = 0;
    // Made samples win over musicPath, which is then not opened.
    const bool opened = made.samples ? OpenMade(track, made, startSeconds, &fileRate, why, whySize)
                                     : OpenMusic(track, musicPath, startSeconds, &fileRate, why, whySize);
    if (!opened) return false;
    if (!OpenEncoder(track, container, fileRate, coding, why, whySize)) return false;
    if (!OpenConversion(track, fileRate, why, whySize)) return false;
    // Counted at the encoder's rate, not the file's, so OpenEncoder must have chosen it: 10 s at
    // 48000 Hz is 480000 samples.
    track->totalSamples = std::llround(lengthSeconds * track->out.encoder->sample_rate);
    return true;
}

// Reads up to AUDIO_READ_FRAMES frames into readBuffer as the encoder wants them: float for the
// resampler, integers for FLAC.
static sf_count_t ReadMade(AudioTrack *track)
{
    const MusicSamples &made = track->made;
    // The last block is short: with 10000 frames and madeAt at 8192, 1808 remain. The next call
    // gets 0, which FillFifo takes as the end.
    const int64_t count = std::min((int64_t)AUDIO_READ_FRAMES, (int64_t)made.frameCount - track->madeAt);
    if (count <= 0) return 0;
    // The capture runs far behind a synthesis that makes the whole track in about a second.
    while ((int64_t)made.framesMade(made.maker) < track->madeAt + count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const short *from = made.samples + track->madeAt * made.channels;
    const size_t samples = (size_t)count * made.channels;
    if (track->flac) {
        memcpy(track->readBuffer, from, samples * sizeof(short));
    } else {
        float *out = (float *)(void *)track->readBuffer;
        for (size_t i = 0; i < samples; i++) out[i] = MusicSampleToFloat(from[i]);
    }
    track->madeAt += count;
    return (sf_count_t)count;
}

static sf_count_t ReadMusic(AudioTrack *track)
{
    // Tested first, so that once the end is reached, or the start lay past it, the source is not
    // read again.
    if (track->fileEnded) return 0;
    if (track->made.samples) return ReadMade(track);
    if (!track->flac) return sf_readf_float(track->file, (float *)(void *)track->readBuffer, AUDIO_READ_FRAMES);
    if (UsesShortSamples(track)) return sf_readf_short(track->file, (short *)(void *)track->readBuffer, AUDIO_READ_FRAMES);
    return sf_readf_int(track->file, (int *)(void *)track->readBuffer, AUDIO_READ_FRAMES);
}

// Converts file frames (silence past its end) until the FIFO holds `wanted` samples.
static bool FillFifo(AudioTrack *track, int wanted, char *why, int whySize)
{
    // One block may not be enough: the resampler can hold samples back, and a lower output rate
    // yields fewer than were read.
    while (av_audio_fifo_size(track->fifo) < wanted) {
        sf_count_t got = ReadMusic(track);
        // A read error is handled like the end. A short block is still used as it is; only the
        // next, empty read starts the silence.
        if (got <= 0) {
            // Zero bytes are silence in float and integer samples alike.
            track->fileEnded = true;
            memset(track->readBuffer, 0, (size_t)AUDIO_READ_FRAMES * (size_t)track->fileChannels * 4);
            // The silence passes through the resampler as well, which pushes out the last music
            // samples it was holding.
            got = AUDIO_READ_FRAMES;
        }
        void *input[1] = { track->readBuffer };
        int converted = (int)got;
        if (!track->flac) {
            const uint8_t *samples = track->readBuffer;
            converted = swr_convert(track->resampler, track->converted, track->convertedCapacity, &samples, (int)got);
            if (converted < 0) {
                FormatAvError(why, whySize, "audio conversion", converted);
                return false;
            }
        }
        // FLAC's samples are interleaved and count as a single plane; AAC's planar floats need one
        // pointer a channel.
        void **planes = track->flac ? input : (void **)track->converted;
        if (av_audio_fifo_write(track->fifo, planes, converted) < converted) return Fail(why, whySize, "out of memory");
    }
    return true;
}

bool EncodeAudioUntil(AudioTrack *track, AVFormatContext *container, int64_t samples, char *why, int whySize)
{
    // Requests past the end are cut to it, so they add no samples beyond the video's length.
    samples = std::min(samples, track->totalSamples);
    AVFrame *frame = track->frame;
    const int frameSize = track->out.encoder->frame_size > 0 ? track->out.encoder->frame_size : 1024;
    // Sends whole frames, so it may run ahead: with 1024-sample frames a request for 1500 sends
    // 2048, and a later one for 2000 sends nothing.
    while (track->samplesSent < samples) {
        // The last frame may be short: the track ends exactly where the video does.
        const int count = (int)std::min((int64_t)frameSize, track->totalSamples - track->samplesSent);
        if (!FillFifo(track, count, why, whySize)) return false;
        // The encoder may still hold the buffer of the frame sent before; in that case this gives
        // the frame a new one instead of overwriting it.
        int error = av_frame_make_writable(frame);
        if (error < 0) {
            FormatAvError(why, whySize, "audio frame", error);
            return false;
        }
        frame->nb_samples = count;
        av_audio_fifo_read(track->fifo, (void **)frame->data, count);
        frame->pts = track->samplesSent;
        if (!SendFrame(container, &track->out, frame, why, whySize)) return false;
        track->samplesSent += count;
    }
    return true;
}

bool FinishAudioTrack(AudioTrack *track, AVFormatContext *container, char *why, int whySize)
{
    // The null frame tells the encoder that no more will come, so it must follow the last real
    // one. It is skipped when encoding fails, which keeps the first cause in why.
    return EncodeAudioUntil(track, container, track->totalSamples, why, whySize) &&
           SendFrame(container, &track->out, nullptr, why, whySize);
}

void CloseAudioTrack(AudioTrack *track)
{
    // Also serves a track whose opening stopped halfway: the fields not reached are still null
    // from the reset in OpenAudioTrack.
    CloseEncodedStream(&track->out);
    av_frame_free(&track->frame);
    if (track->fifo != nullptr) av_audio_fifo_free(track->fifo);
    for (uint8_t *plane : track->converted) delete[] plane;
    swr_free(&track->resampler);
    delete[] track->readBuffer;
    if (track->file != nullptr) sf_close(track->file);
    *track = AudioTrack{};
}
