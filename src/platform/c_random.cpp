// rand and srand as glibc, the desktop's C library, defines them: the stars and petals are laid
// out from rand under fixed seeds, and the page's C library (emscripten's musl) and the Windows
// program's (MSVCRT) would each draw another sequence, so their frames would not be the
// desktop's. glibc's generator: an additive lagged Fibonacci sequence r[i] = r[i-3] + r[i-31]
// over 32 bits. r[0..30] come from a Lehmer generator on the seed, r[31..33] repeat r[0..2],
// r[34..343] are discarded, and value k is r[344 + k] >> 1.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int LAG_LONG = 31;
constexpr int LAG_SHORT = 3;
constexpr int DISCARDED = 310;

struct AdditiveGenerator {
    int32_t state[LAG_LONG];
    int front;  // index of r[i-31] in the ring; r[i-3] is 28 places on
};

AdditiveGenerator generator;
bool seeded;

int32_t Step(void)
{
    const int shortIndex = (generator.front + LAG_LONG - LAG_SHORT) % LAG_LONG;
    const uint32_t value = (uint32_t)generator.state[generator.front] + (uint32_t)generator.state[shortIndex];
    generator.state[generator.front] = (int32_t)value;
    generator.front = (generator.front + 1) % LAG_LONG;
    return (int32_t)(value >> 1);
}

void Seed(unsigned int seed)
{
    int32_t word = (seed == 0) ? 1 : (int32_t)seed;
    generator.state[0] = word;
    for (int i = 1; i < LAG_LONG; i++) {
        // 16807 * word mod (2^31 - 1), without overflow (Schrage's method), as glibc computes it.
        const int32_t high = word / 127773, low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0) word += 2147483647;
        generator.state[i] = word;
    }
    generator.front = LAG_SHORT;  // r[31..33] = r[0..2]: the ring already holds them
    for (int i = 0; i < DISCARDED; i++) Step();
    seeded = true;
}

}  // namespace

extern "C" void srand(unsigned int seed)
{
    Seed(seed);
}

extern "C" int rand(void)
{
    if (!seeded) Seed(1);
    return Step();
}
