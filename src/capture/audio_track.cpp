// The music of the video (audio_track.h): libsndfile -> libswresample -> AAC. Buffers are sized
// when the track opens; encoding only reuses them.
#include "capture/audio_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

static const int AUDIO_READ_FRAMES = 4096;      // frames a libsndfile read
static const int AUDIO_FALLBACK_RATE = 48000;   // when AAC cannot take the file's rate
static const int64_t AUDIO_BITS_PER_CHANNEL = 96000;

static bool Fail(char *why, int whySize, const char *message)
{
    snprintf(why, (size_t)whySize, "%s", message);
    return false;
}

// The file's rate when the encoder takes it, so the music is not resampled.
static int ChooseRate(const AVCodec *codec, int fileRate)
{
    if (codec->supported_samplerates == nullptr) return fileRate;
    for (const int *rate = codec->supported_samplerates; *rate != 0; rate++) {
        if (*rate == fileRate) return fileRate;
    }
    return AUDIO_FALLBACK_RATE;
}

static bool OpenMusic(AudioTrack *track, const char *musicPath, double startSeconds, int *fileRate, char *why, int whySize)
{
    SF_INFO info{};
    track->file = sf_open(musicPath, SFM_READ, &info);
    if (track->file == nullptr) {
        snprintf(why, (size_t)whySize, "[%s] Music file could not be opened: %s", musicPath, sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1) {
        snprintf(why, (size_t)whySize, "[%s] Music file has an unplayable layout", musicPath);
        return false;
    }
    track->fileChannels = info.channels;
    *fileRate = info.samplerate;
    const sf_count_t first = (sf_count_t)std::llround(startSeconds * info.samplerate);
    // A start past the file's end plays silence.
    track->fileEnded = first >= info.frames || sf_seek(track->file, first, SEEK_SET) < 0;
    track->readBuffer = new (std::nothrow) float[(size_t)AUDIO_READ_FRAMES * (size_t)info.channels];
    return track->readBuffer != nullptr || Fail(why, whySize, "out of memory");
}

static bool OpenEncoder(AudioTrack *track, AVFormatContext *container, int fileRate, char *why, int whySize)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) return Fail(why, whySize, "no AAC encoder in this FFmpeg (libavcodec's \"aac\")");
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    track->out.encoder = encoder;
    track->out.packet = av_packet_alloc();
    if (encoder == nullptr || track->out.packet == nullptr) return Fail(why, whySize, "out of memory");
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = ChooseRate(codec, fileRate);
    av_channel_layout_default(&encoder->ch_layout, track->fileChannels == 1 ? 1 : 2);
    encoder->bit_rate = AUDIO_BITS_PER_CHANNEL * encoder->ch_layout.nb_channels;
    encoder->time_base = AVRational{ 1, encoder->sample_rate };
    if (container->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0) {
        FormatAvError(why, whySize, "AAC encoder", error);
        return false;
    }
    track->out.stream = avformat_new_stream(container, nullptr);
    if (track->out.stream == nullptr) return Fail(why, whySize, "out of memory");
    track->out.stream->time_base = encoder->time_base;
    error = avcodec_parameters_from_context(track->out.stream->codecpar, encoder);
    if (error < 0) FormatAvError(why, whySize, "AAC stream", error);
    return error >= 0;
}

static bool OpenConversion(AudioTrack *track, int fileRate, char *why, int whySize)
{
    AVCodecContext *encoder = track->out.encoder;
    AVChannelLayout fileLayout{};
    av_channel_layout_default(&fileLayout, track->fileChannels);
    int error = swr_alloc_set_opts2(&track->resampler, &encoder->ch_layout, AV_SAMPLE_FMT_FLTP, encoder->sample_rate,
                                    &fileLayout, AV_SAMPLE_FMT_FLT, fileRate, 0, nullptr);
    if (error >= 0) error = swr_init(track->resampler);
    if (error < 0) {
        FormatAvError(why, whySize, "audio conversion", error);
        return false;
    }
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    track->convertedCapacity = swr_get_out_samples(track->resampler, AUDIO_READ_FRAMES) + 64;
    const int channels = encoder->ch_layout.nb_channels;
    for (int i = 0; i < channels; i++) {
        track->converted[i] = new (std::nothrow) uint8_t[(size_t)track->convertedCapacity * sizeof(float)];
        if (track->converted[i] == nullptr) return Fail(why, whySize, "out of memory");
    }
    track->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, track->convertedCapacity + frameSize);
    track->frame = av_frame_alloc();
    if (track->fifo == nullptr || track->frame == nullptr) return Fail(why, whySize, "out of memory");
    track->frame->format = AV_SAMPLE_FMT_FLTP;
    track->frame->sample_rate = encoder->sample_rate;
    track->frame->nb_samples = frameSize;
    av_channel_layout_copy(&track->frame->ch_layout, &encoder->ch_layout);
    error = av_frame_get_buffer(track->frame, 0);
    if (error < 0) FormatAvError(why, whySize, "audio frame", error);
    return error >= 0;
}

bool OpenAudioTrack(AudioTrack *track, AVFormatContext *container, const char *musicPath, double startSeconds,
                    double lengthSeconds, char *why, int whySize)
{
    *track = AudioTrack{};
    int fileRate = 0;
    if (!OpenMusic(track, musicPath, startSeconds, &fileRate, why, whySize)) return false;
    if (!OpenEncoder(track, container, fileRate, why, whySize)) return false;
    if (!OpenConversion(track, fileRate, why, whySize)) return false;
    track->totalSamples = std::llround(lengthSeconds * track->out.encoder->sample_rate);
    return true;
}

// Converts file frames (silence past its end) until the FIFO holds `wanted` samples.
static bool FillFifo(AudioTrack *track, int wanted, char *why, int whySize)
{
    while (av_audio_fifo_size(track->fifo) < wanted) {
        sf_count_t got = track->fileEnded ? 0 : sf_readf_float(track->file, track->readBuffer, AUDIO_READ_FRAMES);
        if (got <= 0) {
            track->fileEnded = true;
            std::fill_n(track->readBuffer, (size_t)AUDIO_READ_FRAMES * (size_t)track->fileChannels, 0.0f);
            got = AUDIO_READ_FRAMES;
        }
        const uint8_t *input = (const uint8_t *)track->readBuffer;
        const int converted = swr_convert(track->resampler, track->converted, track->convertedCapacity, &input, (int)got);
        if (converted < 0) {
            FormatAvError(why, whySize, "audio conversion", converted);
            return false;
        }
        if (av_audio_fifo_write(track->fifo, (void **)track->converted, converted) < converted) return Fail(why, whySize, "out of memory");
    }
    return true;
}

bool EncodeAudioUntil(AudioTrack *track, AVFormatContext *container, int64_t samples, char *why, int whySize)
{
    samples = std::min(samples, track->totalSamples);
    AVFrame *frame = track->frame;
    const int frameSize = track->out.encoder->frame_size > 0 ? track->out.encoder->frame_size : 1024;
    while (track->samplesSent < samples) {
        // The last frame may be short: the track ends exactly where the video does.
        const int count = (int)std::min((int64_t)frameSize, track->totalSamples - track->samplesSent);
        if (!FillFifo(track, count, why, whySize)) return false;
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
    return EncodeAudioUntil(track, container, track->totalSamples, why, whySize) &&
           SendFrame(container, &track->out, nullptr, why, whySize);
}

void CloseAudioTrack(AudioTrack *track)
{
    CloseEncodedStream(&track->out);
    av_frame_free(&track->frame);
    if (track->fifo != nullptr) av_audio_fifo_free(track->fifo);
    for (uint8_t *plane : track->converted) delete[] plane;
    swr_free(&track->resampler);
    delete[] track->readBuffer;
    if (track->file != nullptr) sf_close(track->file);
    *track = AudioTrack{};
}
