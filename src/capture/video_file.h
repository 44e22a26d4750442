// The video file of a capture: H.264 through libx264 from YUV 4:2:0 frames as video read-back
// gives them (platform.h), and the music as AAC (audio_track.h), muxed by libavformat. The container is the
// one the final name's extension asks for (MP4 when unknown); the file is written under another
// name until it is finished. Nothing outside capture sees FFmpeg.
#pragma once

#include "platform/platform.h"

struct VideoSettings {
    const char *path;       // the final name
    const char *writePath;  // where the file is written until it is finished
    const char *musicPath;  // song.wav
    int width, height;      // even
    int framesPerSecond;
    long firstFrame;        // frame 0 of the video shows show time firstFrame / framesPerSecond
    long frameCount;
};

// Seconds spent in each stage, summed over the frames written.
struct VideoTimes {
    double encodeVideo;  // H.264 and muxing
    double encodeAudio;  // reading, resampling and AAC
};

struct VideoFile;

// Opens the encoders and the file and writes the header. Null with a one-line cause in why.
VideoFile *OpenVideoFile(const VideoSettings &settings, char *why, int whySize);
// Writes frame index (from 0) and the music up to its end. The encoder has copied the frame's
// planes (BT.709 limited range, top row first) by the time this returns. False with the cause in why.
bool WriteVideoFrame(VideoFile *video, const VideoFrame &frame, long index, char *why, int whySize);
// Drains the encoders, writes the trailer and closes the file. False with the cause in why.
bool FinishVideoFile(VideoFile *video, char *why, int whySize);
VideoTimes GetVideoTimes(const VideoFile *video);
// Frees everything. A file that was not finished is left incomplete at writePath.
void CloseVideoFile(VideoFile *video);
