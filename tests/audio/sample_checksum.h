// FNV-1a over floats' bits: a decode's fingerprint, the same on Linux and Windows. Used by the
// WAV fixtures' maker and by the Windows build's tests that read them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline uint64_t SampleChecksum(const std::vector<float> &samples)
{
    uint64_t hash = 14695981039346656037ull;
    for (float sample : samples) {
        uint32_t bits;
        memcpy(&bits, &sample, sizeof bits);
        for (int i = 0; i < 4; i++) hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    return hash;
}
