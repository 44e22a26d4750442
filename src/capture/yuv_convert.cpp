// RGBA to YUV and RGB (yuv_convert.h). For 4:2:0 each pair of rows is one pass over both rows:
// their luma, then the chroma of their 2x2 blocks. Coefficients are the BT.709 weights scaled to the
// limited ranges and to 16 fractional bits, so every sum stays well inside 32 bits.
#include "capture/yuv_convert.h"

#include <cstddef>

namespace {

constexpr int SHIFT = 16;
constexpr int32_t HALF = 1 << (SHIFT - 1);  // rounds to nearest

// Luma from 0..255 channels: 219 / 255 * (0.2126 R + 0.7152 G + 0.0722 B) + 16.
constexpr int32_t YR = 11966, YG = 40254, YB = 4064;
constexpr int32_t Y_OFFSET = (16 << SHIFT) + HALF;
// Chroma from the sums of a 2x2 block (0..1020 a channel): 224 / 1020 * (B - Y') / 1.8556 and
// (R - Y') / 1.5748 around 128, Y' the unscaled luma.
constexpr int32_t UR = -1649, UG = -5547, UB = 7196;  // sum 0: greys have no chroma
constexpr int32_t VR = 7196, VG = -6536, VB = -660;
constexpr int32_t C_OFFSET = (128 << SHIFT) + HALF;
// The same chroma weights for one pixel rather than the sum of four.
constexpr int32_t UR1 = 4 * UR, UG1 = 4 * UG, UB1 = 4 * UB;
constexpr int32_t VR1 = 4 * VR, VG1 = 4 * VG, VB1 = 4 * VB;

inline int32_t Red(uint32_t pixel) { return (int32_t)(pixel & 255u); }
inline int32_t Green(uint32_t pixel) { return (int32_t)((pixel >> 8) & 255u); }
inline int32_t Blue(uint32_t pixel) { return (int32_t)((pixel >> 16) & 255u); }

// Pixels are taken as little-endian 32-bit words, R in the low byte.
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "ConvertRowPair reads RGBA pixels as little-endian words"
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
// AVX2 where the processor has it: twice the lanes of the SSE2 every x86-64 has.
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRowPair(const uint32_t *__restrict top, const uint32_t *__restrict bottom, int width, uint8_t *__restrict yTop,
                    uint8_t *__restrict yBottom, uint8_t *__restrict u, uint8_t *__restrict v)
{
    for (int x = 0; x < width; x++) {
        yTop[x] = (uint8_t)((YR * Red(top[x]) + YG * Green(top[x]) + YB * Blue(top[x]) + Y_OFFSET) >> SHIFT);
        yBottom[x] = (uint8_t)((YR * Red(bottom[x]) + YG * Green(bottom[x]) + YB * Blue(bottom[x]) + Y_OFFSET) >> SHIFT);
    }
    for (int x = 0; x < width / 2; x++) {
        const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        const int32_t r = Red(a) + Red(b) + Red(c) + Red(d);
        const int32_t g = Green(a) + Green(b) + Green(c) + Green(d);
        const int32_t bl = Blue(a) + Blue(b) + Blue(c) + Blue(d);
        u[x] = (uint8_t)((UR * r + UG * g + UB * bl + C_OFFSET) >> SHIFT);
        v[x] = (uint8_t)((VR * r + VG * g + VB * bl + C_OFFSET) >> SHIFT);
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRow444(const uint32_t *__restrict row, int width, uint8_t *__restrict y, uint8_t *__restrict u, uint8_t *__restrict v)
{
    for (int x = 0; x < width; x++) {
        const int32_t r = Red(row[x]), g = Green(row[x]), b = Blue(row[x]);
        y[x] = (uint8_t)((YR * r + YG * g + YB * b + Y_OFFSET) >> SHIFT);
        u[x] = (uint8_t)((UR1 * r + UG1 * g + UB1 * b + C_OFFSET) >> SHIFT);
        v[x] = (uint8_t)((VR1 * r + VG1 * g + VB1 * b + C_OFFSET) >> SHIFT);
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRowRgb(const uint8_t *__restrict row, int width, uint8_t *__restrict rgb)
{
    for (int x = 0; x < width; x++) {
        rgb[3 * x] = row[4 * x];
        rgb[3 * x + 1] = row[4 * x + 1];
        rgb[3 * x + 2] = row[4 * x + 2];
    }
}

}  // namespace

void ConvertRgbaToYuv420(const uint8_t *rgba, int width, int height, const YuvPlanes &out)
{
    const size_t rowWords = (size_t)width;
    const uint32_t *pixels = (const uint32_t *)(const void *)rgba;
    for (int row = 0; row < height; row += 2) {
        // GL's rows run bottom-up: the picture's row `row` is GL row height - 1 - row.
        const uint32_t *top = pixels + (size_t)(height - 1 - row) * rowWords;
        const uint32_t *bottom = top - rowWords;
        ConvertRowPair(top, bottom, width, out.planes[0] + (size_t)row * (size_t)out.strides[0],
                       out.planes[0] + (size_t)(row + 1) * (size_t)out.strides[0], out.planes[1] + (size_t)(row / 2) * (size_t)out.strides[1],
                       out.planes[2] + (size_t)(row / 2) * (size_t)out.strides[2]);
    }
}

void ConvertRgbaToYuv444(const uint8_t *rgba, int width, int height, const YuvPlanes &out)
{
    const uint32_t *pixels = (const uint32_t *)(const void *)rgba;
    for (int row = 0; row < height; row++) {
        const uint32_t *source = pixels + (size_t)(height - 1 - row) * (size_t)width;
        ConvertRow444(source, width, out.planes[0] + (size_t)row * (size_t)out.strides[0],
                      out.planes[1] + (size_t)row * (size_t)out.strides[1], out.planes[2] + (size_t)row * (size_t)out.strides[2]);
    }
}

void ConvertRgbaToRgb(const uint8_t *rgba, int width, int height, uint8_t *rgb, int stride)
{
    for (int row = 0; row < height; row++) {
        ConvertRowRgb(rgba + (size_t)(height - 1 - row) * (size_t)width * 4, width, rgb + (size_t)row * (size_t)stride);
    }
}
