// wav_fixture_maker DIRECTORY: writes the WAV cases (wav_cases.h) as files into DIRECTORY, with
// manifest.txt saying of each what libsndfile decodes (frames, rate, channels and a checksum of
// the floats) or the cause it is refused with. The Windows build's tests hold its own reader to
// that, under Wine (tests/audio_windows/wav_file_test.cpp).
#include "sample_checksum.h"
#include "wav_cases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wav_fixture_maker DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    std::ofstream manifest(directory / "manifest.txt");
    if (!manifest) {
        fprintf(stderr, "wav_fixture_maker: cannot write %s\n", (directory / "manifest.txt").c_str());
        return 1;
    }
    int index = 0;
    auto write = [&](const std::string &bytes) {
        const std::string file = "case" + std::to_string(index++) + ".wav";
        std::ofstream out(directory / file, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        return file;
    };
    for (const WavCase &c : GoodWavCases()) {
        Decoded decoded;
        std::string cause;
        if (!DecodeWithLibsndfile(c.bytes, &decoded, &cause)) {
            fprintf(stderr, "wav_fixture_maker: libsndfile refuses the good case \"%s\": %s\n", c.name.c_str(), cause.c_str());
            return 1;
        }
        manifest << "good\t" << write(c.bytes) << '\t' << decoded.frames << '\t' << decoded.sampleRate << '\t'
                 << decoded.channels << '\t' << SampleChecksum(decoded.samples) << '\t' << c.name << '\n';
    }
    for (const std::vector<BadWavCase> &cases : { BadWavCases(), LinuxOnlyWavCases() }) {
        for (const BadWavCase &c : cases) manifest << "bad\t" << write(c.bytes) << '\t' << c.cause << '\t' << c.name << '\n';
    }
    manifest.close();
    if (!manifest) {
        fprintf(stderr, "wav_fixture_maker: writing %s failed\n", (directory / "manifest.txt").c_str());
        return 1;
    }
    return 0;
}
