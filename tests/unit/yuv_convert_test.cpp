// The capture's colour conversion against BT.709 worked out in double precision: every sample of
// frames of noise, of pure colours and greys, at sizes whose rows do and do not fill a vector.
#include "capture/yuv_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

const double KR = 0.2126, KG = 0.7152, KB = 0.0722;

double Luma(double r, double g, double b) { return (KR * r + KG * g + KB * b) / 255.0; }

struct Frame {
    int width, height;
    std::vector<uint8_t> rgba;  // bottom row first, as GL reads it
    uint8_t At(int x, int rowFromTop, int channel) const
    {
        return rgba[((size_t)(height - 1 - rowFromTop) * (size_t)width + (size_t)x) * 4 + (size_t)channel];
    }
};

// Largest differences of the converted planes from the exact conversion, in steps: Y, U, V.
struct Differences {
    int y = 0, u = 0, v = 0;
};

Differences Convert(const Frame &frame)
{
    const int w = frame.width, h = frame.height, pad = 5;  // strides wider than the planes
    std::vector<uint8_t> y((size_t)(w + pad) * (size_t)h), u((size_t)(w / 2 + pad) * (size_t)(h / 2)), v(u.size());
    ConvertRgbaToYuv420(frame.rgba.data(), w, h, YuvPlanes{ { y.data(), u.data(), v.data() }, { w + pad, w / 2 + pad, w / 2 + pad } });
    Differences out;
    for (int row = 0; row < h; row++) {
        for (int x = 0; x < w; x++) {
            const double exact = 16.0 + 219.0 * Luma(frame.At(x, row, 0), frame.At(x, row, 1), frame.At(x, row, 2));
            out.y = std::max(out.y, std::abs((int)y[(size_t)row * (size_t)(w + pad) + (size_t)x] - (int)std::lround(exact)));
        }
    }
    for (int row = 0; row < h / 2; row++) {
        for (int x = 0; x < w / 2; x++) {
            double mean[3] = {};
            for (int k = 0; k < 4; k++) {
                for (int c = 0; c < 3; c++) mean[c] += frame.At(2 * x + k % 2, 2 * row + k / 2, c) / 4.0;
            }
            const double luma = Luma(mean[0], mean[1], mean[2]);
            const long exactU = std::lround(128.0 + 224.0 / 1.8556 * (mean[2] / 255.0 - luma));
            const long exactV = std::lround(128.0 + 224.0 / 1.5748 * (mean[0] / 255.0 - luma));
            const size_t at = (size_t)row * (size_t)(w / 2 + pad) + (size_t)x;
            out.u = std::max(out.u, std::abs((int)u[at] - (int)exactU));
            out.v = std::max(out.v, std::abs((int)v[at] - (int)exactV));
        }
    }
    return out;
}

// The same for 4:4:4, where every pixel has its own chroma.
Differences Convert444(const Frame &frame)
{
    const int w = frame.width, h = frame.height, stride = w + 3;
    std::vector<uint8_t> y((size_t)stride * (size_t)h), u(y.size()), v(y.size());
    ConvertRgbaToYuv444(frame.rgba.data(), w, h, YuvPlanes{ { y.data(), u.data(), v.data() }, { stride, stride, stride } });
    Differences out;
    for (int row = 0; row < h; row++) {
        for (int x = 0; x < w; x++) {
            const double r = frame.At(x, row, 0), g = frame.At(x, row, 1), b = frame.At(x, row, 2), luma = Luma(r, g, b);
            const size_t at = (size_t)row * (size_t)stride + (size_t)x;
            out.y = std::max(out.y, std::abs((int)y[at] - (int)std::lround(16.0 + 219.0 * luma)));
            out.u = std::max(out.u, std::abs((int)u[at] - (int)std::lround(128.0 + 224.0 / 1.8556 * (b / 255.0 - luma))));
            out.v = std::max(out.v, std::abs((int)v[at] - (int)std::lround(128.0 + 224.0 / 1.5748 * (r / 255.0 - luma))));
        }
    }
    return out;
}

TEST(YuvConvert, WithinAStepOfTheExactConversion)
{
    struct Size { int width, height; } sizes[] = { { 2, 2 }, { 6, 4 }, { 34, 18 }, { 320, 180 }, { 1920, 8 } };
    std::mt19937 random(7);
    for (const Size &size : sizes) {
        Frame noise{ size.width, size.height, std::vector<uint8_t>((size_t)size.width * (size_t)size.height * 4) };
        for (uint8_t &byte : noise.rgba) byte = (uint8_t)(random() & 255u);
        for (const Differences &d : { Convert(noise), Convert444(noise) }) {
            EXPECT_LE(d.y, 1) << size.width << "x" << size.height;
            EXPECT_LE(d.u, 1) << size.width << "x" << size.height;
            EXPECT_LE(d.v, 1) << size.width << "x" << size.height;
        }
    }
    // 4:4:4 takes odd sizes too.
    Frame odd{ 33, 7, std::vector<uint8_t>(33 * 7 * 4) };
    for (uint8_t &byte : odd.rgba) byte = (uint8_t)(random() & 255u);
    const Differences d = Convert444(odd);
    EXPECT_LE(std::max({ d.y, d.u, d.v }), 1);
}

// Black, white, greys and the primaries land exactly on their levels, and the picture is
// turned the right way up: the top row comes from GL's last row.
TEST(YuvConvert, PureColoursExactlyAndTopRowFirst)
{
    struct Case { uint8_t r, g, b; int y, u, v; } cases[] = {
        { 0, 0, 0, 16, 128, 128 },      { 255, 255, 255, 235, 128, 128 }, { 128, 128, 128, 126, 128, 128 },
        { 255, 0, 0, 63, 102, 240 },    { 0, 255, 0, 173, 42, 26 },        { 0, 0, 255, 32, 240, 118 },
    };
    for (const Case &c : cases) {
        // Two rows of four pixels: the colour on top, black below.
        Frame frame{ 4, 4, std::vector<uint8_t>(64, 0) };
        for (int i = 8; i < 16; i++) {
            frame.rgba[(size_t)i * 4] = c.r;
            frame.rgba[(size_t)i * 4 + 1] = c.g;
            frame.rgba[(size_t)i * 4 + 2] = c.b;
        }
        uint8_t y[16], u[4], v[4];
        ConvertRgbaToYuv420(frame.rgba.data(), 4, 4, YuvPlanes{ { y, u, v }, { 4, 2, 2 } });
        EXPECT_EQ(y[0], c.y) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(y[15], 16) << "the bottom rows are black";
        EXPECT_EQ(u[0], c.u) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(v[0], c.v) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(u[3], 128);
        EXPECT_EQ(v[3], 128);
        uint8_t y4[16], u4[16], v4[16];
        ConvertRgbaToYuv444(frame.rgba.data(), 4, 4, YuvPlanes{ { y4, u4, v4 }, { 4, 4, 4 } });
        EXPECT_EQ(y4[0], c.y);
        EXPECT_EQ(u4[7], c.u) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(v4[7], c.v) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(y4[8], 16) << "the bottom rows are black";
        EXPECT_EQ(u4[15], 128);
        EXPECT_EQ(v4[15], 128);
    }
}

// Packed RGB is every colour byte unchanged, top row first, alpha dropped, and nothing written
// past a row's pixels.
TEST(YuvConvert, RgbKeepsEveryByte)
{
    std::mt19937 random(11);
    for (int width : { 1, 7, 40, 1920 }) {
        const int height = 5, stride = width * 3 + 4;
        Frame noise{ width, height, std::vector<uint8_t>((size_t)width * height * 4) };
        for (uint8_t &byte : noise.rgba) byte = (uint8_t)(random() & 255u);
        std::vector<uint8_t> rgb((size_t)stride * height, 0xAB);
        ConvertRgbaToRgb(noise.rgba.data(), width, height, rgb.data(), stride);
        int wrong = 0, padding = 0;
        for (int row = 0; row < height; row++) {
            for (int x = 0; x < width; x++) {
                for (int c = 0; c < 3; c++) wrong += rgb[(size_t)row * stride + (size_t)x * 3 + c] != noise.At(x, row, c);
            }
            for (int p = width * 3; p < stride; p++) padding += rgb[(size_t)row * stride + p] != 0xAB;
        }
        EXPECT_EQ(wrong, 0) << width;
        EXPECT_EQ(padding, 0) << width;
    }
}

}  // namespace
