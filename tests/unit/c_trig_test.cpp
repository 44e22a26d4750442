// The Windows program's sinf and cosf (platform/c_trig.cpp) against the C library's on this
// desktop (glibc), which chooses its fused or plain evaluation by the processor as they do: the
// scenes' shapes are placed with them, so the frames are equal only while the results are, to the
// bit. Compiled here under other names.
#include <cmath>
#include <cstdint>
#include <cstring>

#define sinf OwnSinf
#define cosf OwnCosf
#include "platform/c_trig.cpp"
#undef sinf
#undef cosf

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t BitsOf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Arguments where the two could part: a sweep of every 211th float from 0 to 2^20 (past every
// phase the show reaches) and its negatives, every float within 64 of each multiple of pi/4 up to
// 300, where the reduction cancels most, the bounds of the three ways through, and the specials.
std::vector<float> Arguments(void)
{
    std::vector<float> arguments;
    for (uint32_t bits = 0; bits < BitsOf(1048576.0f); bits += 211) {
        arguments.push_back(FromBits(bits));
        arguments.push_back(-FromBits(bits));
    }
    for (int k = 1; k * 0.785398163 < 300.0; k++) {
        const uint32_t centre = BitsOf((float)(k * 0.78539816339744830962));
        for (uint32_t bits = centre - 64; bits <= centre + 64; bits++) arguments.push_back(FromBits(bits));
    }
    for (float bound : { 0x1p-12f, 0x1.921FB6p-1f, 120.0f, 0x1p24f, 3.0e38f }) {
        for (int step = -3; step <= 3; step++) arguments.push_back(FromBits(BitsOf(bound) + (uint32_t)step));
    }
    for (float special : { 0.0f, -0.0f, 1e-40f, INFINITY, -INFINITY }) arguments.push_back(special);
    return arguments;
}

}  // namespace

TEST(OwnTrigonometry, SineAndCosineEqualTheDesktopCLibraryToTheBit)
{
    float (*volatile librarySin)(float) = sinf;  // through a pointer: never folded by the compiler
    float (*volatile libraryCos)(float) = cosf;
    int sinMismatches = 0, cosMismatches = 0;
    for (float x : Arguments()) {
        if (BitsOf(OwnSinf(x)) != BitsOf(librarySin(x)) && sinMismatches++ < 5) {
            ADD_FAILURE() << "sinf(" << x << " = 0x" << std::hex << BitsOf(x) << "): " << OwnSinf(x) << " against " << librarySin(x);
        }
        if (BitsOf(OwnCosf(x)) != BitsOf(libraryCos(x)) && cosMismatches++ < 5) {
            ADD_FAILURE() << "cosf(" << x << " = 0x" << std::hex << BitsOf(x) << "): " << OwnCosf(x) << " against " << libraryCos(x);
        }
    }
    EXPECT_EQ(sinMismatches, 0);
    EXPECT_EQ(cosMismatches, 0);
    EXPECT_TRUE(std::isnan(OwnSinf(NAN)));
    EXPECT_TRUE(std::isnan(OwnCosf(INFINITY)));
}
