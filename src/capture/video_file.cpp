// The video file of a capture (video_file.h): container, H.264 encoder and colour conversion;
// the music is audio_track.cpp. Everything is made when the file opens and reused per frame.
#include "capture/video_file.h"

#include "capture/audio_track.h"
#include "capture/cpu_times.h"
#include "capture/muxing.h"
#include "capture/yuv_convert.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

static const int KEYFRAME_SECONDS = 2;  // players can seek to within this
static const int64_t AAC_SHARE_BITS_PER_CHANNEL = 96000;
static const int64_t AAC_MASTER_BITS_PER_CHANNEL = 160000;

// What each quality writes.
struct QualityCodecs {
    const char *name;          // as --quality spells it
    const char *encoder;       // libavcodec's name
    AVPixelFormat pixelFormat;
    const char *rateOption;    // x264's rate control and its value
    const char *rateValue;
    const char *tune;          // x264's tuning, or null
    const char *preset;        // x264's speed against size
    const char *description;   // for the closing report
};

// Presets: on two cores without a GPU, "superfast" keeps share's 720p capture of the whole show
// faster than real time ("veryfast" makes files 40 % smaller but falls behind). master and
// lossless spend several times the bits, and x264's time grows with them: "superfast" cost them
// 1.1 to 1.45 times share's CPU a 1080p frame, too close to the 60 frames a second they must
// keep, where "ultrafast" costs 0.8 to 0.93 times share's, for files 25 to 65 % larger.

static const QualityCodecs QUALITY_CODECS[] = {
    // Half the colour resolution: visually clean and playable everywhere, but the one-pixel
    // coloured lines of the show lose most of their colour.
    { "share", "libx264", AV_PIX_FMT_YUV420P, "crf", "20", nullptr, "superfast", "H.264 4:2:0 CRF 20" },
    // Full colour resolution, tuned for fidelity rather than the eye: x264's psychovisual
    // tuning spends bits on texture and lets the tunnel's moving cubes fall to 42 dB even at CRF
    // 10. Without it, CRF 10 keeps every measured frame at 48 dB or more against --shot, in RGB.
    { "master", "libx264", AV_PIX_FMT_YUV444P, "crf", "10", "psnr", "ultrafast", "H.264 4:4:4 CRF 10" },
    // The read-back bytes themselves, coded without loss.
    { "lossless", "libx264rgb", AV_PIX_FMT_RGB24, "qp", "0", nullptr, "ultrafast", "H.264 RGB lossless, QP 0" },
};

static const QualityCodecs &CodecsOf(CaptureQuality quality)
{
    return QUALITY_CODECS[(int)quality];
}

// FLAC when the quality wants the samples kept and the container holds it (MP4 and MOV take it
// only as an experiment in this FFmpeg); AAC otherwise.
static bool UsesFlac(CaptureQuality quality, const AVOutputFormat *format)
{
    return quality != CaptureQuality::SHARE && strcmp(format->name, "matroska") == 0;
}

static const AVOutputFormat *GuessFormat(const char *path)
{
    const AVOutputFormat *format = av_guess_format(nullptr, path, nullptr);
    return format != nullptr ? format : av_guess_format("mp4", nullptr, nullptr);
}

struct VideoFile {
    VideoSettings settings;
    AVFormatContext *container;
    EncodedStream video;
    AVFrame *picture;  // the YUV frame handed to the encoder, reused
    AudioTrack audio;
    bool audioOpen;
    VideoTimes times;
    bool flac;         // the music as FLAC, else AAC
};

static double Seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool CheckContainer(const char *path, CaptureQuality quality, char *why, int whySize)
{
    const AVOutputFormat *format = GuessFormat(path);
    // RGB H.264 and FLAC are at home in Matroska only; MP4 and MOV players expect YUV and AAC.
    if (quality == CaptureQuality::LOSSLESS && strcmp(format->name, "matroska") != 0) {
        snprintf(why, (size_t)whySize, "--quality lossless needs a Matroska file: a %s file cannot hold RGB H.264 and FLAC; name it .mkv",
                 format->name);
        return false;
    }
    if (avformat_query_codec(format, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) != 1 ||
        avformat_query_codec(format, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1) {
        snprintf(why, (size_t)whySize, "--quality %s: a %s file cannot hold H.264 and AAC; name it .mp4, .mkv or .mov",
                 CodecsOf(quality).name, format->name);
        return false;
    }
    return true;
}

static bool OpenContainer(VideoFile *video, char *why, int whySize)
{
    const VideoSettings &s = video->settings;
    // The format comes from the final name; the file itself is written under writePath.
    const AVOutputFormat *format = GuessFormat(s.path);
    if (!CheckContainer(s.path, s.quality, why, whySize)) return false;
    video->flac = UsesFlac(s.quality, format);
    int error = avformat_alloc_output_context2(&video->container, format, nullptr, s.writePath);
    if (error < 0) FormatAvError(why, whySize, "container", error);
    return error >= 0;
}

static bool OpenVideoEncoder(VideoFile *video, char *why, int whySize)
{
    const VideoSettings &s = video->settings;
    const QualityCodecs &codecs = CodecsOf(s.quality);
    const AVCodec *codec = avcodec_find_encoder_by_name(codecs.encoder);
    if (codec == nullptr) {
        snprintf(why, (size_t)whySize, "no H.264 encoder: this FFmpeg was built without %s", codecs.encoder);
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
    encoder->pix_fmt = codecs.pixelFormat;
    encoder->time_base = AVRational{ 1, s.framesPerSecond };
    encoder->framerate = AVRational{ s.framesPerSecond, 1 };
    encoder->gop_size = s.framesPerSecond * KEYFRAME_SECONDS;
    const bool rgb = codecs.pixelFormat == AV_PIX_FMT_RGB24;
    encoder->colorspace = rgb ? AVCOL_SPC_RGB : AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->color_range = rgb ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    encoder->thread_count = 0;  // x264 picks its own, its lookahead included
    if (video->container->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", codecs.preset, 0);
    av_opt_set(encoder->priv_data, codecs.rateOption, codecs.rateValue, 0);
    if (codecs.tune != nullptr) av_opt_set(encoder->priv_data, "tune", codecs.tune, 0);
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0) {
        char what[64];
        snprintf(what, sizeof(what), "H.264 encoder (%s)", codecs.encoder);
        FormatAvError(why, whySize, what, error);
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
        const AudioCoding coding = { video->flac, settings.quality == CaptureQuality::MASTER ? AAC_MASTER_BITS_PER_CHANNEL
                                                                                             : AAC_SHARE_BITS_PER_CHANNEL };
        ok = OpenAudioTrack(&video->audio, video->container, settings.musicPath, settings.madeSong, start, length, coding, why, whySize);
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
    const double cpuStarted = ThreadCpuSeconds();
    AVFrame *picture = video->picture;
    int error = av_frame_make_writable(picture);
    if (error < 0) {
        FormatAvError(why, whySize, "video frame", error);
        return false;
    }
    // Full-range RGB in, BT.709 limited-range YUV or the same RGB out, as the stream is tagged.
    const YuvPlanes planes = { { picture->data[0], picture->data[1], picture->data[2] },
                               { picture->linesize[0], picture->linesize[1], picture->linesize[2] } };
    switch (s.quality) {
    case CaptureQuality::SHARE: ConvertRgbaToYuv420(rgba, s.width, s.height, planes); break;
    case CaptureQuality::MASTER: ConvertRgbaToYuv444(rgba, s.width, s.height, planes); break;
    case CaptureQuality::LOSSLESS: ConvertRgbaToRgb(rgba, s.width, s.height, picture->data[0], picture->linesize[0]); break;
    }
    picture->pts = index;
    video->times.convertCpu += ThreadCpuSeconds() - cpuStarted;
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

void DescribeVideoFile(const VideoFile *video, char *text, int textSize)
{
    const QualityCodecs &codecs = CodecsOf(video->settings.quality);
    const AVCodecContext *audio = video->audio.out.encoder;
    char sound[64];
    if (video->flac) snprintf(sound, sizeof(sound), "FLAC %d-bit", audio->bits_per_raw_sample);
    else snprintf(sound, sizeof(sound), "AAC %lld kb/s", (long long)(audio->bit_rate / 1000));
    snprintf(text, (size_t)textSize, "%s: %s (%s), %s %d Hz", codecs.name, codecs.description, codecs.encoder, sound, audio->sample_rate);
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
