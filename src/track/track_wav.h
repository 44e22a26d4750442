// Writes 16-bit PCM stereo WAV files atomically: the data goes to a temporary
// name beside the target and is renamed into place once complete, so a reader
// never sees a half-written file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct WavOutput {
    std::string path;
    std::string temp;
    std::FILE* file = nullptr;
};

// Opens the temporary file up front so an unwritable target fails before any
// work is done. On failure both return false and `error` names the file and
// the cause.
bool OpenWav(const std::string& path, WavOutput& out, std::string& error);
bool FinishWav(WavOutput& out, const std::vector<std::int16_t>& interleaved, int sampleRate,
    std::string& error);
