// Decoding a video file the program wrote, with FFmpeg: its frames (those asked for kept as RGBA)
// and its first audio channel.
#pragma once

#include "program_run.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <vector>

// What a video file holds, decoded: its video frames (those asked for kept as RGBA) and its
// first audio channel.
struct Decoded {
    int width = 0, height = 0, frames = 0;
    AVRational frameRate{ 0, 1 };
    double videoSeconds = 0.0, audioSeconds = 0.0;  // the streams' durations
    int sampleRate = 0, channels = 0;
    std::vector<float> left;
    std::vector<Image> kept;
};

inline Image ToRgba(const AVFrame *frame)
{
    Image image;
    image.width = frame->width;
    image.height = frame->height;
    image.rgba.resize((size_t)frame->width * (size_t)frame->height * 4);
    SwsContext *converter = sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format, frame->width, frame->height,
                                           AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(converter, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    uint8_t *planes[1] = { image.rgba.data() };
    int strides[1] = { frame->width * 4 };
    sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(converter);
    return image;
}

inline void Collect(Decoded *out, const AVFrame *frame, bool video, const std::vector<int> &keep)
{
    if (video) {
        for (int index : keep) {
            if (index == out->frames) out->kept.push_back(ToRgba(frame));
        }
        out->frames++;
        return;
    }
    const float *left = (const float *)frame->data[0];  // AAC decodes to planar float
    out->left.insert(out->left.end(), left, left + frame->nb_samples);
}

inline Decoded Decode(const fs::path &path, const std::vector<int> &keep)
{
    Decoded out;
    AVFormatContext *container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(container, nullptr);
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
        } else {
            out.audioSeconds = seconds;
            out.sampleRate = parameters->sample_rate;
            out.channels = parameters->ch_layout.nb_channels;
        }
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&](unsigned stream) {
        bool video = decoders[stream]->codec_type == AVMEDIA_TYPE_VIDEO;
        while (avcodec_receive_frame(decoders[stream], frame) == 0) Collect(&out, frame, video, keep);
    };
    while (av_read_frame(container, packet) == 0) {
        unsigned stream = (unsigned)packet->stream_index;
        if (stream < 8 && avcodec_send_packet(decoders[stream], packet) == 0) drain(stream);
        av_packet_unref(packet);
    }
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
