// Moving encoded packets into the container (muxing.h).
#include "capture/muxing.h"

#include <cstdio>

// Passes frames through an encoder and hands the resulting packets to the container, turning
// FFmpeg error codes into text for the caller. SendFrame needs an open encoder and a written
// header.
void FormatAvError(char *why, int whySize, const char *what, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(error, text, sizeof(text));
    snprintf(why, (size_t)whySize, "%s: %s", what, text);
}

bool SendFrame(AVFormatContext *container, EncodedStream *stream, const AVFrame *frame, char *why, int whySize)
{
    int error = avcodec_send_frame(stream->encoder, frame);
    if (error < 0) {
        FormatAvError(why, whySize, "encoding", error);
        return false;
    }
    AVPacket *packet = stream->packet;
    for (;;) {
        error = avcodec_receive_packet(stream->encoder, packet);
        // One frame may yield no packet or several. EAGAIN means the encoder wants more input, and
        // EOF ends a drain; neither is a failure.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
        if (error < 0) {
            FormatAvError(why, whySize, "encoding", error);
            return false;
        }
        // Encoder ticks become container ticks: pts 3 at 1/60 becomes 768 at 1/15360.
        av_packet_rescale_ts(packet, stream->encoder->time_base, stream->stream->time_base);
        packet->stream_index = stream->stream->index;
        // Takes the packet's data and leaves it empty for the next one.
        error = av_interleaved_write_frame(container, packet);
        if (error < 0) {
            FormatAvError(why, whySize, "writing", error);
            return false;
        }
    }
}

void CloseEncodedStream(EncodedStream *stream)
{
    // Both calls accept null and clear the pointer, so a partly opened stream can be closed too.
    avcodec_free_context(&stream->encoder);
    av_packet_free(&stream->packet);
    stream->stream = nullptr;
}
