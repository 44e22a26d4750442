// Internal to capture: one encoded stream of the video file and the step that moves its packets
// into the container. Depends on libavcodec and libavformat.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct EncodedStream {
    AVCodecContext *encoder;
    AVStream *stream;
    AVPacket *packet;  // reused for every packet the encoder gives back
};

// Sends frame to the encoder (null drains it) and writes every packet it gives back, in the
// stream's time base. False with the cause in why.
bool SendFrame(AVFormatContext *container, EncodedStream *stream, const AVFrame *frame, char *why, int whySize);
// Writes "what: FFmpeg's text for error" into why.
void FormatAvError(char *why, int whySize, const char *what, int error);
// Frees the encoder and packet (the container owns the stream).
void CloseEncodedStream(EncodedStream *stream);
