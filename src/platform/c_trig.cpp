// sinf and cosf as glibc, the desktop's C library, computes them on x86-64, bit for bit: the
// scenes lay out and move their shapes with them, and MinGW-w64's differ from glibc's by one unit
// in the last place for about one input in a hundred, so the Windows program's frames would not
// be the desktop's. The algorithm is Arm's Optimized Routines' (MIT licence; see the Windows
// zip's NOTICES.txt), which glibc uses: the argument reduced to [-pi/4, pi/4] by pi/2 (a multiply
// and a subtraction below 120, a fixed-point product with 4/pi's bits above), then a polynomial
// in double precision. glibc evaluates it with fused multiply-adds where the processor has FMA
// and AVX2, and without them elsewhere; so does this, chosen the same way.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Everything below is inlined into each of the two variants, so the fused one's fma is the
// processor's instruction.
#define TRIG_INLINE inline __attribute__((always_inline))

struct Polynomials {
    double sign[4];         // of the sine in quadrants 0 to 3
    double halfPiInverse;   // 2 / pi, times 2^24 so the quadrant lands in bits 24 to 31
    double halfPi;
    double c0, c1, c2, c3, c4;  // cosine
    double s1, s2, s3;          // sine
};

// The second computes -cos rather than cos, so quadrants 2 and 3 negate for free.
constexpr Polynomials POLYNOMIALS[2] = {
    { { 1.0, -1.0, -1.0, 1.0 }, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, 0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5,
      -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16, -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 },
    { { 1.0, -1.0, -1.0, 1.0 }, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, -0x1p0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5,
      0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16, -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 },
};

// The binary digits of 4/pi, 8 more a word: word i ends at digit 8(i + 1).
constexpr uint32_t FOUR_OVER_PI[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};
constexpr double TWO_PI_BY_2_64 = 0x1.921FB54442D18p-62;
constexpr float QUARTER_PI = 0x1.921FB6p-1f;
constexpr float FAST_REDUCTION_LIMIT = 120.0f;  // pi/2 in a double is exact enough below this
constexpr float TINY = 0x1p-12f;                // sin x is x and cos x is 1 in float below this

TRIG_INLINE uint32_t Bits(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The exponent and the top of the mantissa, without the sign: comparing them compares |x| coarsely.
TRIG_INLINE uint32_t Top12(float x)
{
    return (Bits(x) >> 20) & 0x7ff;
}

// a + b * c, in one rounding where glibc fuses it.
template <bool FUSED> TRIG_INLINE double MulAdd(double b, double c, double a)
{
    if constexpr (FUSED) return std::fma(b, c, a);
    else return a + b * c;
}

// The sine polynomial for an even quadrant n, the cosine's for an odd one.
template <bool FUSED> TRIG_INLINE float Polynomial(double x, double x2, const Polynomials *p, int n)
{
    if ((n & 1) == 0) {
        const double x3 = x * x2;
        const double s1 = MulAdd<FUSED>(x2, p->s3, p->s2);
        const double x7 = x3 * x2;
        const double s = MulAdd<FUSED>(x3, p->s1, x);
        return (float)MulAdd<FUSED>(x7, s1, s);
    }
    const double x4 = x2 * x2;
    const double c2 = MulAdd<FUSED>(x2, p->c4, p->c3);
    const double c1 = MulAdd<FUSED>(x2, p->c1, p->c0);
    const double x6 = x4 * x2;
    const double c = MulAdd<FUSED>(x4, p->c2, c1);
    return (float)MulAdd<FUSED>(x6, c2, c);
}

template <bool FUSED> TRIG_INLINE double ReduceFast(double x, const Polynomials *p, int *quadrant)
{
    const double r = x * p->halfPiInverse;
    const int n = ((int32_t)r + 0x800000) >> 24;
    *quadrant = n;
    return MulAdd<FUSED>(-(double)n, p->halfPi, x);
}

// |x| >= 120 as its bits: a 32 x 96-bit product with 4/pi gives the reduced argument exactly in
// 2.62 fixed point.
TRIG_INLINE double ReduceLarge(uint32_t bits, int *quadrant)
{
    const uint32_t *digits = &FOUR_OVER_PI[(bits >> 26) & 15];
    const int shift = (int)((bits >> 23) & 7);
    uint32_t mantissa = ((bits & 0xffffff) | 0x800000) << shift;
    uint64_t low = (uint64_t)(mantissa * digits[0]);
    const uint64_t middle = (uint64_t)mantissa * digits[4];
    const uint64_t high = (uint64_t)mantissa * digits[8];
    low = (high >> 32) | (low << 32);
    low += middle;
    const uint64_t n = (low + (1ULL << 61)) >> 62;
    low -= n << 62;
    *quadrant = (int)n;
    return (double)(int64_t)low * TWO_PI_BY_2_64;
}

template <bool FUSED> TRIG_INLINE float SineOrCosine(float y, bool cosine)
{
    const Polynomials *p = &POLYNOMIALS[0];
    double x = y;
    int n = 0;
    if (Top12(y) < Top12(QUARTER_PI)) {
        if (Top12(y) < Top12(TINY)) return cosine ? 1.0f : y;
        return Polynomial<FUSED>(x, x * x, p, cosine ? 1 : 0);
    }
    if (Top12(y) < Top12(FAST_REDUCTION_LIMIT)) {
        x = ReduceFast<FUSED>(x, p, &n);
        const double s = p->sign[n & 3];
        if ((n & 2) != 0) p = &POLYNOMIALS[1];
        return Polynomial<FUSED>(x * s, x * x, p, cosine ? n ^ 1 : n);
    }
    if (Top12(y) < Top12(INFINITY)) {
        const uint32_t bits = Bits(y);
        const int sign = (int)(bits >> 31);
        x = ReduceLarge(bits, &n);
        const double s = p->sign[(n + sign) & 3];
        if (((n + sign) & 2) != 0) p = &POLYNOMIALS[1];
        return Polynomial<FUSED>(x * s, x * x, p, cosine ? n ^ 1 : n);
    }
    return (y - y) / (y - y);  // infinity or NaN: NaN
}

__attribute__((target("fma,avx2"))) float FusedSineOrCosine(float y, bool cosine)
{
    return SineOrCosine<true>(y, cosine);
}

float PlainSineOrCosine(float y, bool cosine)
{
    return SineOrCosine<false>(y, cosine);
}

bool UsesFusedMultiplyAdd(void)
{
    static const bool fused = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
    return fused;
}

}  // namespace

float sinf(float x)
{
    return UsesFusedMultiplyAdd() ? FusedSineOrCosine(x, false) : PlainSineOrCosine(x, false);
}

float cosf(float x)
{
    return UsesFusedMultiplyAdd() ? FusedSineOrCosine(x, true) : PlainSineOrCosine(x, true);
}
