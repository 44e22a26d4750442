// encode_track IN OUT.opus: the default track for installing, as Ogg Opus at 48 kHz (the rates
// Opus takes), resampled by libswresample and encoded by libsndfile, the decoder the program
// reads it back with. A tenth the size of the WAV for the same show.
#include <sndfile.h>

extern "C" {
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <cstdlib>
#include <vector>

static const int OPUS_RATE = 48000;
static const int READ_FRAMES = 8192;
// libsndfile's 0-to-1 scale from Opus's highest bitrate to its lowest: about 135 kbit/s in
// stereo, 2.4 MB for the whole track.
static const double COMPRESSION_LEVEL = 0.75;

static int Fail(const char *path, const char *cause)
{
    fprintf(stderr, "encode_track: %s: %s\n", path, cause);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: encode_track IN OUT.opus\n");
        return 2;
    }
    SF_INFO inInfo{};
    SNDFILE *in = sf_open(argv[1], SFM_READ, &inInfo);
    if (in == nullptr) return Fail(argv[1], sf_strerror(nullptr));
    SF_INFO outInfo{};
    outInfo.samplerate = OPUS_RATE;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    SNDFILE *out = sf_open(argv[2], SFM_WRITE, &outInfo);
    if (out == nullptr) return Fail(argv[2], sf_strerror(nullptr));
    double level = COMPRESSION_LEVEL;
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, inInfo.channels);
    SwrContext *resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLT, OPUS_RATE, &layout, AV_SAMPLE_FMT_FLT, inInfo.samplerate, 0,
                            nullptr) < 0 ||
        swr_init(resampler) < 0) {
        return Fail(argv[1], "the resampler would not start");
    }
    const int capacity = swr_get_out_samples(resampler, READ_FRAMES) + 256;
    std::vector<float> read((size_t)READ_FRAMES * (size_t)inInfo.channels);
    std::vector<float> resampled((size_t)capacity * (size_t)inInfo.channels);
    bool ok = true;
    for (;;) {
        const sf_count_t got = sf_readf_float(in, read.data(), READ_FRAMES);
        const uint8_t *input = (const uint8_t *)read.data();
        uint8_t *output = (uint8_t *)resampled.data();
        // Nothing more to read: the last call drains what the filter still holds.
        const int made = swr_convert(resampler, &output, capacity, got > 0 ? &input : nullptr, (int)got);
        if (made < 0) ok = false;
        if (made > 0 && sf_writef_float(out, resampled.data(), made) != made) ok = false;
        if (got <= 0 || !ok) break;
    }
    swr_free(&resampler);
    sf_close(in);
    if (sf_close(out) != 0 || !ok) {
        remove(argv[2]);
        return Fail(argv[2], "writing failed");
    }
    return 0;
}
