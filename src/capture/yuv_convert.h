// Internal to capture: RGBA as GL reads it back to what each capture quality's encoder takes:
// YUV 4:2:0 (each chroma sample from the mean of its 2x2 pixels) or 4:4:4, BT.709 limited range
// (luma 16..235, chroma 16..240), or packed RGB unchanged. Fixed point, written for the compiler
// to vectorise; the YUV within one step of the exact conversion.
#pragma once

#include <cstdint>

struct YuvPlanes {
    uint8_t *planes[3];  // Y, U, V, top row first
    int strides[3];      // bytes from one row of a plane to the next
};

// rgba: width * height pixels, bottom row first, alpha ignored. width and height even.
void ConvertRgbaToYuv420(const uint8_t *rgba, int width, int height, const YuvPlanes &out);
// The same with full-resolution chroma; any width and height.
void ConvertRgbaToYuv444(const uint8_t *rgba, int width, int height, const YuvPlanes &out);
// rgba turned top row first into 3 bytes a pixel, R G B, rows stride bytes apart.
void ConvertRgbaToRgb(const uint8_t *rgba, int width, int height, uint8_t *rgb, int stride);
