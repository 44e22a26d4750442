// The video file of a capture: H.264 from RGBA frames converted by yuv_convert.h, and the music
// (audio_track.h), muxed by libavformat. The quality chooses the codecs: share is libx264 in 4:2:0
// with AAC, master libx264 in 4:4:4 with FLAC (Matroska) or AAC at a high rate, lossless
// libx264rgb at QP 0 with FLAC. The container is the one the final name's extension asks for (MP4
// when unknown); the file is written under another name until it is finished. Nothing outside
// capture sees FFmpeg.
#pragma once

#include "options.h"

struct VideoSettings {
    const char *path;       // the final name
    const char *writePath;  // where the file is written until it is finished
    const char *musicPath;  // the music file (ShowMusicPath)
    MusicSamples madeSong;  // or the made track, when its samples are set
    int width, height;      // even
    int framesPerSecond;
    long firstFrame;        // frame 0 of the video shows show time firstFrame / framesPerSecond
    long frameCount;
    CaptureQuality quality;
};

// Seconds spent in each stage, summed over the frames written.
struct VideoTimes {
    double convert;      // RGBA to what the encoder takes
    double convertCpu;   // the same in CPU time
    double encodeVideo;  // H.264 and muxing
    double encodeAudio;  // reading, resampling and AAC
};

struct VideoFile;

// Whether the container path's extension asks for can hold quality's codecs; false with a line
// naming one that can. Needs no file.
bool CheckContainer(const char *path, CaptureQuality quality, char *why, int whySize);

// Opens the encoders and the file and writes the header. Null with a one-line cause in why.
VideoFile *OpenVideoFile(const VideoSettings &settings, char *why, int whySize);
// Writes frame index (from 0) and the music up to its end. rgba holds width * height pixels,
// bottom row first, as GL reads them. False with the cause in why.
bool WriteVideoFrame(VideoFile *video, const unsigned char *rgba, long index, char *why, int whySize);
// Drains the encoders, writes the trailer and closes the file. False with the cause in why.
bool FinishVideoFile(VideoFile *video, char *why, int whySize);
VideoTimes GetVideoTimes(const VideoFile *video);
// The quality and codecs, for the closing report: "master: H.264 4:4:4 CRF 14 (libx264), FLAC".
void DescribeVideoFile(const VideoFile *video, char *text, int textSize);
// Frees everything. A file that was not finished is left incomplete at writePath.
void CloseVideoFile(VideoFile *video);
