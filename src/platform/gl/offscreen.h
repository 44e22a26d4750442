// Internal to the real platforms: read-back of the offscreen target, for SaveScreenPng and the
// render tests. Valid only for a window opened with FLAG_OFFSCREEN. (Frame read-back for
// capture is declared in platform.h and lives in frame_readback.cpp.)
#pragma once

// Copies the last finished frame into pixels (width * height * 4 bytes, RGBA, top row first,
// alpha as rendered). Returns false outside offscreen mode or when the size is not the target's.
bool ReadFrameRgba(unsigned char *pixels, int width, int height);
// The offscreen frame's size; false unless a window is open with FLAG_OFFSCREEN (each real
// platform's window says).
bool OffscreenFrameSize(int *width, int *height);
