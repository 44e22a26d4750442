// Internal to capture: RGBA as GL reads it back to the YUV 4:2:0 planes H.264 takes, BT.709
// limited range (luma 16..235, chroma 16..240), each chroma sample from the mean of its 2x2
// pixels. Fixed point, written for the compiler to vectorise; within one step of the exact
// conversion.
#pragma once

#include <cstdint>

struct YuvPlanes {
    uint8_t *planes[3];  // Y, U, V, top row first
    int strides[3];      // bytes from one row of a plane to the next
};

// rgba: width * height pixels, bottom row first, alpha ignored. width and height even.
void ConvertRgbaToYuv420(const uint8_t *rgba, int width, int height, const YuvPlanes &out);
