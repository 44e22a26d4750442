// Decoding a video file the program wrote, with FFmpeg: its frames (those asked for kept as RGBA)
// and its audio.
#pragma once

#include "program_run.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <vector>

// What a video file holds, decoded: its video frames (those asked for kept as RGBA) and its
// audio, float (AAC) as its first two channels, integer (FLAC) as all of it.
struct Decoded {
    // frames counts each picture decoded, kept or not, so while decoding runs it is also the
    // zero-based index of the next one.
    int width = 0, height = 0, frames = 0;
    AVRational frameRate{ 0, 1 };
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    int profile = 0;
    // Taken from the container's stream headers, not by counting decoded frames or samples.
    double videoSeconds = 0.0, audioSeconds = 0.0;  // the streams' durations
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    std::vector<float> left;       // planar float audio: the first channel
    std::vector<float> right;      // ... and the second, where there is one
    std::vector<int32_t> samples;  // integer audio, interleaved, left-aligned in 32 bits as libsndfile reads it
    // In the order the decoder delivers them, whatever the order of the indices asked for; an
    // index listed twice gives two copies.
    std::vector<Image> kept;
};

// How pictures become RGBA: smoothly, as a player shows them, or exactly, for comparisons to
// the bit: planar GBR (RGB H.264) byte for byte and YUV without interpolation or dither.
enum class ToRgbaBy { SMOOTHING, EXACT };

// The result has the frame's own size, four bytes a pixel without row padding. Planar GBR is
// copied the same way for either value of by; other formats go through swscale.
inline Image ToRgba(const AVFrame *frame, ToRgbaBy by)
{
    Image image;
    image.width = frame->width;
    image.height = frame->height;
    // Alpha starts opaque here because the GBR branch below writes only the three colour bytes of
    // each pixel.
    image.rgba.assign((size_t)frame->width * (size_t)frame->height * 4, 255);
    // The planes come in the order green, blue, red, so red is data[2]. Rows are stepped by
    // linesize, which can exceed the width because of padding.
    if (frame->format == AV_PIX_FMT_GBRP) {
        for (int y = 0; y < frame->height; y++) {
            for (int x = 0; x < frame->width; x++) {
                unsigned char *p = &image.rgba[((size_t)y * (size_t)frame->width + (size_t)x) * 4];
                p[0] = frame->data[2][(size_t)y * (size_t)frame->linesize[2] + (size_t)x];
                p[1] = frame->data[0][(size_t)y * (size_t)frame->linesize[0] + (size_t)x];
                p[2] = frame->data[1][(size_t)y * (size_t)frame->linesize[1] + (size_t)x];
            }
        }
        return image;
    }
    const int flags = (by == ToRgbaBy::EXACT) ? SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT : SWS_BILINEAR;
    SwsContext *converter = sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format, frame->width, frame->height,
                                           AV_PIX_FMT_RGBA, flags, nullptr, nullptr, nullptr);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // YUV is read as BT.709 in limited range (the 0) and written as full-range RGB (the 1); left
    // alone, swscale would assume BT.601 and shift the colours. Brightness stays 0, and 1 << 16 is
    // 1.0 in 16.16 fixed point for contrast and saturation.
    sws_setColorspaceDetails(converter, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    uint8_t *planes[1] = { image.rgba.data() };
    int strides[1] = { frame->width * 4 };
    sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(converter);
    return image;
}

inline void Collect(Decoded *out, const AVFrame *frame, bool video, const std::vector<int> &keep, ToRgbaBy by)
{
    if (video) {
        for (int index : keep) {
            // Compared before the count goes up, so index 0 is the first picture. Pictures not
            // asked for are counted without the cost of a conversion.
            if (index == out->frames) out->kept.push_back(ToRgba(frame, by));
        }
        out->frames++;
        return;
    }
    // Planar float has one plane per channel; channels after the second are dropped.
    if (frame->format == AV_SAMPLE_FMT_FLTP) {
        const float *left = (const float *)frame->data[0];
        out->left.insert(out->left.end(), left, left + frame->nb_samples);
        if (frame->ch_layout.nb_channels > 1) {
            const float *right = (const float *)frame->data[1];
            out->right.insert(out->right.end(), right, right + frame->nb_samples);
        }
        return;
    }
    // Interleaved samples all lie in data[0]: 1024 stereo samples make 2048 values. Decode sets
    // channels before the first packet is sent.
    const size_t count = (size_t)frame->nb_samples * (size_t)out->channels;
    for (size_t i = 0; i < count; i++) {
        // Times 65536 moves a 16-bit sample to the top half: 1 becomes 65536, and -32768 becomes
        // -2147483648, which still fits.
        if (frame->format == AV_SAMPLE_FMT_S16) out->samples.push_back((int32_t)((const int16_t *)frame->data[0])[i] * 65536);
        if (frame->format == AV_SAMPLE_FMT_S32) out->samples.push_back(((const int32_t *)frame->data[0])[i]);
    }
}

// A file that cannot be opened gives the default Decoded, with sampleRate and frames 0, which
// callers can test for.
inline Decoded Decode(const fs::path &path, const std::vector<int> &keep, ToRgbaBy by = ToRgbaBy::SMOOTHING)
{
    Decoded out;
    AVFormatContext *container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(container, nullptr);
    // Indexed by stream number; packets of streams from the ninth on are skipped.
    AVCodecContext *decoders[8] = {};
    for (unsigned i = 0; i < container->nb_streams && i < 8; i++) {
        const AVCodecParameters *parameters = container->streams[i]->codecpar;
        decoders[i] = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
        avcodec_parameters_to_context(decoders[i], parameters);
        avcodec_open2(decoders[i], nullptr, nullptr);
        const AVStream *stream = container->streams[i];
        const double seconds = (double)stream->duration * av_q2d(stream->time_base);
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.videoSeconds = seconds;
            out.width = parameters->width;
            out.height = parameters->height;
            out.frameRate = container->streams[i]->avg_frame_rate;
            out.pixelFormat = (AVPixelFormat)parameters->format;
            out.profile = parameters->profile;
        } else {
            out.audioSeconds = seconds;
            out.audioCodec = parameters->codec_id;
            out.sampleRate = parameters->sample_rate;
            out.channels = parameters->ch_layout.nb_channels;
        }
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // One packet can yield no frame or several, so this reads until the decoder has none ready.
    // The single frame is reused, hence Collect copies what it needs.
    auto drain = [&](unsigned stream) {
        bool video = decoders[stream]->codec_type == AVMEDIA_TYPE_VIDEO;
        while (avcodec_receive_frame(decoders[stream], frame) == 0) Collect(&out, frame, video, keep, by);
    };
    while (av_read_frame(container, packet) == 0) {
        unsigned stream = (unsigned)packet->stream_index;
        if (stream < 8 && avcodec_send_packet(decoders[stream], packet) == 0) drain(stream);
        av_packet_unref(packet);
    }
    // A null packet marks the end of the stream and makes the decoder release frames it still
    // holds for reordering; without it the last pictures would be missing from the count.
    for (unsigned i = 0; i < container->nb_streams && i < 8; i++) {
        avcodec_send_packet(decoders[i], nullptr);
        drain(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&container);
    return out;
}
