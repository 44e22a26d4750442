// RIFF/WAVE writer with an atomic replace.
#include "track_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Builds the WAV bytes by hand in a vector and writes them with stdio. OpenWav must succeed first,
// as it supplies the open file and both names that FinishWav uses. FinishWav then writes header
// and samples, closes the file and renames it over the target, removing the temporary file if a
// step fails.
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_SAMPLE = 2;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xffu));
    }
}

void PutU16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xffu));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xffu));
}

// Copies exactly four characters, without the terminator.
void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Little-endian on every host, whatever its byte order.
std::vector<unsigned char> Header(std::size_t sampleCount, int sampleRate)
{
    // sampleCount covers both channels. The sizes are 32-bit fields, so the data plus 36 must fit
    // in them.
    const auto dataBytes = static_cast<std::uint32_t>(sampleCount * BYTES_PER_SAMPLE);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::vector<unsigned char> out;
    PutTag(out, "RIFF");
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // Size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, CHANNELS);
    PutU32(out, rate);
    PutU32(out, rate * CHANNELS * BYTES_PER_SAMPLE);
    PutU16(out, CHANNELS * BYTES_PER_SAMPLE);
    PutU16(out, 8 * BYTES_PER_SAMPLE);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    return out;
}

bool WriteAll(std::FILE* file, const std::vector<std::int16_t>& samples, int sampleRate)
{
    std::vector<unsigned char> bytes = Header(samples.size(), sampleRate);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return false;
    }
    // In samples, so each full write is 64 KiB and the whole track is never duplicated as bytes.
    constexpr std::size_t CHUNK = 1 << 15;
    for (std::size_t first = 0; first < samples.size(); first += CHUNK) {
        bytes.clear();
        const std::size_t last = std::min(samples.size(), first + CHUNK);
        for (std::size_t i = first; i < last; ++i) {
            PutU16(bytes, static_cast<std::uint16_t>(samples[i]));
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            return false;
        }
    }
    return true;
}

// stdio may fail without setting errno; a zero gets a generic text.
std::string Failure(const std::string& path, int err)
{
    return "cannot write " + path + ": " + (err != 0 ? std::strerror(err) : "I/O error");
}

} // namespace

bool OpenWav(const std::string& path, WavOutput& out, std::string& error)
{
    out.path = path;
    out.temp = path + ".partial";
    // Clears any stale value, so Failure can't report an earlier error.
    errno = 0;
    out.file = std::fopen(out.temp.c_str(), "wb");
    if (out.file == nullptr) {
        error = Failure(path, errno);
        return false;
    }
    return true;
}

bool FinishWav(WavOutput& out, const std::vector<std::int16_t>& interleaved, int sampleRate,
    std::string& error)
{
    errno = 0;
    const bool written = WriteAll(out.file, interleaved, sampleRate);
    // Saved because fclose may change errno.
    const int writeErrno = errno;
    // Closes even after a failed write, to release the handle. Buffered bytes may only reach the
    // disk here, so its result counts too.
    const bool closed = std::fclose(out.file) == 0;
    out.file = nullptr;
    if (!written || !closed) {
        error = Failure(out.path, written ? errno : writeErrno);
        std::remove(out.temp.c_str());
        return false;
    }
    std::error_code code;
    // The error_code form reports failure without throwing.
    std::filesystem::rename(out.temp, out.path, code);
    if (code) {
        error = "cannot write " + out.path + ": " + code.message();
        std::remove(out.temp.c_str());
        return false;
    }
    return true;
}
