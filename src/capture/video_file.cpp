// The video file of a capture (video_file.h): container, H.264 encoder and colour conversion;
// the music is audio_track.cpp. Everything is made when the file opens and reused per frame.
#include "capture/video_file.h"

#include "capture/audio_track.h"
#include "capture/muxing.h"
#include "capture/yuv_convert.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>

// x264's speed against size. On two cores without a GPU, "superfast" keeps a 720p capture of
// the whole show faster than real time; "veryfast" makes files 40 % smaller but falls behind.
static const char *const VIDEO_PRESET = "superfast";
static const char *const VIDEO_QUALITY = "20";  // constant rate factor: visually clean, not lossless
static const int KEYFRAME_SECONDS = 2;          // players can seek to within this

struct VideoFile {
    VideoSettings settings;
    AVFormatContext *container;
    EncodedStream video;
    AVFrame *picture;  // the YUV frame handed to the encoder, reused
    AudioTrack audio;
    bool audioOpen;
    VideoTimes times;
};

static double Seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static bool OpenContainer(VideoFile *video, char *why, int whySize)
{
    const VideoSettings &s = video->settings;
    // The format comes from the final name; the file itself is written under writePath.
    const AVOutputFormat *format = av_guess_format(nullptr, s.path, nullptr);
    if (format == nullptr) format = av_guess_format("mp4", nullptr, nullptr);
    if (avformat_query_codec(format, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) != 1 ||
        avformat_query_codec(format, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1) {
        snprintf(why, (size_t)whySize, "A %s file cannot hold H.264 and AAC: name it .mp4, .mkv or .mov", format->name);
        return false;
    }
    int error = avformat_alloc_output_context2(&video->container, format, nullptr, s.writePath);
    if (error < 0) FormatAvError(why, whySize, "container", error);
    return error >= 0;
}

static bool OpenVideoEncoder(VideoFile *video, char *why, int whySize)
{
    const VideoSettings &s = video->settings;
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        snprintf(why, (size_t)whySize, "no H.264 encoder: this FFmpeg was built without libx264");
        return false;
    }
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    video->video.encoder = encoder;
    video->video.packet = av_packet_alloc();
    video->picture = av_frame_alloc();
    if (encoder == nullptr || video->video.packet == nullptr || video->picture == nullptr) {
        snprintf(why, (size_t)whySize, "out of memory");
        return false;
    }
    encoder->width = s.width;
    encoder->height = s.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{ 1, s.framesPerSecond };
    encoder->framerate = AVRational{ s.framesPerSecond, 1 };
    encoder->gop_size = s.framesPerSecond * KEYFRAME_SECONDS;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->thread_count = 0;  // x264 picks its own, its lookahead included
    if (video->container->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", VIDEO_PRESET, 0);
    av_opt_set(encoder->priv_data, "crf", VIDEO_QUALITY, 0);
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0) {
        FormatAvError(why, whySize, "H.264 encoder (libx264)", error);
        return false;
    }
    video->video.stream = avformat_new_stream(video->container, nullptr);
    if (video->video.stream == nullptr) {
        snprintf(why, (size_t)whySize, "out of memory");
        return false;
    }
    video->video.stream->time_base = encoder->time_base;
    video->video.stream->avg_frame_rate = encoder->framerate;
    error = avcodec_parameters_from_context(video->video.stream->codecpar, encoder);
    if (error < 0) {
        FormatAvError(why, whySize, "H.264 stream", error);
        return false;
    }

    AVFrame *picture = video->picture;
    picture->format = encoder->pix_fmt;
    picture->width = s.width;
    picture->height = s.height;
    error = av_frame_get_buffer(picture, 0);
    if (error < 0) {
        FormatAvError(why, whySize, "video frame", error);
        return false;
    }
    return true;
}

static bool OpenOutput(VideoFile *video, char *why, int whySize)
{
    AVFormatContext *container = video->container;
    int error = avio_open(&container->pb, video->settings.writePath, AVIO_FLAG_WRITE);
    if (error < 0) {
        FormatAvError(why, whySize, "Failed to open for writing", error);
        return false;
    }
    // The index goes to the front once the file is complete, so playback can start at once.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    error = avformat_write_header(container, &options);
    av_dict_free(&options);
    if (error < 0) FormatAvError(why, whySize, "writing the header", error);
    return error >= 0;
}

VideoFile *OpenVideoFile(const VideoSettings &settings, char *why, int whySize)
{
    VideoFile *video = new (std::nothrow) VideoFile{};
    if (video == nullptr) {
        snprintf(why, (size_t)whySize, "out of memory");
        return nullptr;
    }
    video->settings = settings;
    // x264 and the muxer report settings and statistics at the info level; stderr is for progress.
    av_log_set_level(AV_LOG_ERROR);
    const double start = (double)settings.firstFrame / settings.framesPerSecond;
    const double length = (double)settings.frameCount / settings.framesPerSecond;
    bool ok = OpenContainer(video, why, whySize) && OpenVideoEncoder(video, why, whySize);
    if (ok) {
        video->audioOpen = true;
        ok = OpenAudioTrack(&video->audio, video->container, settings.musicPath, start, length, why, whySize);
    }
    if (ok) ok = OpenOutput(video, why, whySize);
    if (!ok) {
        const bool created = video->container != nullptr && video->container->pb != nullptr;
        CloseVideoFile(video);
        if (created) remove(settings.writePath);
        return nullptr;
    }
    return video;
}

bool WriteVideoFrame(VideoFile *video, const unsigned char *rgba, long index, char *why, int whySize)
{
    const VideoSettings &s = video->settings;
    const double started = Seconds();
    AVFrame *picture = video->picture;
    int error = av_frame_make_writable(picture);
    if (error < 0) {
        FormatAvError(why, whySize, "video frame", error);
        return false;
    }
    // Full-range RGB in, BT.709 limited-range YUV out, as the stream is tagged.
    const YuvPlanes planes = { { picture->data[0], picture->data[1], picture->data[2] },
                               { picture->linesize[0], picture->linesize[1], picture->linesize[2] } };
    ConvertRgbaToYuv420(rgba, s.width, s.height, planes);
    picture->pts = index;
    const double converted = Seconds();
    if (!SendFrame(video->container, &video->video, picture, why, whySize)) return false;
    const double encoded = Seconds();
    // The music up to this frame's end, so the container can interleave the two.
    const int64_t samples = (int64_t)std::llround((double)(index + 1) * video->audio.out.encoder->sample_rate / s.framesPerSecond);
    if (!EncodeAudioUntil(&video->audio, video->container, samples, why, whySize)) return false;
    video->times.convert += converted - started;
    video->times.encodeVideo += encoded - converted;
    video->times.encodeAudio += Seconds() - encoded;
    return true;
}

bool FinishVideoFile(VideoFile *video, char *why, int whySize)
{
    AVFormatContext *container = video->container;
    if (!SendFrame(container, &video->video, nullptr, why, whySize)) return false;
    if (!FinishAudioTrack(&video->audio, container, why, whySize)) return false;
    int error = av_write_trailer(container);
    if (error >= 0 && container->pb->error < 0) error = container->pb->error;
    int closed = avio_closep(&container->pb);
    if (error >= 0) error = closed;
    if (error < 0) FormatAvError(why, whySize, "writing", error);
    return error >= 0;
}

VideoTimes GetVideoTimes(const VideoFile *video)
{
    return video->times;
}

void CloseVideoFile(VideoFile *video)
{
    if (video == nullptr) return;
    if (video->audioOpen) CloseAudioTrack(&video->audio);
    CloseEncodedStream(&video->video);
    av_frame_free(&video->picture);
    if (video->container != nullptr) {
        if (video->container->pb != nullptr) avio_closep(&video->container->pb);
        avformat_free_context(video->container);
    }
    delete video;
}
