// Internal to the desktop platform: read-back of the offscreen target, for SaveScreenPng, the
// render tests and video capture. Valid only for a window opened with FLAG_OFFSCREEN.
#pragma once

// Copies the last finished frame into pixels (width * height * 4 bytes, RGBA, top row first,
// alpha as rendered). Returns false outside offscreen mode or when the size is not the target's.
bool ReadFrameRgba(unsigned char *pixels, int width, int height);
