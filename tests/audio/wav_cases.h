// The WAV files the program's own reader is held against libsndfile with: good ones in every
// encoding and layout it reads, and bad ones with the cause each is refused with. Shared by the
// reader's test on Linux and by wav_fixture_maker, which writes them, with what libsndfile
// decodes of each, for the same checks of the Windows build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavCase {
    std::string name;
    std::string bytes;  // the whole file
};

struct BadWavCase {
    std::string name;
    std::string bytes;
    std::string cause;  // a part of the reason given, the same on Linux and Windows
};

// Good files, written by libsndfile or byte by byte for layouts it would not write.
std::vector<WavCase> GoodWavCases(void);
// Files both refuse, and files libsndfile reads but the program's reader refuses by name.
std::vector<BadWavCase> BadWavCases(void);
std::vector<BadWavCase> LinuxOnlyWavCases(void);

// What libsndfile decodes of a file: false with its cause when it refuses it.
struct Decoded {
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
};
bool DecodeWithLibsndfile(const std::string &bytes, Decoded *out, std::string *cause);
