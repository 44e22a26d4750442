// A stereo 16-bit WAV of a steady tone, for the probes that play one through a real output.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

inline bool WriteTone(const std::string &path, int rate, double seconds, short amplitude)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const int frames = (int)(seconds * rate);
    std::vector<short> data((size_t)frames * 2);
    for (int i = 0; i < frames; i++) data[2 * (size_t)i] = data[2 * (size_t)i + 1] = (short)(amplitude * std::sin(i * 0.0627));
    sf_writef_short(file, data.data(), frames);
    sf_close(file);
    return true;
}
