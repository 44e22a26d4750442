// Helpers both platform implementations share: colour and vector maths, the random values of
// GetRandomValue, log lines and the audio delay's limits. Pure functions of their arguments apart
// from the generator.
#include "platform/platform.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

float ClampAudioDelay(float seconds)
{
    if (!std::isfinite(seconds)) return 0.0f;
    return seconds < -AUDIO_DELAY_LIMIT ? -AUDIO_DELAY_LIMIT : seconds > AUDIO_DELAY_LIMIT ? AUDIO_DELAY_LIMIT : seconds;
}

Color Fade(Color color, float alpha)
{
    if (alpha < 0.0f) alpha = 0.0f;
    else if (alpha > 1.0f) alpha = 1.0f;
    return Color{ color.r, color.g, color.b, (unsigned char)(255.0f * alpha) };
}

Color ColorFromHSV(float hue, float saturation, float value)
{
    // Each channel is value - value*saturation*k, where k is a clamped triangle of the hue
    // shifted by the channel's offset n (5 red, 3 green, 1 blue).
    unsigned char channel[3];
    const float offsets[3] = { 5.0f, 3.0f, 1.0f };
    for (int i = 0; i < 3; i++) {
        float k = fmodf(offsets[i] + hue / 60.0f, 6.0f);
        float t = 4.0f - k;
        k = (t < k) ? t : k;
        k = (k < 1.0f) ? k : 1.0f;
        k = (k > 0.0f) ? k : 0.0f;
        channel[i] = (unsigned char)((value - value * saturation * k) * 255.0f);
    }
    return Color{ channel[0], channel[1], channel[2], 255 };
}

Vector3 Vector3RotateByAxisAngle(Vector3 v, Vector3 axis, float angle)
{
    // Euler-Rodrigues: rotate v about the normalised axis by angle (right-handed).
    float length = sqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length == 0.0f) length = 1.0f;
    float inverse = 1.0f / length;
    axis = Vector3{ axis.x * inverse, axis.y * inverse, axis.z * inverse };

    angle /= 2.0f;
    float a = sinf(angle);
    float b = axis.x * a;
    float c = axis.y * a;
    float d = axis.z * a;
    a = cosf(angle);
    Vector3 w = { b, c, d };

    Vector3 wv = { w.y * v.z - w.z * v.y, w.z * v.x - w.x * v.z, w.x * v.y - w.y * v.x };
    Vector3 wwv = { w.y * wv.z - w.z * wv.y, w.z * wv.x - w.x * wv.z, w.x * wv.y - w.y * wv.x };

    a *= 2.0f;
    wv = Vector3{ wv.x * a, wv.y * a, wv.z * a };
    wwv = Vector3{ wwv.x * 2.0f, wwv.y * 2.0f, wwv.z * 2.0f };

    return Vector3{ v.x + wv.x + wwv.x, v.y + wv.y + wwv.y, v.z + wv.z + wwv.z };
}

// xoshiro128** generator: small, fast and independent of rand()'s state.
static uint32_t randomState[4] = { 0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x6A09E667u };

static uint32_t RotateLeft(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

static uint32_t NextRandom(void)
{
    const uint32_t result = RotateLeft(randomState[1] * 5u, 7) * 9u;
    const uint32_t t = randomState[1] << 9;
    randomState[2] ^= randomState[0];
    randomState[3] ^= randomState[1];
    randomState[1] ^= randomState[2];
    randomState[0] ^= randomState[3];
    randomState[2] ^= t;
    randomState[3] = RotateLeft(randomState[3], 11);
    return result;
}

void SetRandomSeed(unsigned int seed)
{
    // splitmix32 spreads one seed over the four words of state.
    uint32_t x = seed;
    for (uint32_t &word : randomState) {
        x += 0x9E3779B9u;
        uint32_t z = x;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        word = z ^ (z >> 16);
    }
}

RandomState GetRandomState(void)
{
    return RandomState{ { randomState[0], randomState[1], randomState[2], randomState[3] } };
}

void SetRandomState(RandomState state)
{
    for (int i = 0; i < 4; i++) randomState[i] = state.words[i];
}

int GetRandomValue(int min, int max)
{
    if (min > max) { int swap = min; min = max; max = swap; }
    uint64_t range = (uint64_t)((int64_t)max - (int64_t)min) + 1u;
    // Rejection sampling keeps every value of the range equally likely.
    uint64_t limit = (0x100000000ull / range) * range;
    uint64_t draw;
    do { draw = NextRandom(); } while (draw >= limit);
    return (int)((int64_t)min + (int64_t)(draw % range));
}

void TraceLog(int logLevel, const char *text, ...)
{
    static const char *const prefixes[] = { "", "TRACE: ", "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "FATAL: " };
    if (logLevel <= LOG_ALL || logLevel >= LOG_NONE) return;
    va_list args;
    va_start(args, text);
    fputs(prefixes[logLevel], stdout);
    vfprintf(stdout, text, args);
    fputc('\n', stdout);
    fflush(stdout);
    va_end(args);
}
